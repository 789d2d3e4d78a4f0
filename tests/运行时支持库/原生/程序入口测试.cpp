// 以子进程启动带真正 main 的入口子程序，看它的参数、输出与退出状态。
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/工具/子进程.hpp"

namespace {

const std::string 子程序 = std::string(TOVRA_BUILD_DIR) + "/入口子程序";

using 测试工具::运行结果;

// 标准输出读端已关时，子进程的标准输出是一条没有读者的管道。
运行结果 运行(std::vector<std::string> 参数, bool 标准输出读端已关 = false) {
  // The program path goes in front as argument zero, which the child reports back as its name.
  参数.insert(参数.begin(), 子程序);
  if (!标准输出读端已关) return 测试工具::运行到底(参数);
  int 出[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes on
  // descriptor 1 does not inherit that flag and stays open.
  if (::pipe2(出, O_CLOEXEC) != 0) return {};
  ::close(出[0]);
  运行结果 结果 = 测试工具::运行到底(参数, [&] { return ::dup2(出[1], 1) == 1; });
  ::close(出[1]);
  return 结果;
}

TEST(程序入口, 没有参数时参数为空而程序名是启动时的名字) {
  运行结果 结果 = 运行({});
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.输出, "没有参数\n" + 子程序 + "\n");
  EXPECT_EQ(结果.错误, "");
}

TEST(程序入口, 去掉以性能分析参数开头的各参数并保持其余顺序) {
  // Anything that begins with the =1 form is dropped, so "=1abc" goes too, while "=0" and "=" are
  // ordinary arguments. If nothing else remains, the program behaves as if started without
  // arguments.
  struct {
    std::vector<std::string> 参数;
    std::string 看到;
  } 用例[] = {
      {{"@Tovra:启用性能分析=1", "参数", "x"}, "x\n"},
      {{"参数", "@Tovra:启用性能分析=1abc", "y", "@Tovra:启用性能分析=1", "z"}, "y\nz\n"},
      {{"参数", "@Tovra:启用性能分析=0", "@Tovra:启用性能分析="}, "@Tovra:启用性能分析=0\n@Tovra:启用性能分析=\n"},
      {{"@Tovra:启用性能分析=1"}, "没有参数\n" + 子程序 + "\n"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.看到);
    运行结果 结果 = 运行(例.参数);
    EXPECT_EQ(结果.状态, 0);
    EXPECT_EQ(结果.输出, 例.看到);
  }
}

TEST(程序入口, 未捕捉的事故在标准错误写三行并以1结束) {
  运行结果 结果 = 运行({"事故"});
  EXPECT_EQ(结果.状态, 1);
  EXPECT_EQ(结果.输出, "事故之前\n");
  EXPECT_EQ(结果.错误,
            "未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n子程序里的事故\n");
}

TEST(程序入口, 尝试运行接住事故后放回根处理器) {
  // The inner failure is caught and reported on standard output; the later one reaches the root
  // handler and ends the process with 1.
  运行结果 结果 = 运行({"尝试"});
  EXPECT_EQ(结果.状态, 1);
  EXPECT_EQ(结果.输出, "接住：里面的事故\n");
  EXPECT_EQ(结果.错误,
            "未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n外面的事故\n");
}

TEST(程序入口, 退出256时父进程看到0且标准输出已刷新) {
  运行结果 结果 = 运行({"退出"});
  // An exit status keeps only its low eight bits, so 256 arrives as 0. The output has no newline,
  // so its presence shows that the buffer was flushed.
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.输出, "退出之前");
}

TEST(程序入口, 标准输出的读者走了也照常运行到结束) {
  运行结果 结果 = 运行({"写断了的管道"}, true);
  EXPECT_EQ(结果.状态, 0);  // 被 SIGPIPE 结束时为 -1
  EXPECT_EQ(结果.错误, "还活着\n");
}

TEST(程序入口, 输出写到第一个零字节为止) {
  运行结果 结果 = 运行({"零字节"});
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.输出, "abef\n");
  EXPECT_EQ(结果.错误, "ij\n");
}

}  // namespace
