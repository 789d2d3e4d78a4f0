// 端口转发示例：在真的回环套接字上，客户端经它连到测试里的目标。
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/端口转发测试工具.hpp"
#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/工具/进程状态.hpp"

namespace {

using namespace std::chrono_literals;
using namespace 测试工具;
using namespace 端口转发测试;

// Puts the forwarder, as a separate process, between a loopback client and a target, then checks
// what the ends see and what the forwarder writes to standard error. Helper threads fill variables
// such as 目标收到 by reference, so the tests read those only after the join. The idle time handed to
// 转发 steers the ending: 60000 ms keeps it out of the way, 300 ms brings it within reach of the
// test.
TEST(端口转发, 半关传到目标另一个方向照常送完关时一行带两个方向的字节数) {
  目标 标;
  const 转发 转(标.听.端口, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  EXPECT_EQ(转.首行(), "端口转发在 127.0.0.1:" + std::to_string(转.端口()) + "，转到 127.0.0.1:" +
                           std::to_string(标.听.端口) + "\n");
  std::string 大块(200000, '\0');
  // The pattern runs 0, 131, 11, … and repeats after 251 bytes. That period does not divide the
  // usual power-of-two block sizes, so a lost, doubled or swapped block changes the content.
  for (std::size_t 序 = 0; 序 < 大块.size(); ++序) 大块[序] = static_cast<char>(序 * 131 % 251);
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  // 目标读到流的结束才答话：半关没传过来，它就一直等着。
  std::string 目标收到;
  std::thread 目标线程 = 标.收到关闭再答(目标收到, true);
  全送(套, 大块);
  ::shutdown(套, SHUT_WR);
  // In UTF-8 this is 20 bytes, 6 + 1 + 6 + 1 + 6, and the closing line must count those bytes, not
  // characters.
  const std::string 答话 = "收到 200000 字节";
  EXPECT_EQ(读到关闭(套), 答话);
  ::close(套);
  目标线程.join();
  // Compared inside EXPECT_TRUE so that a failure prints the size and not 200000 raw bytes.
  EXPECT_TRUE(目标收到 == 大块) << 目标收到.size();
  EXPECT_EQ(转.错误行(1), "连接 1 关闭（两头都结束了）：送去 200000 字节，送回 " +
                            std::to_string(答话.size()) + " 字节\n");
}

TEST(端口转发, 一个方向有字节走动就不算闲停下满空闲时间才关) {
  目标 标;
  const 转发 转(标.听.端口, "300");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  // 目标只收不说话：目标到客户的方向一直闲着，但客户每 100 毫秒送一个字节，连接不该关。
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  std::string 目标收到;
  std::thread 目标线程 = 标.收到关闭再答(目标收到, false);
  int 送出 = 0;
  // Eight pauses of 100 ms add up to at least 800 ms, well past the 300 ms idle time, so the loop
  // completes only if traffic in one direction keeps the whole connection alive.
  while (送出 < 8) {
    std::this_thread::sleep_for(100ms);
    if (::send(套, "x", 1, MSG_NOSIGNAL) != 1) break;
    ++送出;
  }
  EXPECT_EQ(送出, 8) << "连接在还有字节走动时就关了";
  const auto 停下 = std::chrono::steady_clock::now();
  EXPECT_EQ(读到关闭(套), "");
  const auto 过了 = std::chrono::steady_clock::now() - 停下;
  EXPECT_GE(过了, 250ms);  // 至少等满空闲时间（留一点时钟的余地）
  EXPECT_LT(过了, 3s);
  ::close(套);
  目标线程.join();
  EXPECT_EQ(目标收到, "xxxxxxxx");
  EXPECT_EQ(转.错误行(1), "连接 1 关闭（空闲 300 毫秒）：送去 8 字节，送回 0 字节\n");
}

TEST(端口转发, 一头复位就以复位关另一头不等空闲时间) {
  目标 标;
  const 转发 转(标.听.端口, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  int 目标套 = -1;
  std::thread 目标线程([&] { 目标套 = 标.接一个(); });
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  // The join makes sure the forwarder has already reached the target, so there is a far end to
  // which the reset can be passed. It also has to come before 目标套 is read here.
  目标线程.join();
  ASSERT_GE(目标套, 0);
  linger 立即{1, 0};  // 以复位结束连接
  ::setsockopt(套, SOL_SOCKET, SO_LINGER, &立即, sizeof 立即);
  ::close(套);
  // 异常的结束传到目标也是复位，不是一个像是完整了的结束；目标到客户的方向挂着的等待随之撤下。
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(读到结束(目标套, 5s).结局, "复位");
  // Far below the idle time of 60 seconds, so the idle timer cannot be what ended the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - 起, 3s);
  ::close(目标套);
  EXPECT_TRUE(转.错误行(1).starts_with("连接 1 关闭（读取失败：")) << 转.错误行(1);
}

TEST(端口转发, 空闲满了还有数据没送过去就以复位关两头) {
  // 目标一直送，客户一字不读：送不过去的字节停满空闲时间，是截断，两头都读到复位。
  目标 标;
  const 转发 转(标.听.端口, "300");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  std::string 目标的结局 = "送完了";
  std::thread 目标线程([&] {
    const int 套 = 标.接一个();
    const std::string 块(1 << 20, 'z');
    // Up to 64 MiB are offered, meant to be more than the socket buffers take while the client
    // reads nothing; send then blocks until the connection is reset.
    for (int 次 = 0; 次 < 64; ++次) {
      if (::send(套, 块.data(), 块.size(), MSG_NOSIGNAL) < 0) {
        // Which of the two codes shows up depends on whether the reset is being reported now or
        // was reported before, so both count as a reset.
        目标的结局 = errno == ECONNRESET || errno == EPIPE ? "复位" : std::strerror(errno);
        break;
      }
    }
    ::close(套);
  });
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  // Wait for the closing line before the client reads anything: reading earlier would make room,
  // let bytes move again and put off the timeout.
  const std::string 行 = 转.错误行(1);
  EXPECT_TRUE(行.starts_with("连接 1 关闭（写不出去 300 毫秒）：送去 0 字节，送回 ")) << 行;
  EXPECT_EQ(读到结束(套, 5s).结局, "复位");
  ::close(套);
  目标线程.join();
  EXPECT_EQ(目标的结局, "复位");
}

TEST(端口转发, 连不上目标时读掉客户送来的再以结束关它) {
  // 直接关的话，客户已经送来而没读的字节让系统发复位：客户看到的是出错，不是“连不上”的那个结束。
  struct {
    const char* 名;
    bool 目标挂着;  // 监听队列满了的目标：连接一直连不上，到空闲时间；否则端口上没人听，立即被拒
  } 用例[] = {{"被拒", false}, {"超时", true}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    const 回环监听 挂着的 = 监听回环(0, 0);
    std::vector<int> 占着;
    // With a backlog of 0 and nobody accepting, three connections fill the queue, so the
    // forwarder's own attempt stays pending. The sockets are non-blocking because their connects
    // may not complete either, and they are kept in 占着 so that the queue stays full.
    for (int 个 = 0; 例.目标挂着 && 个 < 3; ++个) {
      const int 占 = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in 址{};
      址.sin_family = AF_INET;
      址.sin_port = htons(static_cast<std::uint16_t>(挂着的.端口));
      址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      (void)::connect(占, reinterpret_cast<sockaddr*>(&址), sizeof 址);
      占着.push_back(占);
    }
    const int 目标端口 = 挂着的.端口;
    // Closing the listener leaves a port number on which nobody listens, which gives the immediate
    // refusal.
    if (!例.目标挂着) ::close(挂着的.套);
    const 转发 转(目标端口, "300");
    ASSERT_GT(转.端口(), 0) << 转.首行();
    const int 套 = 连到(转.端口());
    ASSERT_GE(套, 0);
    全送(套, "你好，先送来的");
    const 读完 读 = 读到结束(套);
    EXPECT_EQ(读.结局, "结束");
    EXPECT_EQ(读.收, "");
    ::close(套);
    const std::string 原因 = 例.目标挂着 ? "超过 300 毫秒" : std::string(std::strerror(ECONNREFUSED));
    EXPECT_EQ(转.错误行(1), "连接 1 关闭（连不上目标：" + 原因 + "）：送去 0 字节，送回 0 字节\n");
    for (int 占 : 占着) ::close(占);
    // The refused case closed this descriptor before the forwarder was started; closing it again
    // could hit a descriptor that has since been given the same number.
    if (例.目标挂着) ::close(挂着的.套);
  }
}

TEST(端口转发, 读得慢的一头不让转发的内存涨) {
  // 每个方向至多压着一块：客户不读，目标送的六十四兆停在系统的窗口里，转发自己的常驻内存不涨。
  目标 标;
  const 转发 转(标.听.端口, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  constexpr std::size_t 总数 = 64u << 20;
  std::thread 目标线程 = 标.接一个送完(总数, 'm', false);
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  // Gives the forwarder time to connect and fill its buffers, so that this first use of memory is
  // not counted as growth.
  std::this_thread::sleep_for(200ms);
  const auto 之前 = 状态千字节("VmRSS", 转.进程号());
  std::this_thread::sleep_for(800ms);  // 目标一直在送，客户一字不读
  const auto 之后 = 状态千字节("VmRSS", 转.进程号());
  // The 4 MiB of slack cover ordinary variation but are small against the 64 MiB on offer, so a
  // forwarder that stored what the client does not read would go over.
  EXPECT_LT(之后, 之前 + 4 * 1024) << "之前 " << 之前 << " KiB，之后 " << 之后 << " KiB";
  const 读完 读 = 读到结束(套);
  EXPECT_EQ(读.结局, "结束");
  EXPECT_EQ(读.收.size(), 总数);
  ::close(套);
  目标线程.join();
}

TEST(端口转发, 一百个连接同时经它往返) {
  // The port was released again before the echo server starts, and the server needs time to listen
  // on it, hence the connection attempts below.
  const int 回声端口 = 空闲端口();
  const pid_t 回声 = 启动子进程({回声程序, std::to_string(回声端口)});
  for (int 次 = 0; 次 < 500; ++次) {  // 等它听上，至多五秒
    const int 探 = 连到(回声端口);
    if (探 >= 0) {
      ::close(探);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  {
    // The enclosing braces end the forwarder before the echo server is killed.
    const 转发 转(回声端口, "60000");
    ASSERT_GT(转.端口(), 0) << 转.首行();
    // 先全送，再逐个收：一次只转发一个连接的话，后面的连接等不到回声。
    std::vector<int> 连接们;
    for (int 号 = 0; 号 < 100; ++号) {
      const int 套 = 连到(转.端口());
      ASSERT_GE(套, 0) << 号;
      全送(套, "连接 " + std::to_string(号) + "|");
      连接们.push_back(套);
    }
    for (int 号 = 0; 号 < 100; ++号) {
      const std::string 消息 = "连接 " + std::to_string(号) + "|";
      ::shutdown(连接们[号], SHUT_WR);
      // Everything up to the end of the stream is compared, so a connection must carry its own
      // text and nothing from its neighbours.
      EXPECT_EQ(读到关闭(连接们[号]), 消息) << 号;
      ::close(连接们[号]);
    }
    const std::string 各行 = 转.错误行(100);
    // Only the number of lines is checked, because the order in which the connections close is not
    // fixed.
    EXPECT_EQ(std::count(各行.begin(), 各行.end(), '\n'), 100) << 各行;
  }
  ::kill(回声, SIGKILL);
  ::waitpid(回声, nullptr, 0);
}

TEST(端口转发, 本地端口被占时一行说明并以状态一结束) {
  const 目标 占着;
  // 占着 holds the port for the whole test. Port 9 only fills the target argument: the run has to
  // end at the listening step.
  const 运行结果 果 = 运行到底({转发程序, std::to_string(占着.听.端口), "127.0.0.1", "9"});
  EXPECT_EQ(果.状态, 1);
  EXPECT_EQ(果.错误, "端口转发：监听失败：" + std::string(std::strerror(EADDRINUSE)) + "\n");
  EXPECT_EQ(果.输出, "");
}

}  // namespace
