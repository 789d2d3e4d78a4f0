#include <gtest/gtest.h>

#include "运行时支持库/原生/程序入口.hpp"

int main(int 参数个数, char** 参数) {
  testing::InitGoogleTest(&参数个数, 参数);
  Tovra_初始化标准库模块();
  return RUN_ALL_TESTS();
}
