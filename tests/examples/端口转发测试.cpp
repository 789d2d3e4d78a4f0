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

#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"

namespace {

using namespace std::chrono_literals;
using namespace 测试工具;

const std::string 转发程序 = TOVRA_BUILD_DIR "/examples/端口转发";
const std::string 回声程序 = TOVRA_BUILD_DIR "/examples/回声服务器";

// 读到对端结束或出错，至多等 上限 没有动静。
std::string 读到关闭(int 套, std::chrono::milliseconds 上限 = 10s) {
  std::string 收;
  char 块[65536];
  for (pollfd 项{套, POLLIN, 0}; ::poll(&项, 1, static_cast<int>(上限.count())) > 0;) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 <= 0) break;
    收.append(块, static_cast<std::size_t>(数));
  }
  return 收;
}

// 测试里的目标：127.0.0.1 上听着的套接字。
struct 目标 {
  回环监听 听 = 监听回环(0, 128);
  ~目标() { ::close(听.套); }
  // 接一个连接，至多等五秒；没来就是 −1。
  int 接一个() const {
    pollfd 项{听.套, POLLIN, 0};
    return ::poll(&项, 1, 5000) == 1 ? ::accept(听.套, nullptr, nullptr) : -1;
  }
  // 另一个线程里接一个连接，读到它结束，收到的放进 收到；要答话时再答“收到 N 字节”，然后关掉。
  std::thread 收到关闭再答(std::string& 收到, bool 答话) const {
    return std::thread([this, &收到, 答话] {
      const int 套 = 接一个();
      收到 = 读到关闭(套);
      if (答话) 全送(套, "收到 " + std::to_string(收到.size()) + " 字节");
      ::close(套);
    });
  }
};

using 临时文件 = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// 等文件里有了 行数 行（至多 上限），给它的内容。
std::string 等行(std::FILE* 文件, int 行数, std::chrono::milliseconds 上限 = 5s) {
  const auto 截止 = std::chrono::steady_clock::now() + 上限;
  std::string 内容;
  while (std::chrono::steady_clock::now() < 截止) {
    内容 = 从头读尽(::fileno(文件));
    if (std::count(内容.begin(), 内容.end(), '\n') >= 行数) break;
    std::this_thread::sleep_for(10ms);
  }
  return 内容;
}

// 起一个端口转发（本地端口 0），转到 127.0.0.1:目标端口；读出它听的端口。
class 转发 {
 public:
  转发(int 目标端口, const std::string& 空闲毫秒)
      : 号_(启动子进程({转发程序, "0", "127.0.0.1", std::to_string(目标端口), 空闲毫秒},
                       {-1, ::fileno(出_.get()), ::fileno(错_.get())})) {
    首行_ = 等行(出_.get(), 1);
    const std::string 前缀 = "端口转发在 127.0.0.1:";
    if (首行_.starts_with(前缀)) 端口_ = std::stoi(首行_.substr(前缀.size()));
  }
  ~转发() {
    ::kill(号_, SIGKILL);
    ::waitpid(号_, nullptr, 0);
  }
  int 端口() const { return 端口_; }
  const std::string& 首行() const { return 首行_; }
  std::string 错误行(int 行数) const { return 等行(错_.get(), 行数); }

 private:
  临时文件 出_{std::tmpfile(), std::fclose}, 错_{std::tmpfile(), std::fclose};
  pid_t 号_;
  int 端口_ = 0;
  std::string 首行_;
};

TEST(端口转发, 半关传到目标另一个方向照常送完关时一行带两个方向的字节数) {
  目标 标;
  const 转发 转(标.听.端口, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  EXPECT_EQ(转.首行(), "端口转发在 127.0.0.1:" + std::to_string(转.端口()) + "，转到 127.0.0.1:" +
                           std::to_string(标.听.端口) + "\n");
  std::string 大块(200000, '\0');
  for (std::size_t 序 = 0; 序 < 大块.size(); ++序) 大块[序] = static_cast<char>(序 * 131 % 251);
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  // 目标读到流的结束才答话：半关没传过来，它就一直等着。
  std::string 目标收到;
  std::thread 目标线程 = 标.收到关闭再答(目标收到, true);
  全送(套, 大块);
  ::shutdown(套, SHUT_WR);
  const std::string 答话 = "收到 200000 字节";
  EXPECT_EQ(读到关闭(套), 答话);
  ::close(套);
  目标线程.join();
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

TEST(端口转发, 一头复位就关两头不等空闲时间) {
  目标 标;
  const 转发 转(标.听.端口, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  int 目标套 = -1;
  std::thread 目标线程([&] { 目标套 = 标.接一个(); });
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  目标线程.join();
  ASSERT_GE(目标套, 0);
  linger 立即{1, 0};  // 以复位结束连接
  ::setsockopt(套, SOL_SOCKET, SO_LINGER, &立即, sizeof 立即);
  ::close(套);
  // 目标到客户的方向正等着目标说话：关两头撤销了它的等待，目标这头随即读到关闭。
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(读到关闭(目标套, 5s), "");
  EXPECT_LT(std::chrono::steady_clock::now() - 起, 3s);
  ::close(目标套);
  EXPECT_TRUE(转.错误行(1).starts_with("连接 1 关闭（读取失败：")) << 转.错误行(1);
}

TEST(端口转发, 连不上目标时关掉客户端并写一行) {
  const int 没人听 = 空闲端口();
  const 转发 转(没人听, "60000");
  ASSERT_GT(转.端口(), 0) << 转.首行();
  const int 套 = 连到(转.端口());
  ASSERT_GE(套, 0);
  EXPECT_EQ(读到关闭(套), "");
  ::close(套);
  EXPECT_EQ(转.错误行(1),
            "连接 1 关闭（连不上目标：" + std::string(std::strerror(ECONNREFUSED)) + "）：送去 0 字节，送回 0 字节\n");
}

TEST(端口转发, 一百个连接同时经它往返) {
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
      EXPECT_EQ(读到关闭(连接们[号]), 消息) << 号;
      ::close(连接们[号]);
    }
    const std::string 各行 = 转.错误行(100);
    EXPECT_EQ(std::count(各行.begin(), 各行.end(), '\n'), 100) << 各行;
  }
  ::kill(回声, SIGKILL);
  ::waitpid(回声, nullptr, 0);
}

TEST(端口转发, 本地端口被占时一行说明并以状态一结束) {
  const 目标 占着;
  const 运行结果 果 = 运行到底({转发程序, std::to_string(占着.听.端口), "127.0.0.1", "9"});
  EXPECT_EQ(果.状态, 1);
  EXPECT_EQ(果.错误, "端口转发：监听失败：" + std::string(std::strerror(EADDRINUSE)) + "\n");
  EXPECT_EQ(果.输出, "");
}

}  // namespace
