/*
 * Starts real child processes and checks what comes back: output bytes, exit status, failure text,
 * elapsed time and open descriptors. A helper program reports what it sees from inside the child,
 * while shell commands supply exits, signals and background processes. Four simple ways of running
 * share one table, so a test can loop over them; the option-based call has its own case table and
 * a common checker. Several tests change state of the whole process, such as signal handlers,
 * standard input, environment variables or the pidfd switch, and must put it back before they end.
 * Changes that would upset the test runner are made in death-test children instead.
 */
#include "标准库/操作系统/子进程.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "标准库/语言核心/异常.hpp"
#include "标准库/网络/传输控制协议.hpp"
#include "tests/工具/事故消息.hpp"
#include "tests/工具/进程状态.hpp"
#include "tests/描述符计数.hpp"
#include "tests/标准库/操作系统/子进程测试图样.hpp"
#include "tests/输出捕获.hpp"
#include "运行时支持库/原生/内部/子进程.hpp"
#include "运行时支持库/原生/子进程.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

const 字符串 子程序 = 字符串::复制(TOVRA_BUILD_DIR "/子进程测试子程序");
const 字符串 壳 = "sh";
const 字符串 不存在的程序 = "不存在的程序-子进程测试";

列<字符串> 参(std::initializer_list<std::string_view> 各个) {
  std::vector<字符串> 串;
  for (std::string_view 一个 : 各个) 串.push_back(字符串::复制(一个));
  return 列<字符串>::从向量(std::move(串));
}

列<字符串> 壳命令(std::string_view 命令) { return 参({"-c", 命令}); }

// 四种方式各自的结果，统一成 (成功, 退出码)：捕获与静默没有退出码，记为 −1。
struct 四种方式 {
  const char* 名;
  std::function<std::pair<bool, 整数>(const 字符串&, const 列<字符串>&)> 跑;
};
// The order matters: the descriptor test pairs its own rows with these by index, so a new or moved
// entry needs the same change there.
const 四种方式 各方式[] = {
    {"获取输出", [](const 字符串& 程序, const 列<字符串>& 参数) {
       return std::pair<bool, 整数>(bool(std::get<0>(获取输出(程序, 参数))), -1);
     }},
    {"运行", [](const 字符串& 程序, const 列<字符串>& 参数) {
       return std::pair<bool, 整数>(bool(运行(程序, 参数)), -1);
     }},
    {"运行并传递输出", [](const 字符串& 程序, const 列<字符串>& 参数) {
       整数 码 = 运行并传递输出(程序, 参数);
       return std::pair<bool, 整数>(码 == 0, 码);
     }},
    {"运行并继承标准流", [](const 字符串& 程序, const 列<字符串>& 参数) {
       整数 码 = 运行并继承标准流(程序, 参数);
       return std::pair<bool, 整数>(码 == 0, 码);
     }},
};

// A file that cannot be opened reads as an empty string, which the callers then see as an empty
// table.
std::string 读文件(const std::string& 路径) {
  std::ifstream 流(路径, std::ios::binary);
  std::stringstream 全部;
  全部 << 流.rdbuf();
  return 全部.str();
}

// Gives the link text of an open descriptor, such as "/dev/null" or "pipe:[123]", and an empty
// string when the link cannot be read. readlink adds no terminating zero, so the length comes from
// its return value.
std::string 去向(int 描述符) {
  char 链[4096];
  ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(描述符)).c_str(), 链, sizeof 链);
  return n > 0 ? std::string(链, static_cast<std::size_t>(n)) : "";
}

// 报告文件“号 去向”各行读成表。
std::map<int, std::string> 描述符表(const std::string& 文字) {
  std::map<int, std::string> 表;
  std::istringstream 行流(文字);
  for (std::string 行; std::getline(行流, 行);) {
    auto 空格 = 行.find(' ');
    // Only the first space splits the line, so a path may contain spaces: "1 /tmp/a b" gives entry
    // 1 the value "/tmp/a b". A repeated number keeps the last line.
    表[std::stoi(行.substr(0, 空格))] = 行.substr(空格 + 1);
  }
  return 表;
}

TEST(子进程, 捕获两路输出的各种长度逐字节不差) {
  struct {
    std::uint64_t 出长, 错长;
  } 用例[] = {
      {0, 0},                      // 什么都不写
      {0, 70000},                  // 只写错误输出且超过管道容量：不会堵住
      {1, 16384},                  // 恰好一个读块
      {5 << 20, 3 << 20},          // 两路同时各几 MiB、交替写：不会互相堵住，次序不乱
      {5 << 20, 3 << 20},          // 再来一次：缓冲长到大块时换进上一次放开的备用块
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.出长) + "/" + std::to_string(例.错长));
    auto [成功, 输出, 错误输出] =
        获取输出(子程序, 参({"写", std::to_string(例.出长), std::to_string(例.错长)}));
    EXPECT_TRUE(成功);
    EXPECT_EQ(输出.大小(), 例.出长);
    EXPECT_EQ(错误输出.大小(), 例.错长);
    // The two streams use different pattern numbers, so swapped streams fail even where the
    // lengths agree. Comparing inside EXPECT_TRUE keeps megabytes of data out of a failure
    // message.
    EXPECT_TRUE(输出.视图() == 图样(1, 例.出长));
    EXPECT_TRUE(错误输出.视图() == 图样(2, 例.错长));
  }
}

