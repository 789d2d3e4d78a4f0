// 回声服务器与回声客户端两个示例：在真的回环套接字上同时服务许多连接。
// 服务器的测试对示例与手写步进的写法（tests/examples/步进回声服务器.cpp）各跑一遍。
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"
#include "标准库/操作系统/子进程.hpp"

namespace {

using namespace std::chrono_literals;
using 测试工具::全送;
using 测试工具::连到;

// Servers and clients run as child processes, while the tests talk to them over loopback sockets
// and read their standard output through a pipe. 启动 makes that pipe, 运行中的服务器 takes the port from
// the first line and owns the process, and 读输出 and 读满 put a time limit on reading. The
// parameterised tests run once for each of the two server programs; the later ones cover the
// client's reports, wrong arguments, ten thousand connections and stop signals.
const std::string 示例目录 = TOVRA_BUILD_DIR "/examples/";
const std::string 步进程序 = TOVRA_BUILD_DIR "/tests/examples/步进回声服务器";

// The value -1 marks a process or pipe that does not exist. The struct releases nothing itself:
// whoever holds it must close 输出 and wait for 号.
struct 子进程 {
  pid_t 号 = -1;
  int 输出 = -1;  // 子进程标准输出的读端
};

// The parent's copy of the write end is closed after the start; while it stayed open, a reader
// would not see end of stream when the child exits. If the pipe cannot be made, the result keeps
// both fields at -1.
子进程 启动(const std::vector<std::string>& 参数) {
  int 管[2];
  if (::pipe2(管, O_CLOEXEC) != 0) return {};
  const pid_t 号 = 测试工具::启动子进程(参数, {-1, 管[1], -1});
  ::close(管[1]);
  return {号, 管[0]};
}

// 读到 上限 为止或读到流尽。
std::string 读输出(int 描述符, std::chrono::milliseconds 上限, bool 一行就够 = false) {
  std::string 全部;
  // The deadline is fixed once, so a child that keeps writing small pieces cannot stretch the
  // wait.
  const auto 截止 = std::chrono::steady_clock::now() + 上限;
  for (;;) {
    const auto 剩 = std::chrono::duration_cast<std::chrono::milliseconds>(
        截止 - std::chrono::steady_clock::now());
    pollfd 项{描述符, POLLIN, 0};
    if (剩.count() <= 0 || ::poll(&项, 1, static_cast<int>(剩.count())) <= 0) break;
    char 块[4096];
    const ssize_t 数 = ::read(描述符, 块, sizeof 块);
    if (数 <= 0) break;
    全部.append(块, static_cast<std::size_t>(数));
    // A running server keeps its standard output open, so waiting for end of stream would use up
    // the whole limit after the line had already come.
    if (一行就够 && 全部.find('\n') != std::string::npos) break;
  }
  return 全部;
}

// 在 套 上读满 个数 个字节，至多等 上限。
std::string 读满(int 套, std::size_t 个数, std::chrono::milliseconds 上限) {
  std::string 收;
  const auto 截止 = std::chrono::steady_clock::now() + 上限;
  while (收.size() < 个数) {
    const auto 剩 = std::chrono::duration_cast<std::chrono::milliseconds>(
        截止 - std::chrono::steady_clock::now());
    pollfd 项{套, POLLIN, 0};
    if (剩.count() <= 0 || ::poll(&项, 1, static_cast<int>(剩.count())) <= 0) break;
    char 块[256];
    // Asking for no more than the missing bytes leaves anything beyond 个数 in the socket for the
    // next call.
    const ssize_t 数 = ::recv(套, 块, std::min(sizeof 块, 个数 - 收.size()), 0);
    if (数 <= 0) break;
    收.append(块, static_cast<std::size_t>(数));
  }
  return 收;
}

struct 服务器写法 {
  const char* 名;  // 测试名的后缀
  std::string 程序;
};
// googletest finds this function by argument-dependent lookup and prints the program path for a
// parameter.
void PrintTo(const 服务器写法& 写法, std::ostream* 出) { *出 << 写法.程序; }

// 起一个回声服务器（端口 0，由系统挑），从它的第一行读出端口；析构时停掉它。
class 运行中的服务器 {
 public:
  // On failure 端口_ stays 0 and 首行_ holds whatever was read, so that a test can show it in its
  // message.
  explicit 运行中的服务器(const std::string& 程序) : 进程_(启动({程序, "0"})) {
    if (进程_.号 <= 0) return;
    const std::string 行 = 读输出(进程_.输出, 5s, true);
    const std::string 前缀 = "回声服务器在 127.0.0.1:";
    if (行.starts_with(前缀)) 端口_ = std::stoi(行.substr(前缀.size()));
    else 首行_ = 行;
  }
  ~运行中的服务器() {
    // The guard matters because kill with -1 addresses every process the caller may signal, and
    // 等结束 leaves exactly that value in 号.
    if (进程_.号 > 0) {
      ::kill(进程_.号, SIGKILL);
      ::waitpid(进程_.号, nullptr, 0);
    }
    if (进程_.输出 >= 0) ::close(进程_.输出);
  }
  运行中的服务器(const 运行中的服务器&) = delete;
  运行中的服务器& operator=(const 运行中的服务器&) = delete;
  int 端口() const { return 端口_; }  // 没起来时为 0
  const std::string& 首行() const { return 首行_; }
  // Call this on a started server and before 等结束, while 号 still names the process.
  void 发信号(int 信号号) const { ::kill(进程_.号, 信号号); }
  // 等它自己结束，至多 上限（到时杀掉，结局为空）；之后析构不再管它。
  测试工具::结局 等结束(std::chrono::milliseconds 上限) {
    return 测试工具::等结束(std::exchange(进程_.号, -1), 上限);
  }

