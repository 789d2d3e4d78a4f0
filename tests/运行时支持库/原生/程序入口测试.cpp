// 以子进程启动带真正 main 的入口子程序，看它的参数、输出与退出状态。
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string 子程序 = std::string(TOVRA_BUILD_DIR) + "/入口子程序";

struct 运行结果 {
  int 状态 = -1;  // 正常退出时的状态；被信号结束时为 -1
  std::string 输出, 错误;
};

std::string 读尽(int 描述符) {
  std::string 全部;
  char 块[4096];
  ssize_t n;
  while ((n = ::read(描述符, 块, sizeof 块)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    全部.append(块, static_cast<std::size_t>(n));
  }
  ::close(描述符);
  return 全部;
}

// 输出很少，先读完标准输出再读标准错误不会互相堵住。标准输出读端已关时，子进程的标准输出没有读者。
运行结果 运行(std::vector<std::string> 参数, bool 标准输出读端已关 = false) {
  参数.insert(参数.begin(), 子程序);
  int 出[2], 错[2];
  if (::pipe2(出, O_CLOEXEC) != 0 || ::pipe2(错, O_CLOEXEC) != 0) return {};
  if (标准输出读端已关) {
    ::close(出[0]);
    出[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  pid_t 子 = ::fork();
  if (子 == 0) {
    ::dup2(出[1], 1);
    ::dup2(错[1], 2);
    std::vector<char*> 表;
    for (auto& 一个 : 参数) 表.push_back(一个.data());
    表.push_back(nullptr);
    ::execv(表[0], 表.data());
    ::_exit(127);
  }
  ::close(出[1]);
  ::close(错[1]);
  运行结果 结果;
  结果.输出 = 读尽(出[0]);
  结果.错误 = 读尽(错[0]);
  int 等 = 0;
  ::waitpid(子, &等, 0);
  if (WIFEXITED(等)) 结果.状态 = WEXITSTATUS(等);
  return 结果;
}

TEST(程序入口, 没有参数时参数为空而程序名是启动时的名字) {
  运行结果 结果 = 运行({});
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.输出, "没有参数\n" + 子程序 + "\n");
  EXPECT_EQ(结果.错误, "");
}

TEST(程序入口, 去掉以性能分析参数开头的各参数并保持其余顺序) {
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
  运行结果 结果 = 运行({"尝试"});
  EXPECT_EQ(结果.状态, 1);
  EXPECT_EQ(结果.输出, "接住：里面的事故\n");
  EXPECT_EQ(结果.错误,
            "未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n外面的事故\n");
}

TEST(程序入口, 退出256时父进程看到0且标准输出已刷新) {
  运行结果 结果 = 运行({"退出"});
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
