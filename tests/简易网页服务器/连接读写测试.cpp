// 读请求头与写完整在一对本机流套接字上：被测的一端同服务器接受的连接一样不阻塞，
// 等待时限和整头期限用几十到几百毫秒，超时与放弃不必真等五秒、六十秒。
#include "简易网页服务器/连接读写.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace 简易网页服务器::入口;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// 相连的一对：服 交给被测的函数，客 是对端。
struct 一对套接字 {
  int 服 = -1, 客 = -1;
  一对套接字() {
    int 端[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, 端) != 0) return;
    服 = 端[0];
    客 = 端[1];
    ::fcntl(服, F_SETFL, ::fcntl(服, F_GETFL) | O_NONBLOCK);
  }
  ~一对套接字() {
    ::close(服);
    关客();
  }
  一对套接字(const 一对套接字&) = delete;
  一对套接字& operator=(const 一对套接字&) = delete;
  void 关客() {
    if (客 >= 0) ::close(客);
    客 = -1;
  }
  // 不等待地整个送进对端；放不下就算测试自己的错。
  bool 送(std::string_view 字节) const {
    return ::send(客, 字节.data(), 字节.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(字节.size());
  }
};

// 另一个线程在客户端一段一段地送，每段前先停 间隔；送完且 送完就关 时关掉客户端。
// 析构时叫它停下并等它结束，所以要声明在那对套接字之后。
class 陆续送 {
 public:
  陆续送(一对套接字& 对, std::vector<std::string> 各段, std::chrono::milliseconds 间隔, bool 送完就关)
      : 线程_([this, &对, 各段 = std::move(各段), 间隔, 送完就关] {
          for (const auto& 段 : 各段) {
            std::this_thread::sleep_for(间隔);
            if (停_ || !对.送(段)) return;
          }
          if (送完就关) 对.关客();
        }) {}
  ~陆续送() {
    停_ = true;
    线程_.join();
  }

 private:
  std::atomic<bool> 停_{false};
  std::thread 线程_;
};

struct 读头结果 {
  整数 状态;
  std::string 文字;
  时钟::duration 用时;
};

读头结果 读头(int 连接, 时钟::time_point 期限, 整数 每次等待毫秒) {
  const auto 起 = 时钟::now();
  auto [状态, 文字] = 读取请求头(连接, 期限, 每次等待毫秒);
  return {状态, std::string(文字.视图()), 时钟::now() - 起};
}

const std::string 请求行 = "GET /a.txt HTTP/1.1\r\n";

}  // namespace

// ——— 读请求头 ———

TEST(读取请求头, 已到的字节先读而期限只在要等时才看) {
  // 期限早已过去：头已经整个在那儿的照样读完，别的结局也不必等待
  const std::string 前缀 = "GET / HTTP/1.1\r\nX: ";
  const std::string 满 = 前缀 + std::string(65536 - 前缀.size(), 'a');
  struct {
    std::string 名, 送出;
    bool 关写端;
    整数 状态;
    std::string 文字;
  } 用例[] = {
      {"空行后的字节也在头里", 请求行 + "\r\nBODY", false, 0, 请求行 + "\r\nBODY"},
      {"读多次才齐", 请求行 + "X: " + std::string(10000, 'x') + "\r\n\r\n", false, 0,
       请求行 + "X: " + std::string(10000, 'x') + "\r\n\r\n"},
      {"刚到上限还再读一次", 满 + "\r\n\r\n", false, 0, 满 + "\r\n\r\n"},
      {"超过上限没有标记", 满 + "a", false, 413, "请求头过大"},
      {"只用换行的头永远不完整", std::string(70000, '\n'), false, 413, "请求头过大"},
      {"头没齐就关了", 请求行, true, 400, "连接提前关闭"},
      {"什么也没送就关了", "", true, 400, "连接提前关闭"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    一对套接字 对;
    ASSERT_TRUE(对.送(例.送出));
    if (例.关写端) ::shutdown(对.客, SHUT_WR);
    const 读头结果 结果 = 读头(对.服, 时钟::now() - 1s, 50);
    EXPECT_EQ(结果.状态, 例.状态);
    // 文字可达六万多字节，不相等时只印开头
    EXPECT_TRUE(结果.文字 == 例.文字) << 结果.文字.size() << " 字节：" << 结果.文字.substr(0, 60);
  }
}

TEST(读取请求头, 一次等待超过时限答四零八) {
  for (const std::string& 送出 : {请求行, "GET / HTTP/1.1\n\n"s, ""s}) {
    SCOPED_TRACE(testing::PrintToString(送出));
    一对套接字 对;
    ASSERT_TRUE(对.送(送出));
    const 读头结果 结果 = 读头(对.服, 时钟::now() + 10s, 50);
    EXPECT_EQ(结果.状态, 408);
    EXPECT_EQ(结果.文字, "读取请求超时");
    EXPECT_GE(结果.用时, 45ms);
    EXPECT_LT(结果.用时, 3s);  // 远没到整头期限
  }
}

TEST(读取请求头, 每次都不必等满时限的慢客户到整头期限答四零八) {
  // 每 20 毫秒一个字节，用服务器的每次等待时限（五秒）也从不超时；期限在 300 毫秒后
  一对套接字 对;
  ASSERT_TRUE(对.送(请求行 + "X: "));
  const 陆续送 送者(对, std::vector<std::string>(200, "a"), 20ms, false);
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 300ms, 等待毫秒);
  EXPECT_EQ(结果.状态, 408);
  EXPECT_EQ(结果.文字, "读取请求超时");
  EXPECT_GE(结果.用时, 290ms);
  EXPECT_LT(结果.用时, 2s);  // 没有整头期限的话，要等四秒后送者停下再等五秒
}

