/*
 * Checks reading one environment variable and listing all of them against what the C library
 * reports. The fixture sets three known variables before each test and unsets them afterwards, so
 * both tests start from the same environment.
 */
#include "标准库/操作系统/环境变量.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using namespace 标准库::操作系统::环境变量;

namespace {

// 测试设的几个变量，结束时去掉。
class 环境变量测试 : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TOVRA测试_有值", "值=带等号 与空格", 1);
    ::setenv("TOVRA测试_空", "", 1);
    ::setenv("TOVRA测试_中文", "你好", 1);
  }
  void TearDown() override {
    for (const char* 名 : {"TOVRA测试_有值", "TOVRA测试_空", "TOVRA测试_中文"}) ::unsetenv(名);
  }
};

}  // namespace

TEST_F(环境变量测试, 读一个) {
  // The length 22 in the last row is 18 bytes of name, the zero byte and 3 bytes of 尾. Without it
  // the string would end at the zero and name a variable that exists.
  struct {
    std::string 名字;
    可选值<std::string> 期望;
  } 用例[] = {
      {"TOVRA测试_有值", "值=带等号 与空格"},
      {"TOVRA测试_空", ""},
      {"TOVRA测试_中文", "你好"},
      {"TOVRA测试_没有", 可无},
      {"", 可无},
      {"TOVRA测试_有值=值", 可无},  // getenv 会把它错配成 TOVRA测试_有值 的值的后半
      {std::string("TOVRA测试_中文\0尾", 22), 可无},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名字);
    const 可选值<字符串> 值 = 读环境变量(字符串::复制(例.名字));
    EXPECT_EQ(值 ? 可有(std::string(值->视图())) : 可无, 例.期望);
  }
  ::unsetenv("TOVRA测试_空");
  EXPECT_EQ(读环境变量("TOVRA测试_空"), 可无);  // 中途去掉的也照当时的
}

TEST_F(环境变量测试, 列出全部与系统的一致) {
  std::map<std::string, std::string> 列出的;
  整数 个数 = 0;
  for (const auto& [名, 值] : 全部环境变量()) {
    列出的[std::string(名.视图())] = std::string(值.视图());
    ++个数;
  }
  EXPECT_EQ(列出的.at("TOVRA测试_有值"), "值=带等号 与空格");  // 值里的 "=" 照留
  EXPECT_EQ(列出的.at("TOVRA测试_空"), "");
  EXPECT_EQ(列出的.at("TOVRA测试_中文"), "你好");
  for (const auto& [名, 值] : 列出的) {
    SCOPED_TRACE(名);
    ASSERT_NE(std::getenv(名.c_str()), nullptr);
    EXPECT_EQ(值, std::getenv(名.c_str()));
  }
  // The map folds repeated names, so equal counts show that no name was listed twice.
  EXPECT_EQ(个数, static_cast<整数>(列出的.size()));
}
