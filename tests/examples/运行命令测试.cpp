// 以子进程运行示例程序 运行命令，看它写出的字节与退出状态。
#include <gtest/gtest.h>

#include <string>

#include "标准库/操作系统/子进程.hpp"
#include "tests/工具/进程状态.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

// Runs the example inside sh and compares the exact bytes of both streams together with the exit
// status. 壳里运行 passes the path of the example as $0, so a case is a shell snippet that calls "$0"
// with options. The table adds a few shell variables in front of its snippets, and the tests after
// it look at processes left behind by a timeout and at the help text.
const 字符串 示例 = 字符串::复制(TOVRA_BUILD_DIR "/examples/运行命令");
// 测试子程序：它的“忽略SIGCHLD”把 SIGCHLD 设为忽略再执行后面的命令。
const std::string 测试子程序 = TOVRA_BUILD_DIR "/子进程测试子程序";
const std::string 用法行 =
    "用法：运行命令 [--状态 | --检查] [--输入 文件] [--时限 毫秒] [--同组] [--目录 文件夹] [--环境 名=值]… 程序 "
    "[参数…]\n";

// 在壳里运行示例（壳里的 $0 即示例），标准输出之后再写一行它的退出状态。
std::tuple<爻, 字符串, 字符串> 壳里运行(std::string_view 命令) {
  // $? belongs to the last command of the snippet, so the example has to come last. The bar
  // follows the output directly: a child that writes 出 without a newline gives "出|1".
  return 获取输出("sh", 列<字符串>::从向量({"-c", 字符串::复制(std::string(命令) + "; echo \"|$?\""), 示例}));
}

TEST(运行命令, 原样转写两路输出再写退出状态) {
  auto [成功, 输出, 错误输出] = 壳里运行(R"("$0" sh -c 'printf "甲\0乙"; printf "丙\0" >&2')");
  EXPECT_TRUE(成功);
  // The length is given because a plain literal would stop at the zero byte: 3 + 1 + 3 bytes of
  // text and 3 for "|0\n" make 10.
  EXPECT_EQ(输出.视图(), std::string_view("甲\0乙|0\n", 10));
  // 丙 and its zero byte take 4 bytes, 退出状态： takes 15 and "0\n" takes 2, together 21. The status
  // line follows the child's bytes with no newline added between them.
  EXPECT_EQ(错误输出.视图(), std::string_view("丙\0退出状态：0\n", 21));

  auto [失败也成功, 失败输出, 失败错误] = 壳里运行(R"("$0" sh -c 'printf 出; exit 3')");
  // Without --状态 the child's status 3 appears only in the text on standard error; the example
  // itself exits with 1.
  EXPECT_EQ(失败输出.视图(), "出|1\n");
  EXPECT_EQ(失败错误.视图(), "退出状态：3\n");
}

