// 端口转发示例里要等满真实时间的：慢而不停的读者。
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/examples/端口转发测试工具.hpp"

namespace {

using namespace std::chrono_literals;
using namespace 测试工具;
using namespace 端口转发测试;

// Sends 8 MiB through the forwarder to a client that reads in 200 ms steps for four seconds and
// then drains the rest. It checks that the whole amount arrives, that the stream ends normally and
// that the closing line carries the exact counts.
TEST(端口转发, 慢而不停的读者不被掐断) {
  // 空闲一秒；客户每 200 毫秒读 64 KiB（约 320 KiB/s），目标要送八兆：写不完的那几秒里字节一直在走，
  // 连接不该以“写不出去”关掉。发送缓冲替慢的一头攒上几兆时，转发的一方要等它空出一半才醒，
  // 几秒看不到字节走动。
  目标 标;
  const 转发 转(标.听.端口, "1000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  constexpr std::size_t 总数 = 8u << 20;
  std::thread 目标线程 = 标.接一个送完(总数, 's', true);
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  std::size_t 收到 = 0;
  const auto 起 = std::chrono::steady_clock::now();
  char 块[65536];
  // Four seconds in steps of 200 ms allow at most 20 reads of 64 KiB, 1.25 MiB out of 8, so data
  // is still waiting when the loop ends, several one-second idle periods later.
  while (std::chrono::steady_clock::now() - 起 < 4s) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    ASSERT_GT(数, 0) << "收到 " << 收到 << " 字节时连接就结束了：" << 转.错误行(1);
    收到 += static_cast<std::size_t>(数);
    std::this_thread::sleep_for(200ms);
  }
  ::shutdown(套, SHUT_WR);
  const 读完 剩下 = 读到结束(套);
  EXPECT_EQ(剩下.结局, "结束");
  EXPECT_EQ(收到 + 剩下.收.size(), 总数);
  ::close(套);
  目标线程.join();
  EXPECT_EQ(转.错误行(1), "连接 1 关闭（两头都结束了）：送去 0 字节，送回 " + std::to_string(总数) + " 字节\n");
}

}  // namespace