TEST(子进程, 参数原样到子进程且含零字节的参数只到零字节为止) {
  // The argument with the zero byte is 7 bytes long: three for each character in UTF-8 plus the
  // zero. Arguments reach a program as zero-terminated strings, so just the first three bytes
  // arrive.
  auto [成功, 输出, 错误输出] = 获取输出(
      子程序, 列<字符串>::从向量({字符串("参数"), 字符串("有 空格"), 字符串(""), 字符串("  两头  "),
                                  字符串::复制(std::string_view("前\0后", 7)), 字符串("末")}));
  EXPECT_TRUE(成功);
  // The helper prints its own name first and ends each argument with a zero byte. The empty
  // argument therefore shows as two zero bytes in a row, which proves it was not dropped.
  const std::string 期望 = std::string(子程序.视图()) + '\0' + "参数" + '\0' + "有 空格" + '\0' + '\0' +
                           "  两头  " + '\0' + "前" + '\0' + "末" + '\0';
  EXPECT_EQ(std::string(输出.视图()), 期望);
  EXPECT_EQ(错误输出.视图(), "");
}

TEST(子进程, 退出状态与信号在四种方式里的样子) {
  struct {
    const char* 命令;
    // Death by a signal is reported as 128 plus its number, as shells do: 128 + 9 = 137 and 128 +
    // 15 = 143.
    整数 退出码;
  } 用例[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -9 $$", 137}, {"kill -15 $$", 143}};
  for (const auto& 例 : 用例) {
    for (const auto& 方式 : 各方式) {
      SCOPED_TRACE(std::string(例.命令) + " " + 方式.名);
      auto [成功, 码] = 方式.跑(壳, 壳命令(例.命令));
      EXPECT_EQ(成功, 例.退出码 == 0);
      // Two of the ways report only success or failure and give −1, so there is no code to
      // compare.
      if (码 != -1) {
        EXPECT_EQ(码, 例.退出码);
      }
    }
  }
}

TEST(子进程, 子进程的断管信号恢复为默认且信号屏蔽为空) {
  // 模仿程序入口：本进程忽略 SIGPIPE，再屏蔽一个信号，看子进程是否继承了它们。
  // 再分别让 SIGCHLD 照常与被忽略：忽略时走代收的中间进程，那条路上子进程也该恢复默认。
  auto 旧处理 = std::signal(SIGPIPE, SIG_IGN);
  sigset_t 屏蔽, 旧屏蔽;
  sigemptyset(&屏蔽);
  sigaddset(&屏蔽, SIGUSR1);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &屏蔽, &旧屏蔽), 0);

  for (auto 子处理 : {SIG_DFL, SIG_IGN}) {
    // The earlier handler is saved on each pass and put back at the end of that pass, so the
    // second pass does not take the first one's setting for the original.
    auto 旧子处理 = std::signal(SIGCHLD, 子处理);
    for (const auto& 方式 : 各方式) {
      SCOPED_TRACE(std::string(方式.名) + (子处理 == SIG_IGN ? " 忽略 SIGCHLD" : ""));
      // The helper's exit status carries the verdict here, because not every way of running hands
      // back its output.
      EXPECT_TRUE(方式.跑(子程序, 参({"信号"})).first);
    }
    auto [成功, 输出, 错误输出] = 获取输出(子程序, 参({"信号"}));
    EXPECT_EQ(输出.视图(), "SIGPIPE 默认，SIGCHLD 默认，屏蔽为空\n");
    // 管道里的 yes 在 head 读完后该被断管信号悄悄结束，而不是报写入错误。
    auto [管道成功, 管道输出, 管道错误] = 获取输出(壳, 壳命令("yes | head -1"));
    EXPECT_TRUE(管道成功);
    EXPECT_EQ(管道输出.视图(), "y\n");
    EXPECT_EQ(管道错误.视图(), "");
    std::signal(SIGCHLD, 旧子处理);
  }

  ::sigprocmask(SIG_SETMASK, &旧屏蔽, nullptr);
  std::signal(SIGPIPE, 旧处理);
}

