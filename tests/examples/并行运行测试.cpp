// 以子进程运行示例程序 并行运行：命令清单从标准输入来，看它写出的字节、退出状态与用时。
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "标准库/操作系统/子进程.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

// 跑 feeds a command list to the example's standard input and returns its exit status and both
// output streams. The tests use -j 1 where the order of the blocks matters, and search for single
// lines where commands run side by side.
const 字符串 示例 = 字符串::复制(TOVRA_BUILD_DIR "/examples/并行运行");

// 把 清单 写给示例的标准输入运行它。
结果 跑(const std::string& 清单, std::initializer_list<const char*> 参数) {
  std::vector<字符串> 各个;
  for (const char* 一个 : 参数) 各个.push_back(字符串::复制(一个));
  // The limit of twenty seconds keeps a hanging example from blocking the test run.
  return 运行子进程(示例, 列<字符串>::从向量(std::move(各个)), {.输入 = 字节串::复制(清单), .时限毫秒 = 20000});
}

TEST(并行运行, 一个接一个时按清单的次序写出各块与状态行) {
  const 结果 答 = 跑("echo 一; echo 一错 >&2\n\nprintf 二; exit 3\n", {"-j", "1"});
  EXPECT_EQ(答.退出状态, 1);  // 有一个不成功
  EXPECT_EQ(答.标准输出.视图(), "一\n二");
  EXPECT_EQ(答.标准错误.视图(), "一错\n[1] 退出状态：0\n[3] 退出状态：3\n");  // 空行跳过，行号照算

  const 结果 都成功 = 跑("true\ntrue\n", {});
  EXPECT_EQ(都成功.退出状态, 0);
  // Both status lines have the same length, so the total size checks them without fixing which
  // command finishes first.
  EXPECT_EQ(都成功.标准错误.视图().size(), std::string_view("[1] 退出状态：0\n").size() * 2);

  const 结果 到时 = 跑("echo 早; sleep 5\n", {"--时限", "200"});
  EXPECT_EQ(到时.退出状态, 1);
  EXPECT_EQ(到时.标准输出.视图(), "早\n");
  // Status 143 is 128 plus 15, the number of SIGTERM. What the command printed before the limit
  // must still appear.
  EXPECT_EQ(到时.标准错误.视图(), "[1] 退出状态：143（到了时限 200 毫秒）\n");
}

TEST(并行运行, 几个同时跑) {
  const auto 起 = std::chrono::steady_clock::now();
  const 结果 答 = 跑("sleep 0.5; echo 甲\nsleep 0.5; echo 乙\nsleep 0.5; echo 丙\nsleep 0.5; echo 丁\n", {"-j", "4"});
  const auto 用时 = std::chrono::steady_clock::now() - 起;
  EXPECT_EQ(答.退出状态, 0);
  EXPECT_LT(用时, std::chrono::milliseconds(1500));  // 一个接一个要两秒
  for (const char* 行 : {"甲\n", "乙\n", "丙\n", "丁\n"}) EXPECT_NE(答.标准输出.视图().find(行), std::string_view::npos) << 行;
  for (const char* 行 : {"[1] 退出状态：0\n", "[2] 退出状态：0\n", "[3] 退出状态：0\n", "[4] 退出状态：0\n"})
    EXPECT_NE(答.标准错误.视图().find(行), std::string_view::npos) << 行;
}

TEST(并行运行, 参数不对时一行用法) {
  // The cases are a zero count, a missing value, a word instead of a number, a negative limit and
  // a stray argument.
  for (auto 参数 : {std::initializer_list<const char*>{"-j", "0"}, {"-j"}, {"-j", "很多"}, {"--时限", "-1"}, {"多余"}}) {
    const 结果 答 = 跑("", 参数);
    EXPECT_EQ(答.退出状态, 2);
    EXPECT_EQ(答.标准错误.视图(), "用法：并行运行 [-j 个数] [--时限 毫秒] < 命令清单\n");
  }
}

}  // namespace