 private:
  子进程 进程_;
  int 端口_ = 0;
  std::string 首行_;
};

class 回声服务器 : public testing::TestWithParam<服务器写法> {
 protected:
  void SetUp() override { ASSERT_GT(服务器_.端口(), 0) << 服务器_.首行(); }
  运行中的服务器 服务器_{GetParam().程序};
  // Members are initialised in declaration order, so this must stay below 服务器_, whose constructor
  // finds the port.
  const int 端口_ = 服务器_.端口();
};

TEST_P(回声服务器, 三百个连接各等第一条回声再送第二条都得到服务) {
  // 一次只服务一个连接的服务器在这里会卡住：第一个连接不关，第二个就永远等不到回声。
  std::vector<int> 连接们;
  for (int 号 = 0; 号 < 300; ++号) {
    const int 套 = 连到(端口_);
    ASSERT_GE(套, 0) << 号;
    连接们.push_back(套);
  }
  for (int 轮 = 0; 轮 < 2; ++轮) {
    for (std::size_t 号 = 0; 号 < 连接们.size(); ++号) {
      // Round and connection number are in the text, as in "1:27|", so an echo sent to the wrong
      // connection or left from the first round is noticed.
      const std::string 消息 = std::to_string(轮) + ":" + std::to_string(号) + "|";
      ASSERT_EQ(::send(连接们[号], 消息.data(), 消息.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(消息.size()));
    }
    for (std::size_t 号 = 0; 号 < 连接们.size(); ++号) {
      const std::string 消息 = std::to_string(轮) + ":" + std::to_string(号) + "|";
      ASSERT_EQ(读满(连接们[号], 消息.size(), 5s), 消息) << "第 " << 轮 << " 轮，连接 " << 号;
    }
  }
  for (int 套 : 连接们) ::close(套);
}

TEST_P(回声服务器, 回声客户端的许多连接逐字节往返) {
  const 子进程 客户 = 启动({示例目录 + "回声客户端", std::to_string(端口_), "400", "20"});
  // The output is drained before the wait, so the client cannot hang on a full pipe. The expected
  // 8000 is 400 connections times 20 messages.
  const std::string 输出 = 读输出(客户.输出, 60s);
  ::close(客户.输出);
  EXPECT_EQ(测试工具::等结束(客户.号).状态, 0);
  EXPECT_EQ(输出, "往返 8000 次，不符 0 次\n");
  // 大块的消息要分几次收发：服务器与客户端都从送到的地方接着送。
  const int 套 = 连到(端口_);
  ASSERT_GE(套, 0);
  std::string 大块(1 << 20, '\0');
  // The pattern starts 0, 131, 11 and repeats after 251 bytes. That period does not divide
  // power-of-two block sizes, so a lost or doubled block shifts the pattern.
  for (std::size_t 序 = 0; 序 < 大块.size(); ++序) 大块[序] = static_cast<char>(序 * 131 % 251);
  // Sending needs its own thread: if nobody read the echo, the socket buffers could fill in both
  // directions and both sides would wait for each other.
  std::thread 送([&] { 全送(套, 大块); });
  const std::string 收 = 读满(套, 大块.size(), 10s);
  送.join();
  EXPECT_TRUE(收 == 大块) << 收.size();
  ::close(套);
}

// The lambda makes 名 the suffix of the test name; googletest accepts letters, digits and
// underscores there, which a path would not satisfy.
INSTANTIATE_TEST_SUITE_P(两种写法, 回声服务器,
                         testing::Values(服务器写法{"example", 示例目录 + "回声服务器"},
                                         服务器写法{"step", 步进程序}),
                         [](const testing::TestParamInfo<服务器写法>& 信息) { return 信息.param.名; });

TEST(回声客户端, 回声不符时逐条写出并以状态一结束) {
  // 一个把每个字节加一再送回的“服务器”。
  const 测试工具::回环监听 回环 = 测试工具::监听回环(0, 4);
  ASSERT_GE(回环.套, 0);
  const int 听 = 回环.套;
  std::thread 歪的([听] {
    const int 套 = ::accept(听, nullptr, nullptr);
    char 块[4096];
    for (ssize_t 数; (数 = ::recv(套, 块, sizeof 块, 0)) > 0;) {
      for (ssize_t 序 = 0; 序 < 数; ++序) ++块[序];
      (void)::send(套, 块, static_cast<std::size_t>(数), MSG_NOSIGNAL);
    }
    ::close(套);
  });
  const 子进程 客户 = 启动({示例目录 + "回声客户端", std::to_string(回环.端口), "1", "2"});
  const std::string 输出 = 读输出(客户.输出, 10s);
  ::close(客户.输出);
  EXPECT_EQ(测试工具::等结束(客户.号).状态, 1);
  // The thread leaves its receive loop when the client's connection closes, so it is joined after
  // the client has ended.
  歪的.join();
  ::close(听);
  EXPECT_EQ(std::count(输出.begin(), 输出.end(), '\n'), 5) << 输出;  // 两条不符各两行，再一行总数
  EXPECT_TRUE(输出.starts_with("不符：期望 连接 0 第 0 条：\n收到 ")) << 输出;
  EXPECT_TRUE(输出.ends_with("往返 2 次，不符 2 次\n")) << 输出;
}

TEST(回声客户端, 描述符不够时连不上的按原因归拢成一行) {
#ifdef TOVRA_SANITIZE_BUILD
  GTEST_SKIP() << "消毒器的类型检查要开一对管道才读得了内存，描述符用尽时它就误报“invalid vptr”";
#endif
  const 运行中的服务器 服务器(示例目录 + "回声服务器");
  ASSERT_GT(服务器.端口(), 0) << 服务器.首行();
  // 三百个连接只有几十个描述符：大多数连不上，原因都一样，只该有一行，带着个数。
  const auto [成功, 输出, 错误输出] = 标准库::操作系统::子进程::获取输出(
      "sh", 列<字符串>::从向量({"-c", "ulimit -n 64 && \"$0\" \"$@\"; echo \"|$?\"",
                               字符串::复制(示例目录 + "回声客户端"),
                               字符串::复制(std::to_string(服务器.端口())), "300", "3"}));
  // 成功 concerns the shell, whose last command is echo. The client's own status is the number after
  // the bar at the end of the output.
  ASSERT_EQ(成功, 阳);
  const std::string 错(错误输出.视图());
  std::smatch 配;
  // The pattern must cover the whole error text, and [^\n]+ cannot cross a line end, so a second
  // line would fail the match.
  ASSERT_TRUE(std::regex_match(错, 配, std::regex("回声客户端：(\\d+) 个连接连不上：[^\n]+\n"))) << 错;
  const int 连不上 = std::stoi(配[1]);
  // With at most 64 descriptors at least 236 of the 300 connections must fail; the bound leaves
  // some room. With 240 failures, the other 60 would make 180 round trips.
  EXPECT_GT(连不上, 200);
  EXPECT_LT(连不上, 300);
  // 连上的照样做完了往返，总数对得上；有连不上的，状态为一。
  EXPECT_EQ(std::string(输出.视图()),
            "往返 " + std::to_string((300 - 连不上) * 3) + " 次，不符 0 次\n|1\n");
}

TEST(回声示例, 参数不对以状态二结束) {
  // The cases are a port one above the largest 16-bit value, an extra argument, a port that is not
  // a number, and a client call with too few arguments.
  for (const std::vector<std::string>& 参数 :
       {std::vector<std::string>{示例目录 + "回声服务器", "65536"},
        {示例目录 + "回声服务器", "1", "2"},
        {步进程序, "x"},
        {示例目录 + "回声客户端", "7000", "1"}}) {
    SCOPED_TRACE(参数.back());
    const 子进程 子 = 启动(参数);
    EXPECT_EQ(读输出(子.输出, 5s), "");
    ::close(子.输出);
    EXPECT_EQ(测试工具::等结束(子.号).状态, 2);
  }
}

// 把描述符的软上限提到至少 要 个，离开时放回；硬上限不够时 够了 为假。
class 提高描述符上限 {
 public:
  explicit 提高描述符上限(rlim_t 要) {
    if (::getrlimit(RLIMIT_NOFILE, &旧_) != 0) return;
    硬上限 = 旧_.rlim_max;
    if (旧_.rlim_max != RLIM_INFINITY && 旧_.rlim_max < 要) return;
    rlimit 新 = 旧_;
    // A soft limit that is already higher is kept: 1024 would become 10256 for a request of 10256,
    // while 20000 stays.
    新.rlim_cur = std::max<rlim_t>(旧_.rlim_cur, 要);
    够了 = ::setrlimit(RLIMIT_NOFILE, &新) == 0;
  }
  ~提高描述符上限() {
    if (够了) ::setrlimit(RLIMIT_NOFILE, &旧_);
  }
  bool 够了 = false;
  rlim_t 硬上限 = 0;

 private:
  rlimit 旧_{};
};

TEST(回声示例, 一万个连接同时连着都得到回声) {
#if defined(TOVRA_SANITIZE_BUILD)
  // 消毒器下每个连接慢好几倍：忙的机器上一万个连不完三十秒，先连上的就因闲着被关掉
  constexpr int 个数 = 2000;
#else
  constexpr int 个数 = 10000;
#endif
  // The 256 extra descriptors leave room for those the process already holds. The limit must be
  // raised before the server starts, because a child inherits it at its creation.
  const 提高描述符上限 上限(个数 + 256);  // 服务器是子进程，随着也有这么多
  if (!上限.够了) GTEST_SKIP() << "描述符的硬上限只有 " << 上限.硬上限 << "，放不下 " << 个数 << " 个连接";
  运行中的服务器 服务器(示例目录 + "回声服务器");
  ASSERT_GT(服务器.端口(), 0) << 服务器.首行();
  std::vector<int> 连接们;
  // The struct refers to the vector, so it also closes sockets added later, including when an
  // assertion leaves the test early.
  struct 全关 {
    std::vector<int>& 们;
    ~全关() {
      for (int 套 : 们) ::close(套);
    }
  } 关{连接们};
  for (int 号 = 0; 号 < 个数; ++号) {
    const int 套 = 连到(服务器.端口());
    ASSERT_GE(套, 0) << "第 " << 号 << " 个连接：" << std::strerror(errno);
    连接们.push_back(套);
  }
  // 全都连着时每个送一句，再逐个收回来：哪个连接没被服务，它就收不到。
  for (std::size_t 号 = 0; 号 < 连接们.size(); ++号) {
    const std::string 消息 = std::to_string(号) + "|";
    ASSERT_EQ(::send(连接们[号], 消息.data(), 消息.size(), MSG_NOSIGNAL), static_cast<ssize_t>(消息.size()));
  }
  for (std::size_t 号 = 0; 号 < 连接们.size(); ++号) {
    const std::string 消息 = std::to_string(号) + "|";
    ASSERT_EQ(读满(连接们[号], 消息.size(), 10s), 消息) << "连接 " << 号;
  }
}

// 送 消息 再收回同样的字节。
bool 往返(int 套, const std::string& 消息) {
  全送(套, 消息);
  return 读满(套, 消息.size(), 5s) == 消息;
}

// 停止信号是异步送到的：等到服务器关了监听、新的连接被拒绝为止。
bool 等到拒绝新连接(int 端口) {
  for (const auto 截止 = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < 截止;) {
    const int 套 = 连到(端口);
    // A refused connection shows that the listener is gone. One that still gets in is closed at
    // once, so the probe does not become a connection the server must wait for.
    if (套 < 0) return true;
    ::close(套);
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(回声示例, 停止信号之后不再接受而已有的连接照常服务到结束) {
  for (const int 信号号 : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(信号号);
    运行中的服务器 服务器(示例目录 + "回声服务器");
    ASSERT_GT(服务器.端口(), 0) << 服务器.首行();
    const int 甲 = 连到(服务器.端口()), 乙 = 连到(服务器.端口());
    // The round trips before the signal prove that the server is already serving both connections,
    // not just holding them in the listen queue.
    ASSERT_TRUE(往返(甲, "一"));
    ASSERT_TRUE(往返(乙, "x"));
    服务器.发信号(信号号);
    ASSERT_TRUE(等到拒绝新连接(服务器.端口()));
    EXPECT_TRUE(往返(甲, "二"));  // 信号之后，已连着的照样得到回声
    EXPECT_TRUE(往返(乙, "y"));
    ::close(乙);
    EXPECT_TRUE(往返(甲, std::string(100000, '3')));
    ::close(甲);  // 最后一个连接结束，服务器就返回
    const 测试工具::结局 结局 = 服务器.等结束(5s);
    // Status 0 without a signal means that the server returned by itself; the next test expects
    // death by SIGINT instead.
    EXPECT_EQ(结局.状态, 0);
    EXPECT_EQ(结局.信号, std::nullopt);
  }
}

TEST(回声示例, 等着已有的连接时再来一个停止信号就立刻结束) {
  运行中的服务器 服务器(示例目录 + "回声服务器");
  ASSERT_GT(服务器.端口(), 0) << 服务器.首行();
  const int 甲 = 连到(服务器.端口());
  ASSERT_TRUE(往返(甲, "一"));
  服务器.发信号(SIGINT);
  ASSERT_TRUE(等到拒绝新连接(服务器.端口()));
  服务器.发信号(SIGINT);
  EXPECT_EQ(服务器.等结束(5s).信号, SIGINT);
  ::close(甲);
}

}  // namespace