TEST(子进程, 子进程只有三个标准流且各接到该接的地方) {
  // 测试进程从外面继承来的、不是执行时关闭的描述符照样会传下去，不算在内。
  std::map<int, std::string> 外来;
  // Collected before the test opens anything of its own, so the table holds only what came from
  // outside. fcntl gives −1 for a closed number, which the sign test skips.
  for (int 号 = 3; 号 < 1024; ++号) {
    int 标志 = ::fcntl(号, F_GETFD);
    if (标志 >= 0 && !(标志 & FD_CLOEXEC)) 外来[号] = 去向(号);
  }
  // 本进程开着的套接字与另一条捕获管道都不该漏到子进程里。
  auto 监听 = 标准库::网络::传输控制协议::监听("127.0.0.1", 0, 1);
  ASSERT_EQ(监听.情况(), 标准库::网络::传输控制协议::操作结果情况::操作成功);
  auto [管道状态, 另一条] = 运行时::创建捕获管道();
  ASSERT_EQ(管道状态, 0);

  // 本进程的标准输入换成一条管道：ctest 下它常就是 /dev/null，那就看不出子进程的输入接没接。
  int 原输入 = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  int 输入管道[2];
  ASSERT_EQ(::pipe2(输入管道, O_CLOEXEC), 0);
  // dup2 does not copy the close-on-exec flag, so number 0 stays open in a child even though the
  // pipe was made with O_CLOEXEC.
  ASSERT_EQ(::dup2(输入管道[0], 0), 0);
  // The process number in the name keeps test processes that run at the same time from overwriting
  // each other's report.
  const std::string 报告 = "/tmp/子进程描述符" + std::to_string(::getpid());
  const std::string 空设备 = "/dev/null";
  struct {
    const char* 方式;
    std::string 零, 一, 二;  // 空的即捕获管道
  } 用例[] = {
      {"获取输出", 空设备, "", ""},
      {"运行", 空设备, 空设备, 空设备},
      {"运行并传递输出", 空设备, 去向(1), 去向(2)},
      {"运行并继承标准流", 去向(0), 去向(1), 去向(2)},
  };
  for (std::size_t 第 = 0; 第 < 4; ++第) {
    SCOPED_TRACE(用例[第].方式);
    ASSERT_TRUE(各方式[第].跑(子程序, 参({"描述符", 报告})).first);
    std::map<int, std::string> 看到 = 描述符表(读文件(报告));
    std::map<int, std::string> 期望 = 外来;
    期望[0] = 用例[第].零;
    // The name of a capture pipe is not known beforehand, so the value seen is taken as expected
    // and the map comparison then checks the remaining entries. The checks below make sure that it
    // really is a pipe; a missing entry would be an empty string and fail there.
    期望[1] = 用例[第].一.empty() ? 看到[1] : 用例[第].一;
    期望[2] = 用例[第].二.empty() ? 看到[2] : 用例[第].二;
    EXPECT_EQ(看到, 期望);
    if (用例[第].一.empty()) {
      EXPECT_EQ(看到[1].rfind("pipe:[", 0), 0u);
      EXPECT_EQ(看到[2].rfind("pipe:[", 0), 0u);
      // Both outputs sharing one pipe would pass the checks above but mix the two streams.
      EXPECT_NE(看到[1], 看到[2]);
    }
  }
  {
    SCOPED_TRACE("运行子进程");
    // 输入管道、工作目录与限时（pidfd）都用上：它们都不该漏到子进程里。
    const 结果 运行的 = 运行子进程(子程序, 参({"描述符", 报告}),
                                    {.输入 = 字节串("x"), .工作目录 = 字符串("/"), .时限毫秒 = 10000});
    ASSERT_EQ(运行的.退出状态, 0) << 运行的.失败说明.数据();
    std::map<int, std::string> 看到 = 描述符表(读文件(报告));
    std::map<int, std::string> 期望 = 外来;
    for (int 号 : {0, 1, 2}) {
      EXPECT_EQ(看到[号].rfind("pipe:[", 0), 0u) << 号;
      // As above, the pipe names are copied from what was seen, leaving the comparison to catch
      // extra descriptors such as a pidfd or an unused pipe end.
      期望[号] = 看到[号];
    }
    EXPECT_EQ(看到, 期望);
  }
  std::remove(报告.c_str());
  ::dup2(原输入, 0);
  for (int 描述符 : {原输入, 输入管道[0], 输入管道[1]}) ::close(描述符);
  ::close(另一条.读端);
  ::close(另一条.写端);
  (void)标准库::网络::传输控制协议::关闭(监听.值());
}