TEST(运行命令, 各种用法的输出与退出状态) {
  // A child ended by a signal is reported as 128 plus the signal number: kill -9 gives 137, and
  // reaching the time limit gives 143, which is 128 + 15 for SIGTERM.
  struct {
    const char* 命令;
    std::string 输出, 错误输出;
  } 用例[] = {
      {R"("$0" --状态 sh -c 'echo 照旧; exit 7')", "照旧\n|7\n", ""},
      {R"("$0" --状态 sh -c 'kill -9 $$')", "|137\n", ""},
      {R"("$0" --状态 不存在的程序-运行命令测试)", "|127\n",
       "运行命令：派生子进程失败： 不存在的程序-运行命令测试: No such file or directory\n"},
      {R"("$0" 不存在的程序-运行命令测试)", "|1\n",
       "运行命令：派生子进程失败： 不存在的程序-运行命令测试: No such file or directory\n"},
      {R"(printf '甲\n乙' >"$TMPDIR/运行命令输入"; "$0" --输入 "$TMPDIR/运行命令输入" cat)", "甲\n乙|0\n",
       "退出状态：0\n"},
      {R"("$0" --输入 /不存在的输入 cat)", "|1\n", "运行命令：读不到输入文件 /不存在的输入：No such file or directory\n"},
      {R"("$0" --目录 / --环境 A=1 --环境 B=二 sh -c 'echo "$PWD $A $B"')", "/ 1 二\n|0\n", "退出状态：0\n"},
      {R"("$0" --目录 /不存在的目录 pwd)", "|1\n", "运行命令：无法进入工作目录： /不存在的目录: No such file or directory\n"},
      {R"("$0" --时限 200 sh -c 'echo 早; exec sleep 5')", "早\n|1\n", "退出状态：143（到了时限 200 毫秒）\n"},
      {R"("$0" --状态 --时限 200 sleep 5)", "|143\n", ""},
      {R"("$0" --检查 true)", "|0\n", ""},
      // 本进程忽略 SIGCHLD 时照样拿到输出与真的退出状态
      {R"("$CHILD" 忽略SIGCHLD "$0" echo hi)", "hi\n|0\n", "退出状态：0\n"},
      {R"("$CHILD" 忽略SIGCHLD "$0" --状态 sh -c 'exit 3')", "|3\n", ""},
      // 检查：输出照旧，不成功时一行原因连同退出状态
      {R"("$0" --检查 false)", "|1\n", "运行命令：命令执行失败：false，退出状态：1\n"},
      {R"("$0" --检查 sh -c 'echo 出; echo 错 >&2; exit 3')", "出\n|1\n", "错\n运行命令：命令执行失败：sh，退出状态：3\n"},
      {R"("$0" --检查 --时限 200 sleep 5)", "|1\n", "运行命令：命令执行失败：sleep，退出状态：143（到了时限 200 毫秒）\n"},
      {R"("$0" --检查 不存在的程序-运行命令测试)", "|1\n",
       "运行命令：派生子进程失败： 不存在的程序-运行命令测试: No such file or directory\n"},
      // 有时限时自成一个进程组，--同组 时留在运行命令的组里
      {R"~("$0" --时限 5000 sh -c "$SAME_GROUP")~",
       "自成一组\n|0\n", "退出状态：0\n"},
      {R"~("$0" --时限 5000 --同组 sh -c "$SAME_GROUP")~",
       "同组\n|0\n", "退出状态：0\n"},
      // 用法错：一行用法，状态 2
      {R"("$0")", "|2\n", 用法行},
      {R"("$0" --时限 很久 sleep 1)", "|2\n", 用法行},
      {R"("$0" --环境 没有等号 true)", "|2\n", 用法行},
      {R"("$0" --目录)", "|2\n", 用法行},
  };
  for (const auto& 例 : 用例) {
    // SAME_GROUP is assigned in single quotes, so its $$ and $PPID stay unexpanded until the inner
    // sh runs the text; there they name that sh and its parent. Field 5 of /proc/PID/stat is the
    // process group.
    SCOPED_TRACE(例.命令);
    // SAME_GROUP：它与父进程（运行命令）的进程组相同时写“同组”，否则写“自成一组”。
    auto [成功, 输出, 错误输出] = 壳里运行(
        std::string("TMPDIR=${TMPDIR:-/tmp}; CHILD='") + 测试子程序 +
        "'; SAME_GROUP='test \"$(cut -d\" \" -f5 /proc/$$/stat)\" = \"$(cut -d\" \" -f5 /proc/$PPID/stat)\" && "
        "echo 同组 || echo 自成一组'; " + 例.命令);
    EXPECT_EQ(输出.视图(), 例.输出);
    EXPECT_EQ(错误输出.视图(), 例.错误输出);
  }
}

// 到了时限，连它放到后台的进程也一并结束，一个不留。
TEST(运行命令, 到了时限它起的进程一个不留) {
  auto [成功, 输出, 错误输出] = 壳里运行(R"("$0" --时限 300 sh -c 'sleep 30 & echo $!; echo $$; sleep 30')");
  EXPECT_EQ(错误输出.视图(), "退出状态：143（到了时限 300 毫秒）\n");
  // The inner sh prints the number of its background sleep and then its own, so the text before
  // the bar holds exactly two process numbers.
  const auto 号 = 测试工具::各进程号(输出.视图().substr(0, 输出.视图().find('|')));
  EXPECT_EQ(号.size(), 2u);
  EXPECT_TRUE(测试工具::都结束了(号));
}

TEST(运行命令, 帮助写到标准输出并以零退出) {
  for (const char* 问 : {"--help", "-h"}) {
    SCOPED_TRACE(问);
    auto [成功, 输出, 错误输出] = 壳里运行(std::string("\"$0\" ") + 问);
    EXPECT_EQ(std::string(输出.视图()).rfind(用法行, 0), 0u);
    EXPECT_NE(输出.视图().find("不设时限就一直等"), std::string_view::npos);
    // "|0\n" is three bytes. Only the start, one phrase and this tail are checked, which leaves
    // the rest of the help text free to change.
    EXPECT_EQ(输出.视图().substr(输出.大小() - 3), "|0\n");
    EXPECT_EQ(错误输出.视图(), "");
  }
}

}  // namespace
