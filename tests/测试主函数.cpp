/*
 * Installs the allocation-failure handler, initialises the library modules, then runs the tests.
 */
#include <gtest/gtest.h>

#include "运行时支持库/原生/内存.hpp"
#include "运行时支持库/原生/程序入口.hpp"

int main(int 参数个数, char** 参数) {
  testing::InitGoogleTest(&参数个数, 参数);
  运行时::装上分配失败处理();  // 与程序入口一样：测试看到的是程序的那种分配失败
  Tovra_初始化标准库模块();
  return RUN_ALL_TESTS();
}