TEST(子进程, 捕获管道两端执行时关闭而只有读端不阻塞) {
  auto [状态, 管道] = 运行时::创建捕获管道();
  ASSERT_EQ(状态, 0);
  EXPECT_TRUE(::fcntl(管道.读端, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(管道.写端, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(管道.读端, F_GETFL) & O_NONBLOCK);
  // The write end becomes the child's output, and ordinary programs expect a write to wait when
  // the pipe is full. The read end does not block, so one quiet stream cannot hold up reading the
  // other.
  EXPECT_FALSE(::fcntl(管道.写端, F_GETFL) & O_NONBLOCK);
  ::close(管道.读端);
  ::close(管道.写端);
}

TEST(派生进程, 收下时交回两路读端而丢弃时接空设备且失败不留描述符) {
  const std::string 报告 = "/tmp/派生进程描述符" + std::to_string(::getpid());
  const int 描述符数 = 测试工具::打开的描述符数();
  for (bool 收下 : {true, false}) {
    SCOPED_TRACE(收下 ? "收下" : "丢弃");
    const auto 接法 = 收下 ? 输出接法::收下 : 输出接法::丢弃;
    运行时::派生结果 派生的 = 运行时::派生进程(子程序, std::vector<字符串>{"描述符", 字符串::复制(报告)},
                                              {.标准输出 = 接法, .标准错误 = 接法});
    ASSERT_EQ(派生的.错误号, 0) << 派生的.失败说明.数据();
    auto& 子 = 派生的.子;
    EXPECT_EQ(子.输入写端, -1);
    EXPECT_FALSE(子.自成一组);
    std::string 读端去向[2];
    for (int 路 = 0; 路 < 2; ++路) {
      if (!收下) {
        EXPECT_EQ(子.读端[路], -1);
        continue;
      }
      ASSERT_GE(子.读端[路], 0);
      EXPECT_TRUE(::fcntl(子.读端[路], F_GETFD) & FD_CLOEXEC);
      EXPECT_TRUE(::fcntl(子.读端[路], F_GETFL) & O_NONBLOCK);
      // Both ends of a pipe have the same link text, so the name of this read end can be compared
      // with what the child reports for its write end.
      读端去向[路] = 去向(子.读端[路]);
    }
    auto [状态, 等待状态] = 运行时::收走子进程(子);
    ASSERT_EQ(状态, 0);
    EXPECT_TRUE(WIFEXITED(等待状态) && WEXITSTATUS(等待状态) == 0);
    std::map<int, std::string> 看到 = 描述符表(读文件(报告));
    EXPECT_EQ(看到[0], "/dev/null");
    EXPECT_EQ(看到[1], 收下 ? 读端去向[0] : "/dev/null");
    EXPECT_EQ(看到[2], 收下 ? 读端去向[1] : "/dev/null");
  }
  std::remove(报告.c_str());
  // Input is given on purpose: an input pipe is then wanted as well, and the descriptor count
  // below shows that a failed start leaves none of it behind.
  运行时::派生结果 失败的 = 运行时::派生进程(不存在的程序, {}, {.输入 = 字节串("x")});
  EXPECT_EQ(失败的.错误号, ENOENT);
  EXPECT_EQ(失败的.失败说明.视图(), "派生子进程失败： 不存在的程序-子进程测试: No such file or directory");
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
  // 有时限时自成一组，留在本进程组 时不。
  for (bool 留下 : {false, true}) {
    运行时::派生结果 限时的 = 运行时::派生进程("true", {}, {.时限毫秒 = 1000, .留在本进程组 = 爻(留下)});
    EXPECT_EQ(限时的.子.自成一组, !留下);
    EXPECT_EQ(运行时::收走子进程(限时的.子).first, 0);
  }
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
}

// 本进程的标准流都关着时，新管道会拿到 0、1、2 号；子进程的输出不能因此接错或丢掉。
void 关着标准流捕获() {
  ::close(0);
  ::close(1);
  ::close(2);
  auto [成功, 输出, 错误输出] = 获取输出(子程序, 参({"写", "5000", "7000"}));
  // Standard output and error are closed, so no message could get out; the exit code is the only
  // way left to report the result.
  std::_Exit(成功 && 输出.视图() == 图样(1, 5000) && 错误输出.视图() == 图样(2, 7000) ? 0 : 1);
}

TEST(子进程, 本进程的标准流关着时捕获照样对) {
  EXPECT_EXIT(关着标准流捕获(), testing::ExitedWithCode(0), "");
}

TEST(子进程, 找不到程序时先写派生失败的一行) {
  const std::string 一行 = "派生子进程失败： " + std::string(不存在的程序.视图()) + ": No such file or directory\n";
  // 收下输出的方式不再结束进程：写同一行，再发生事故；没人接住时照样由根处理器报告、以 1 结束。
  EXPECT_EXIT(获取输出(不存在的程序, {}), testing::ExitedWithCode(1),
              "^" + 一行 + "未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n派生子进程失败\n$");
  // A failed start makes the call return false, which becomes exit code 0 here; 9 would mean the
  // missing program had counted as a success.
  EXPECT_EXIT(std::_Exit(运行(不存在的程序, {}) ? 9 : 0), testing::ExitedWithCode(0), "^" + 一行 + "$");
  // The two calls that return a code differ on a failed start: this one gives the error number
  // ENOENT, the next one 127.
  EXPECT_EXIT(std::_Exit(static_cast<int>(运行并传递输出(不存在的程序, {}))),
              testing::ExitedWithCode(ENOENT), "^" + 一行 + "$");
  EXPECT_EXIT(std::_Exit(static_cast<int>(运行并继承标准流(不存在的程序, {}))),
              testing::ExitedWithCode(127), "^" + 一行 + "$");
  // 含 "/" 的名字不按 PATH 找。
  EXPECT_EXIT(std::_Exit(运行("./sh", {}) ? 9 : 0), testing::ExitedWithCode(0),
              "^派生子进程失败： ./sh: No such file or directory\n$");
}

TEST(子进程, 收下输出的三种方式找不到程序时的事故可以接住) {
  const std::string 一行 = "派生子进程失败： " + std::string(不存在的程序.视图()) + ": No such file or directory\n";
  const std::function<void()> 各操作[] = {
      [] { (void)获取输出(不存在的程序, {}); },
      [] { (void)成功运行(不存在的程序, {}); },
      [] { (void)成功运行并打印结果(不存在的程序, {}); },
  };
  // The printing variant writes the command line before it tries to start the program. That line
  // is name, space, arguments, two spaces; with no arguments the three spaces stand together.
  const std::string 前面的[] = {一行, 一行, std::string(不存在的程序.视图()) + "   \n" + 一行};
  for (std::size_t 第 = 0; 第 < 3; ++第) {
    SCOPED_TRACE(第);
    const int 描述符数 = 测试工具::打开的描述符数();
    std::optional<std::string> 消息;
    const std::string 错误输出 = 测试工具::捕获输出(2, [&] { 消息 = 测试工具::事故消息(各操作[第]); });
    EXPECT_EQ(消息, "派生子进程失败");
    EXPECT_EQ(错误输出, 前面的[第]);
    EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
  }
}

// 忽略 SIGCHLD 时系统会自动收走子进程；各方式经代收的中间进程照样拿到真的退出状态，
// 本进程的信号处理不变。在死亡测试的子进程里做，不扰动别的测试。
void 忽略SIGCHLD时运行() {
  std::signal(SIGCHLD, SIG_IGN);
  const auto 三 = 壳命令("echo 出; exit 3");
  const int 描述符数 = 测试工具::打开的描述符数();
  // Each group of checks sets its own bit, so the exit code tells which ones failed: 9 would mean
  // the first group (1) and the time limit (8). The largest sum, 127, still fits an exit status.
  int 坏 = 0;
  if (std::get<0>(获取输出(壳, 三)) || std::get<1>(获取输出(壳, 三)).视图() != "出\n") 坏 |= 1;
  if (运行(壳, 三) || !运行("true", {})) 坏 |= 2;
  if (运行并传递输出(壳, 壳命令("exit 3")) != 3 || 运行并继承标准流(壳, 壳命令("kill -9 $$")) != 137) 坏 |= 4;
  const 结果 限时的 = 运行子进程("sleep", 参({"5"}), {.时限毫秒 = 200});
  if (!限时的.超时了 || 限时的.退出状态 != 143 || !限时的.失败说明.为空()) 坏 |= 8;
  if (运行子进程(不存在的程序, {}).错误号 != ENOENT) 坏 |= 16;
  // signal returns the previous handler, so this one call both resets SIGCHLD and shows that the
  // runs above left it ignored.
  if (std::signal(SIGCHLD, SIG_DFL) != SIG_IGN) 坏 |= 32;
  if (测试工具::打开的描述符数() != 描述符数) 坏 |= 64;  // 中间进程的报告管道也都关上了
  std::_Exit(坏);
}

TEST(子进程, 忽略SIGCHLD时各方式照样拿到退出状态) {
  EXPECT_EXIT(忽略SIGCHLD时运行(), testing::ExitedWithCode(0), "");
}

TEST(子进程, 参数个数超过上限时中止) {
  const std::size_t 上限 = (std::size_t{1} << 61) - 3;
  // 个数在读任何一个参数之前就查，所以这串参数不必真有那么长。
  const 字符串 一个 = "甲";
  // The span claims 上限 + 1 elements but points at a single one. Reading past the first before the
  // count is checked would run off the object.
  EXPECT_EXIT((void)Tovra_同步运行子进程("true", {&一个, 上限 + 1}), testing::ExitedWithCode(1),
              "^子进程参数过多\n$");
  // 所传的恰是这一串里的参数，不多不少。
  const 字符串 三个[] = {"参数", "甲", "乙"};
  // The third string lies directly behind the span in memory, so a call that read one element too
  // many would pass it on and change the output.
  auto [成功, 输出, 错误输出] = Tovra_同步运行子进程并获取输出(子程序, std::span(三个).first(2));
  EXPECT_EQ(std::string(输出.视图()), std::string(子程序.视图()) + '\0' + "参数" + '\0' + "甲" + '\0');
}

TEST(子进程, 命令输出错误文字的拼法) {
  EXPECT_EQ(命令输出错误文字("", "", "", "", "").视图(), " \n标准输出：\n错误输出：");
  EXPECT_EQ(命令输出错误文字("前", "程序", "甲 乙", "出", "错").视图(), "前程序 甲 乙\n标准输出：出\n错误输出：错");
}

TEST(子进程, 成功运行失败时的事故带着命令与两路输出) {
  EXPECT_TRUE(成功运行(壳, 壳命令("exit 0")));
  const auto 消息 = 测试工具::事故消息([] { (void)成功运行(壳, 壳命令("echo 出; echo 错 >&2; exit 3")); });
  // The echo ends its output with a newline and the message adds its own, hence the empty line
  // between the two parts.
  EXPECT_EQ(消息, "命令执行失败：\nsh -c echo 出; echo 错 >&2; exit 3\n标准输出：出\n\n错误输出：错\n");
}

void 打印结果后写出事故(const char* 命令) {
  namespace 异常 = 标准库::语言核心::异常;
  异常::尝试运行([&] { return 成功运行并打印结果(壳, 壳命令(命令)); },
                 [](const 字符串& 消息) {
                   // The bar marks the end of the message, so a trailing newline in it stays
                   // visible. The expected pattern has to escape it, since a bare bar means
                   // alternation.
                   std::fprintf(stderr, "事故：%s|", 消息.数据());
                   return 阴;
                 });
  std::_Exit(0);
}

TEST(子进程, 成功运行并打印结果在标准错误上写命令与两路输出) {
  EXPECT_EXIT(打印结果后写出事故("echo 出"), testing::ExitedWithCode(0),
              "^sh -c echo 出  \n标准输出：出\n\n错误输出：\n$");
  EXPECT_EXIT(打印结果后写出事故("echo 错 >&2; exit 3"), testing::ExitedWithCode(0),
              "^sh -c echo 错 >&2; exit 3  \n标准输出：\n错误输出：错\n\n"
              "事故：命令执行失败sh -c echo 错 >&2; exit 3\n标准输出：\n错误输出：错\n\\|$");
}

// 一个 运行子进程 的用例：程序、参数、选项，与期望的结果。失败说明 只比开头。
struct 运行用例 {
  const char* 名;
  字符串 程序;
  列<字符串> 参数;
  选项 各选项;
  整数 退出状态;
  std::string_view 输出, 错误输出;
  bool 超时 = false;
  std::string_view 失败说明 = "";
  整数 错误号 = 0;
  // An upper bound on the whole run. Rows that must return well before a 20-second limit set 2000,
  // so waiting for the limit itself would fail.
  int 至多毫秒 = 3000;  // 时限用例远短于子进程要睡的时间
};

// 运行一个用例，比对结果的每一项、用时，以及描述符一个不多。
void 检查(const 运行用例& 例) {
  SCOPED_TRACE(例.名);
  const int 描述符数 = 测试工具::打开的描述符数();
  const auto 起 = std::chrono::steady_clock::now();
  结果 运行的;
  // 结果都在返回值里：标准错误上什么也不写。
  const std::string 写到标准错误的 =
      测试工具::捕获输出(2, [&] { 运行的 = 运行子进程(例.程序, 例.参数, 例.各选项); });
  const auto 用时 = std::chrono::steady_clock::now() - 起;
  EXPECT_EQ(运行的.退出状态, 例.退出状态);
  // Compared as a plain condition so that a mismatch prints only the size; some rows carry 3 MiB.
  EXPECT_TRUE(运行的.标准输出.视图() == 例.输出) << 运行的.标准输出.大小();
  EXPECT_EQ(运行的.标准错误.视图(), 例.错误输出);
  EXPECT_EQ(bool(运行的.超时了), 例.超时);
  // The whole text must match, so a row has to spell out the explanation to its last character.
  EXPECT_EQ(运行的.失败说明.视图(), 例.失败说明);
  EXPECT_EQ(运行的.错误号, 例.错误号);
  // Rows do not state this separately: an empty explanation stands for a child that was started. A
  // timeout leaves the explanation empty and so counts as started.
  EXPECT_EQ(bool(运行的.已派生), 例.失败说明.empty());
  EXPECT_EQ(写到标准错误的, "");
  EXPECT_LT(用时, std::chrono::milliseconds(例.至多毫秒));
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
}

TEST(运行子进程, 各选项的结果与描述符) {
  ::setenv("TOVRA_T_A", "旧", 1);
  ::setenv("TOVRA_T_B", "在", 1);
  // Far more than a pipe holds by default, so writing it all before reading anything back would
  // lock up both sides. The table keeps only a view of this string, which must therefore outlive
  // it.
  const std::string 大输入 = 图样(1, 3 << 20);
  const 字符串 不存在的目录 = "/不存在的目录-子进程测试";
  using 项 = 环境项;
  // Exit status and timeout are separate facts. Where the shell leaves a sleep in the background,
  // it exits with 0 at once, but the sleep still holds the output pipe, so the run lasts until the
  // limit and reports status 0 together with a timeout. A child ended by SIGTERM gives 143; one
  // that ignores it gives 137 after the grace period. Output written before the limit is kept in
  // all of these rows.
  const 运行用例 用例[] = {
      {"输入与两路收下", "cat", {}, {.输入 = 字节串::复制(std::string_view("甲\0乙", 7))}, 0,
       std::string_view("甲\0乙", 7), ""},
      {"几 MiB 的输入：边写边读不堵", "cat", {}, {.输入 = 字节串::复制(大输入)}, 0, 大输入, ""},
      {"空输入即结尾", "cat", {}, {.输入 = 字节串()}, 0, "", ""},
      {"子进程不读输入就退出", 壳, 壳命令("exit 4"), {.输入 = 字节串::复制(大输入)}, 4, "", ""},
      {"全新的环境", "/usr/bin/env", {},
       {.新环境 = 阳, .环境 = 列<项>::从向量({{"甲", 字符串("1")}, {"乙", 可无}, {"丙", 字符串("2")}})}, 0,
       "甲=1\n丙=2\n", ""},
      {"改、去、加与同名以后面的为准", 壳, 壳命令("echo \"$TOVRA_T_A|${TOVRA_T_B-无}|$TOVRA_T_C\""),
       {.环境 = 列<项>::从向量({{"TOVRA_T_A", 字符串("新")},
                                {"TOVRA_T_B", 可无},
                                {"TOVRA_T_C", 字符串("先")},
                                {"TOVRA_T_C", 字符串("加")}})},
       0, "新|无|加\n", ""},
      {"环境名不对", 壳, 壳命令("exit 0"), {.环境 = 列<项>::从向量({{"A=B", 字符串("1")}})}, 127, "", "", false,
       "环境变量名不对：A=B", EINVAL},
      {"工作目录", "pwd", {}, {.工作目录 = 字符串("/tmp")}, 0, "/tmp\n", ""},
      {"工作目录不存在", "pwd", {}, {.工作目录 = 不存在的目录}, 127, "", "", false,
       "无法进入工作目录： /不存在的目录-子进程测试: No such file or directory", ENOENT},
      {"时限到了：先前的输出留着", 壳, 壳命令("echo 早; exec sleep 5"), {.时限毫秒 = 300}, 143, "早\n", "", true},
      {"时限没到", 壳, 壳命令("echo 快"), {.时限毫秒 = 20000}, 0, "快\n", "", false, "", 0, 2000},
      {"时限没到也不收下：子进程一结束就回来", "true", {},
       {.时限毫秒 = 20000, .标准输出 = 输出接法::丢弃, .标准错误 = 输出接法::丢弃}, 0, "", "", false, "", 0, 2000},
      {"孙进程拿着管道：到时限就回来", 壳, 壳命令("sleep 8 & echo x"), {.时限毫秒 = 300}, 0, "x\n", "", true},
      {"不理 SIGTERM：宽限后 SIGKILL", 壳, 壳命令("trap '' TERM; echo 起; sleep 5; echo 不该有"),
       {.时限毫秒 = 200}, 137, "起\n", "", true},
      {"不收下时也限时", "sleep", 参({"5"}),
       {.时限毫秒 = 200, .标准输出 = 输出接法::丢弃, .标准错误 = 输出接法::丢弃}, 143, "", "", true},
      {"丢弃一路、收下另一路", 壳, 壳命令("echo 出; echo 错 >&2"), {.标准输出 = 输出接法::丢弃}, 0, "",
       "错\n"},
      {"派生失败是结果", 不存在的程序, {}, {}, 127, "", "", false,
       "派生子进程失败： 不存在的程序-子进程测试: No such file or directory", ENOENT},
  };
  for (const auto& 例 : 用例) 检查(例);
  ::unsetenv("TOVRA_T_A");
  ::unsetenv("TOVRA_T_B");
}

TEST(运行子进程, 没有pidfd时限时的运行改为定时查问) {
  // 老内核没有 pidfd：到时限、宽限期与子进程早退都靠每隔一会儿问一次 waitpid。
  运行时::内部::用pidfd = false;
  const 运行用例 用例[] = {
      {"时限到了", "sleep", 参({"5"}), {.时限毫秒 = 200}, 143, "", "", true},
      {"不理 SIGTERM：宽限后 SIGKILL", 壳, 壳命令("trap '' TERM; echo 起; sleep 5"), {.时限毫秒 = 200}, 137,
       "起\n", "", true},
      {"孙进程拿着管道", 壳, 壳命令("sleep 8 & echo x"), {.时限毫秒 = 200}, 0, "x\n", "", true},
      // 子进程早早结束、又没有管道可等时，不等到时限才回来
      {"不收下时早退", "true", {}, {.时限毫秒 = 20000, .标准输出 = 输出接法::丢弃, .标准错误 = 输出接法::丢弃},
       0, "", "", false, "", 0, 2000},
      {"收下时早退", 壳, 壳命令("echo 快"), {.时限毫秒 = 20000}, 0, "快\n", "", false, "", 0, 2000},
  };
  for (const auto& 例 : 用例) 检查(例);
  // The switch is shared by the whole process; left off, it would send later tests down the
  // polling path too.
  运行时::内部::用pidfd = true;
}

TEST(运行子进程, 到了时限它起的进程一个不留) {
  // 子进程把它放到后台的 sleep 与它自己的号写出来；到时整个进程组先 SIGTERM，宽限后 SIGKILL。
  struct {
    const char* 名;
    const char* 命令;
    整数 退出状态;
  } 用例[] = {
      {"后台与前台的都在睡", "sleep 30 & echo $!; echo $$; sleep 30", 143},
      {"都不理 SIGTERM", "trap '' TERM; sleep 30 & echo $!; echo $$; sleep 30", 137},
      {"子进程早走了，后台的拿着管道", "sleep 30 & echo $!", 0},
  };
  // 三条等子进程结束的路：pidfd、定时查问（老内核），本进程忽略 SIGCHLD 时的代收中间进程。
  for (const char* 路 : {"pidfd", "定时查问", "代收"}) {
    // Only the polling round turns pidfd off. The third round leaves it on and picks its path
    // through the ignored SIGCHLD instead.
    运行时::内部::用pidfd = std::string_view(路) != "定时查问";
    auto 旧子处理 = std::signal(SIGCHLD, std::string_view(路) == "代收" ? SIG_IGN : SIG_DFL);
    for (const auto& 例 : 用例) {
      SCOPED_TRACE(std::string(路) + " " + 例.名);
      const int 描述符数 = 测试工具::打开的描述符数();
      const 结果 运行的 = 运行子进程(壳, 壳命令(例.命令), {.时限毫秒 = 300});
      EXPECT_TRUE(运行的.超时了);
      // The status is that of the shell itself, so the third command gives 0 even though its
      // background process had to be ended at the limit.
      EXPECT_EQ(运行的.退出状态, 例.退出状态);
      const auto 号 = 测试工具::各进程号(运行的.标准输出.视图());
      // Without this check an empty list could let the next one pass although no process had been
      // looked at.
      EXPECT_FALSE(号.empty());
      EXPECT_TRUE(测试工具::都结束了(号));
      EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
    }
    std::signal(SIGCHLD, 旧子处理);
  }
  运行时::内部::用pidfd = true;
}

TEST(运行子进程, 有时限时自成一个进程组而可以留在本进程组) {
  // Prints the shell's own number and then field 5 of its stat entry, the process group. A shell
  // numbered 4242 that leads its own group prints 4242 twice.
  const 列<字符串> 报上组 = 壳命令("echo $$; cut -d' ' -f5 /proc/$$/stat");
  struct {
    const char* 名;
    选项 各选项;
    bool 自成一组;
  } 用例[] = {
      {"不限时", {}, false},
      {"限时", {.时限毫秒 = 5000}, true},
      {"限时而留在本进程组", {.时限毫秒 = 5000, .留在本进程组 = 阳}, false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    const auto 号 = 测试工具::各进程号(运行子进程(壳, 报上组, 例.各选项).标准输出.视图());
    ASSERT_EQ(号.size(), 2u);
    // In a group of its own the child is the leader, so both numbers agree; otherwise the group
    // must be that of this test process.
    EXPECT_EQ(号[1], 例.自成一组 ? 号[0] : ::getpgrp());
  }
  // 留在本进程组时到了时限只结束子进程本身：它放到后台的照样活着。
  const 结果 运行的 = 运行子进程(壳, 壳命令("sleep 30 & echo $!; sleep 30"), {.时限毫秒 = 200, .留在本进程组 = 阳});
  const auto 号 = 测试工具::各进程号(运行的.标准输出.视图());
  ASSERT_EQ(号.size(), 1u);
  // The background sleep was not signalled and would go on for 30 seconds, so the test ends it
  // itself after this check.
  EXPECT_FALSE(测试工具::已结束(号[0]));
  ::kill(号[0], SIGKILL);
}

TEST(运行子进程, 传递的输出写到本进程的流上) {
  结果 运行的;
  const std::string 写出的 = 测试工具::捕获输出(1, [&] {
    运行的 = 运行子进程(壳, 壳命令("echo 出; echo 错 >&2"), {.标准输出 = 输出接法::传递});
  });
  EXPECT_EQ(写出的, "出\n");
  // Output that is passed on goes straight to descriptor 1 and is not also collected, so the field
  // stays empty while the other stream is captured as usual.
  EXPECT_EQ(运行的.标准输出.视图(), "");
  EXPECT_EQ(运行的.标准错误.视图(), "错\n");
}

TEST(运行子进程, 子进程不读输入时本进程不因断管信号结束) {
  // 断管信号照默认处理（会结束进程）时也一样：写输入时挡住它，事后也不留下挂起的一个。
  auto 旧处理 = std::signal(SIGPIPE, SIG_DFL);
  // The program exits without reading, and 1 MiB is more than the pipe holds by default, so the
  // write cannot complete and must meet the closed pipe.
  const 结果 运行的 = 运行子进程("true", {}, {.输入 = 字节串::复制(图样(1, 1 << 20))});
  EXPECT_EQ(运行的.退出状态, 0);
  EXPECT_TRUE(运行的.失败说明.为空());
  sigset_t 挂起的;
  ASSERT_EQ(::sigpending(&挂起的), 0);
  // A SIGPIPE raised while blocked stays pending and would strike as soon as it is unblocked, so
  // it has to be taken away before the call returns.
  EXPECT_EQ(sigismember(&挂起的, SIGPIPE), 0);
  std::signal(SIGPIPE, 旧处理);
}

}  // namespace
