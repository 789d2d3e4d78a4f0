// 回声服务器示例的闲置上限：三十秒不说话的连接被关掉，一直在说话的连接不受影响。等满真实的三十秒。
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"

namespace {

using namespace std::chrono_literals;
using 时钟 = std::chrono::steady_clock;

// 等 套 上有动静（数据或对端关闭），最多 毫秒；答收到的字节数，0 为对端关了，−1 为到时还没动静。
int 等一次(int 套, int 毫秒, std::string* 收 = nullptr) {
  pollfd 项{套, POLLIN, 0};
  // A timeout and a failed poll both give -1.
  if (::poll(&项, 1, 毫秒) <= 0) return -1;
  char 块[256];
  const ssize_t 数 = ::read(套, 块, sizeof 块);  // 也用在管道上
  if (数 > 0 && 收) 收->append(块, static_cast<std::size_t>(数));
  // A read error, such as a reset connection, counts as closed and gives 0 like a normal end.
  return 数 < 0 ? 0 : static_cast<int>(数);
}

TEST(回声服务器闲置, 三十秒不说话的连接被关掉而说话的连接照旧) {
  int 管[2];
  ASSERT_EQ(::pipe(管), 0);
  const pid_t 号 = 测试工具::启动子进程({TOVRA_BUILD_DIR "/examples/回声服务器", "0"}, {-1, 管[1], -1});
  ::close(管[1]);
  ASSERT_GT(号, 0);
  // The destructor also runs when an assertion leaves the test early. It kills before waiting,
  // since the server would not end by itself.
  struct 停掉 {
    pid_t 号;
    int 管;
    ~停掉() {
      ::kill(号, SIGKILL);
      (void)测试工具::等结束(号);
      ::close(管);
    }
  } 停{号, 管[0]};
  std::string 首行;
  // The line may arrive in pieces; the loop stops at the newline, at end of stream or after five
  // silent seconds.
  while (首行.find('\n') == std::string::npos && 等一次(管[0], 5000, &首行) > 0) {
  }
  const std::string 前缀 = "回声服务器在 127.0.0.1:";
  ASSERT_TRUE(首行.starts_with(前缀)) << 首行;
  const int 端口 = std::stoi(首行.substr(前缀.size()));
  const int 闲的 = 测试工具::连到(端口);
  const int 说话的 = 测试工具::连到(端口);
  ASSERT_GE(闲的, 0);
  ASSERT_GE(说话的, 0);
  const auto 起 = 时钟::now();
  // 说话的每五秒送一句并收回声；闲的一声不吭，直到服务器关掉它。
  bool 闲的关了 = false;
  while (时钟::now() - 起 < 40s && !闲的关了) {
    ASSERT_EQ(::send(说话的, "在", 3, MSG_NOSIGNAL), 3);
    std::string 回声;
    while (回声.size() < 3 && 等一次(说话的, 5000, &回声) > 0) {
    }
    ASSERT_EQ(回声, "在") << "说话的连接在 " << (时钟::now() - 起) / 1s << " 秒时没收到回声";
    // This wait also sets the pace: while the idle connection stays open it takes five seconds,
    // and then the talking one sends again.
    闲的关了 = 等一次(闲的, 5000) == 0;
  }
  const auto 用时 = 时钟::now() - 起;
  EXPECT_TRUE(闲的关了);
  // The idle connection was opened slightly before 起, so the measured time can fall a little short
  // of thirty seconds.
  EXPECT_GE(用时, 29s);
  EXPECT_LE(用时, 40s);
  // 关掉闲的之后，说话的照样得到回声。
  ASSERT_EQ(::send(说话的, "还在", 6, MSG_NOSIGNAL), 6);
  std::string 回声;
  while (回声.size() < 6 && 等一次(说话的, 5000, &回声) > 0) {
  }
  EXPECT_EQ(回声, "还在");
  ::close(闲的);
  ::close(说话的);
}

}  // namespace