TEST(读取请求头, 期限比一次等待的时限先到时只等到期限) {
  一对套接字 对;
  ASSERT_TRUE(对.送(请求行));
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 100ms, 等待毫秒);
  EXPECT_EQ(结果.状态, 408);
  EXPECT_EQ(结果.文字, "读取请求超时");
  EXPECT_GE(结果.用时, 90ms);
  EXPECT_LT(结果.用时, 3s);  // 不等满五秒
}

TEST(读取请求头, 期限前到齐的头照常读完) {
  // 三段隔 100 毫秒送到，结尾标记跨了最后两段；期限在 500 毫秒后
  一对套接字 对;
  const 陆续送 送者(对, {请求行, "X: y\r\n\r", "\n"}, 100ms, false);
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 500ms, 等待毫秒);
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.文字, 请求行 + "X: y\r\n\r\n");
  EXPECT_GE(结果.用时, 250ms);
  EXPECT_LT(结果.用时, 500ms);
}

TEST(读取请求头, 等着时对端关掉答四零零) {
  一对套接字 对;
  const 陆续送 送者(对, {请求行}, 30ms, true);
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 10s, 等待毫秒);
  EXPECT_EQ(结果.状态, 400);
  EXPECT_EQ(结果.文字, "连接提前关闭");
  EXPECT_LT(结果.用时, 3s);
}

TEST(读取请求头, 读取失败答四零零并带系统的说明) {
  const 读头结果 结果 = 读头(-1, 时钟::now() + 10s, 50);
  EXPECT_EQ(结果.状态, 400);
  EXPECT_EQ(结果.文字, "读取请求失败："s + std::strerror(EBADF));
}

// ——— 写完整 ———

namespace {

// 不等待地读走对端已经收到的全部字节。
std::string 读走已到(int 套) {
  std::string 收;
  char 块[65536];
  for (ssize_t 数; (数 = ::recv(套, 块, sizeof 块, MSG_DONTWAIT)) > 0;)
    收.append(块, static_cast<std::size_t>(数));
  return 收;
}

}  // namespace

TEST(写完整, 对端不读时一次停顿等过时限就悄悄放弃) {
  const std::string 大(16 * 1024 * 1024, 'z');
  struct {
    std::string 名;
    void (*写)(int, const std::string&, 整数);
  } 用例[] = {
      {"字符串", [](int 连接, const std::string& 内容, 整数 毫秒) {
         写完整(连接, 字符串::复制(内容), 毫秒);
       }},
      {"字节串", [](int 连接, const std::string& 内容, 整数 毫秒) {
         写完整字节串(连接, 字节串(字符串::复制(内容)), 毫秒);
       }},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    一对套接字 对;
    const auto 起 = 时钟::now();
    例.写(对.服, 大, 50);
    const auto 用时 = 时钟::now() - 起;
    EXPECT_GE(用时, 45ms);
    EXPECT_LT(用时, 3s);
    const std::string 收 = 读走已到(对.客);
    EXPECT_GT(收.size(), 0u);
    EXPECT_LT(收.size(), 大.size());  // 放弃了：没送完
    EXPECT_EQ(收, 大.substr(0, 收.size()));
  }
}

TEST(写完整, 对端慢慢读时每次停顿重新计时而全部送到) {
  // 对端每 10 毫秒读 64 KiB：每次停顿都远短于 250 毫秒的时限，整个写完却要六百多毫秒。
  // 时限留得宽，机器忙、读者被耽搁一阵也不至于让写放弃。
  std::string 内容(4 * 1024 * 1024, '\0');
  for (std::size_t 序 = 0; 序 < 内容.size(); ++序) 内容[序] = static_cast<char>(序 * 131 % 251);
  一对套接字 对;
  std::string 收;
  std::thread 读者([&] {
    char 块[65536];
    while (收.size() < 内容.size()) {
      std::this_thread::sleep_for(10ms);
      const ssize_t 数 = ::recv(对.客, 块, sizeof 块, 0);
      if (数 <= 0) return;
      收.append(块, static_cast<std::size_t>(数));
    }
  });
  const auto 起 = 时钟::now();
  写完整字节串(对.服, 字节串(字符串::复制(内容)), 250);
  const auto 用时 = 时钟::now() - 起;
  ::shutdown(对.服, SHUT_WR);  // 写若放弃了，读者读到结尾就回来，测试失败而不是挂住
  读者.join();
  EXPECT_EQ(收.size(), 内容.size());
  EXPECT_TRUE(收 == 内容);
  EXPECT_GE(用时, 500ms);
}

TEST(写完整, 对端已经关掉时立即停下且不收信号) {
  一对套接字 对;
  对.关客();
  const auto 起 = 时钟::now();
  写完整字节串(对.服, 字节串(字符串::复制(std::string(1 << 20, 'q'))), 等待毫秒);
  写完整(对.服, 字符串("还在"), 等待毫秒);
  EXPECT_LT(时钟::now() - 起, 1s);
}
