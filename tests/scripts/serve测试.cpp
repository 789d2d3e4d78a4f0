// scripts/serve.sh 在构建之前查参数：认不出的文件夹、两个文件夹、是文件的参数，各一行说明、状态 2，
// 不构建也不启动服务器。真去构建并启动的几种写法在 serve慢测试.cpp。
#include "tests/scripts/serve测试工具.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace serve测试;

// Runs the script with unusable folder arguments and compares the exit status, the single line of
// explanation and the empty output. The script starts in the temporary folder, so relative names
// such as a.txt are looked up there, and it is waited for before its files are read.
TEST(serve脚本, 构建之前就拒绝认不出的文件夹并说一行) {
  const fs::path 夹 = 新临时文件夹();
  fs::create_directories(夹 / "站点");
  fs::create_directories(夹 / "别的");
  写文件(夹 / "a.txt", "a");
  struct {
    std::vector<std::string> 参数;
    std::string 说明;
  } 用例[] = {
      {{"站点", "别的"}, "serve.sh：只能给一个文件夹，“站点”和“别的”都是文件夹\n"},
      {{"--本机", "8080", "站点/不存在"}, "serve.sh：没有这个文件夹：“站点/不存在”\n"},
      {{"a.txt", "8080"}, "serve.sh：“a.txt”不是文件夹\n"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.说明);
    pid_t 号 = 启动脚本(夹, 例.参数, 夹 / "出", 夹 / "错");
    int 原始 = 0;
    ASSERT_EQ(::waitpid(号, &原始, 0), 号);
    // WEXITSTATUS has a meaning only after a normal exit, so a script killed by a signal must fail
    // on the first half.
    EXPECT_TRUE(WIFEXITED(原始) && WEXITSTATUS(原始) == 2);
    EXPECT_EQ(读全文件(夹 / "错"), 例.说明);
    EXPECT_EQ(读全文件(夹 / "出"), "");
  }
  fs::remove_all(夹);
}
