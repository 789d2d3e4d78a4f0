// 读请求头、写完整与从文件送在一对本机流套接字上：被测的一端同服务器接受的连接一样不阻塞，
// 等待时限和整头期限用几十到几百毫秒，超时与放弃不必真等五秒、六十秒。两个服务器的写法（简易网页服务器
// 等着读写，并发网页服务器的协程挂起来等）对同一张表各跑一遍：同样的规矩，同样的结局。
#include "简易网页服务器/连接读写.hpp"
#include "并发网页服务器/连接读写.hpp"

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

#include "tests/工具/回环.hpp"
#include "tests/工具/读尽.hpp"
#include "tests/终端测试工具.hpp"

using namespace 简易网页服务器::入口;
using namespace std::chrono_literals;
namespace 并发 = 并发网页服务器::入口;
namespace 异步 = 标准库::控制::异步;
using namespace std::string_literals;

namespace {

// 相连的一对：服 交给被测的函数，客 是对端。
struct 一对套接字 {
  int 服 = -1, 客 = -1;
  一对套接字() {
    int 端[2];
    // On failure both ends stay -1, and the first send or read of the test reports it. On success
    // only 服 is made non-blocking, while 客 stays blocking for the reader threads.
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
    // Resetting to -1 makes a second call harmless. The destructor calls this again after tests
    // that have already closed the client end.
    客 = -1;
  }
  // 不等待地整个送进对端；放不下就算测试自己的错。
  bool 送(std::string_view 字节) const {
    // A partial send counts as failure too. MSG_NOSIGNAL turns a closed peer into an error return
    // instead of a SIGPIPE that would end the test process.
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
            // The stop flag is checked after each pause, so the destructor's join waits for little
            // more than one interval even when many pieces are left.
            if (停_ || !对.送(段)) return;
          }
          if (送完就关) 对.关客();
        }) {}
  ~陆续送() {
    停_ = true;
    线程_.join();
  }

 private:
  // This must stay declared before the thread. Members are initialised in declaration order, and
  // the thread reads the flag as soon as it runs.
  std::atomic<bool> 停_{false};
  std::thread 线程_;
};

struct 读头结果 {
  整数 状态;
  std::string 文字;
  时钟::duration 用时;
};

// 协程的写法：连接 接管的是描述符的副本，测试的那一端照旧归 一对套接字 关。
异步::协程<std::pair<整数, 字符串>> 协程读头(int 套, 时钟::time_point 期限, 整数 毫秒) {
  const 并发::连接 连(::dup(套));
  co_return co_await 并发::读取请求头(连, 期限, std::chrono::milliseconds(毫秒));
}
// The answer is passed by pointer, so the caller must keep it alive until the coroutine has
// finished. The table entries do so by running the coroutine to its end while the answer is a
// local variable.
异步::协程<void> 协程送出(int 套, const 简易网页服务器::答复::答复* 答, 整数 毫秒) {
  const 并发::连接 连(::dup(套));
  co_await 并发::送出(连, *答, std::chrono::milliseconds(毫秒));
}

// 一种写法：读请求头，写完一段字节，从打开着的文件送 长度 个字节。
struct 读写法 {
  std::string 名;
  std::pair<整数, 字符串> (*读头)(int 连接, 时钟::time_point 期限, 整数 每次等待毫秒);
  void (*写字节)(int 连接, const 字节串& 内容, 整数 每次等待毫秒);
  void (*写文件)(int 连接, int 文件, 整数 长度, 整数 每次等待毫秒);
};

// Both implementations are brought to the same plain function signatures. The lambdas capture
// nothing, which is what allows them to be stored as function pointers.
const 读写法 两种写法[] = {
    {"simple",
     [](int 连接, 时钟::time_point 期限, 整数 毫秒) { return 读取请求头(连接, 期限, 毫秒); },
     [](int 连接, const 字节串& 内容, 整数 毫秒) { 写完整字节串(连接, 内容, 毫秒); },
     [](int 连接, int 文件, 整数 长度, 整数 毫秒) { 写完文件(连接, 文件, 长度, 毫秒); }},
    {"concurrent",
     [](int 连接, 时钟::time_point 期限, 整数 毫秒) { return 异步::运行协程(协程读头(连接, 期限, 毫秒)); },
     [](int 连接, const 字节串& 内容, 整数 毫秒) {
       // The whole content goes into the first field, with no file and length 0, so this entry
       // tests the in-memory part of sending by itself.
       const 简易网页服务器::答复::答复 答{内容, {}, 0};
       异步::运行协程(协程送出(连接, &答, 毫秒));
     },
     [](int 连接, int 文件, 整数 长度, 整数 毫秒) {
       // The answer gets a duplicate descriptor, and the original is left for 临时文件 to close.
       const 简易网页服务器::答复::答复 答{字节串(), 简易网页服务器::答复::打开的文件(::dup(文件)), 长度};
       异步::运行协程(协程送出(连接, &答, 毫秒));
     }},
};

// GoogleTest finds this function by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const 读写法& 法, std::ostream* 出) { *出 << 法.名; }

class 连接读写 : public testing::TestWithParam<读写法> {
 protected:
  读头结果 读头(int 连接, 时钟::time_point 期限, 整数 每次等待毫秒) const {
    const auto 起 = 时钟::now();
    auto [状态, 文字] = GetParam().读头(连接, 期限, 每次等待毫秒);
    return {状态, std::string(文字.视图()), 时钟::now() - 起};
  }
  void 写字节(int 连接, const std::string& 内容, 整数 每次等待毫秒) const {
    GetParam().写字节(连接, 字节串(字符串::复制(内容)), 每次等待毫秒);
  }
};

const std::string 请求行 = "GET /a.txt HTTP/1.1\r\n";

}  // namespace

// ——— 读请求头 ———

TEST_P(连接读写, 已到的字节先读而期限只在要等时才看) {
  // 期限早已过去：头已经整个在那儿的照样读完，别的结局也不必等待
  const std::string 前缀 = "GET / HTTP/1.1\r\nX: ";
  // The prefix is 19 bytes long, so 65517 filler bytes give exactly 65536, the largest header that
  // is still read further without an end marker.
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
    // The deadline lies one second in the past. A reader that checked it before reading would
    // answer 408 in every row, although the data or the close is already there.
    const 读头结果 结果 = 读头(对.服, 时钟::now() - 1s, 50);
    EXPECT_EQ(结果.状态, 例.状态);
    // 文字可达六万多字节，不相等时只印开头
    EXPECT_TRUE(结果.文字 == 例.文字) << 结果.文字.size() << " 字节：" << 结果.文字.substr(0, 60);
  }
}

TEST_P(连接读写, 一次等待超过时限答四零八) {
  // The three inputs are an unfinished header, one that ends in bare LFs and so has no end marker,
  // and nothing at all. None of them may count as complete.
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

TEST_P(连接读写, 每次都不必等满时限的慢客户到整头期限答四零八) {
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

TEST_P(连接读写, 期限比一次等待的时限先到时只等到期限) {
  一对套接字 对;
  ASSERT_TRUE(对.送(请求行));
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 100ms, 等待毫秒);
  EXPECT_EQ(结果.状态, 408);
  EXPECT_EQ(结果.文字, "读取请求超时");
  EXPECT_GE(结果.用时, 90ms);
  EXPECT_LT(结果.用时, 3s);  // 不等满五秒
}

TEST_P(连接读写, 期限前到齐的头照常读完) {
  // 三段隔 100 毫秒送到，结尾标记跨了最后两段；期限在 500 毫秒后
  一对套接字 对;
  const 陆续送 送者(对, {请求行, "X: y\r\n\r", "\n"}, 100ms, false);
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 500ms, 等待毫秒);
  EXPECT_EQ(结果.状态, 0);
  EXPECT_EQ(结果.文字, 请求行 + "X: y\r\n\r\n");
  EXPECT_GE(结果.用时, 250ms);
  // The pieces take about 300 ms in total, and finishing before the 500 ms deadline shows that the
  // reader returns as soon as the marker is whole.
  EXPECT_LT(结果.用时, 500ms);
}

TEST_P(连接读写, 等着时对端关掉答四零零) {
  一对套接字 对;
  const 陆续送 送者(对, {请求行}, 30ms, true);
  const 读头结果 结果 = 读头(对.服, 时钟::now() + 10s, 等待毫秒);
  EXPECT_EQ(结果.状态, 400);
  EXPECT_EQ(结果.文字, "连接提前关闭");
  EXPECT_LT(结果.用时, 3s);
}

TEST_P(连接读写, 读取失败答四零零并带系统的说明) {
  // 对端复位：读得 ECONNRESET
  测试工具::回环对 对(true);
  // Linger switched on with a time of zero makes close send a reset instead of an orderly end,
  // which the other side sees as ECONNRESET.
  linger 立即{1, 0};
  ::setsockopt(对.甲, SOL_SOCKET, SO_LINGER, &立即, sizeof 立即);
  ::close(std::exchange(对.甲, -1));
  std::this_thread::sleep_for(20ms);
  const 读头结果 结果 = 读头(对.乙, 时钟::now() + 10s, 50);
  EXPECT_EQ(结果.状态, 400);
  EXPECT_EQ(结果.文字, "读取请求失败："s + std::strerror(ECONNRESET));
}

// ——— 写完整 ———

namespace {

// 不等待地读走对端已经收到的全部字节。
std::string 读走已到(int 套) {
  std::string 收;
  char 块[65536];
  // The loop ends at the peer's close or when nothing more is waiting, so it returns what was
  // delivered so far and never blocks.
  for (ssize_t 数; (数 = ::recv(套, 块, sizeof 块, MSG_DONTWAIT)) > 0;)
    收.append(块, static_cast<std::size_t>(数));
  return 收;
}

}  // namespace

TEST_P(连接读写, 对端不读时一次停顿等过时限就悄悄放弃) {
  const std::string 大(16 * 1024 * 1024, 'z');
  一对套接字 对;
  const auto 起 = 时钟::now();
  写字节(对.服, 大, 50);
  const auto 用时 = 时钟::now() - 起;
  EXPECT_GE(用时, 45ms);
  EXPECT_LT(用时, 3s);
  const std::string 收 = 读走已到(对.客);
  EXPECT_GT(收.size(), 0u);
  EXPECT_LT(收.size(), 大.size());  // 放弃了：没送完
  // Giving up may cut the content short but must not damage it: what did arrive has to be an exact
  // prefix.
  EXPECT_EQ(收, 大.substr(0, 收.size()));
}

TEST_P(连接读写, 对端慢慢读时每次停顿重新计时而全部送到) {
  // 对端每 10 毫秒读 64 KiB：每次停顿都远短于 250 毫秒的时限，整个写完却要六百多毫秒。
  // 时限留得宽，机器忙、读者被耽搁一阵也不至于让写放弃。
  std::string 内容(4 * 1024 * 1024, '\0');
  for (std::size_t 序 = 0; 序 < 内容.size(); ++序) 内容[序] = static_cast<char>(序 * 131 % 251);
  一对套接字 对;
  std::string 收;
  std::thread 读者([&] {
    char 块[65536];
    while (收.size() < 内容.size()) {
      // 4 MiB in pieces of at most 64 KiB takes at least 64 rounds of 10 ms, so about 640 ms. That
      // is well beyond the 250 ms limit, so a limit on the whole write instead of on each pause
      // would fail here.
      std::this_thread::sleep_for(10ms);
      const ssize_t 数 = ::recv(对.客, 块, sizeof 块, 0);
      if (数 <= 0) return;
      收.append(块, static_cast<std::size_t>(数));
    }
  });
  const auto 起 = 时钟::now();
  写字节(对.服, 内容, 250);
  const auto 用时 = 时钟::now() - 起;
  ::shutdown(对.服, SHUT_WR);  // 写若放弃了，读者读到结尾就回来，测试失败而不是挂住
  读者.join();
  EXPECT_EQ(收.size(), 内容.size());
  EXPECT_TRUE(收 == 内容);
  EXPECT_GE(用时, 500ms);
}

TEST_P(连接读写, 对端已经关掉时立即停下且不收信号) {
  一对套接字 对;
  对.关客();
  const auto 起 = 时钟::now();
  // The first write meets the closed peer and the second repeats it on the same broken socket.
  // Both must return at once, and a SIGPIPE would kill the test process.
  写字节(对.服, std::string(1 << 20, 'q'), 等待毫秒);
  写字节(对.服, "还在", 等待毫秒);
  EXPECT_LT(时钟::now() - 起, 1s);
}

TEST(写完整, 字符串也写完而对端不读时放弃) {
  // 简易网页服务器另有写字符串的一个：同一个写法，只是内容的类型不同
  const std::string 大(16 * 1024 * 1024, 'z');
  一对套接字 对;
  写完整(对.服, 字符串::复制(大), 50);
  const std::string 收 = 读走已到(对.客);
  EXPECT_GT(收.size(), 0u);
  EXPECT_LT(收.size(), 大.size());
  EXPECT_EQ(收, 大.substr(0, 收.size()));
}

// ——— 从文件送 ———

namespace {

// 临时文件夹里的一个文件，打开着待读；析构时关上、删掉。
struct 临时文件 {
  std::string 路径;
  int 描述符 = -1;
  explicit 临时文件(const std::string& 内容) {
    char 模板[] = "/tmp/连接读写测试.XXXXXX";
    const int 写 = ::mkstemp(模板);
    // mkstemp replaces the X characters in the array itself, so the path can be taken only after
    // the call.
    路径 = 模板;
    测试工具::写全(写, 内容);
    ::close(写);
    // The file is opened anew for reading, so the position starts at 0 and not at the end where
    // the writing stopped.
    描述符 = ::open(路径.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~临时文件() {
    ::close(描述符);
    ::unlink(路径.c_str());
  }
  临时文件(const 临时文件&) = delete;
  临时文件& operator=(const 临时文件&) = delete;
};

std::string 图样(std::size_t 长) {
  std::string 内容(长, '\0');
  for (std::size_t 序 = 0; 序 < 长; ++序) 内容[序] = static_cast<char>(序 * 131 % 251);
  return 内容;
}

}  // namespace

TEST_P(连接读写, 从文件送到给的长度为止且对端不读时放弃) {
  const std::string 内容 = 图样(1 << 20);
  const 临时文件 文件(内容);
  {
    // 对端读着：只送给的长度（文件更长也不多送）
    一对套接字 对;
    std::string 收;
    // The reader runs in its own thread because the sender waits whenever the socket buffer is
    // full. It ends when the write side is shut down after sending.
    std::thread 读者([&] { 收 = 测试工具::读尽(对.客); });
    GetParam().写文件(对.服, 文件.描述符, 300000, 250);
    ::shutdown(对.服, SHUT_WR);
    读者.join();
    EXPECT_TRUE(收 == 内容.substr(0, 300000)) << 收.size();
  }
  {
    // 对端不读：一次停顿过了时限就放弃
    const 临时文件 大文件(图样(16u << 20));
    一对套接字 对;
    const auto 起 = 时钟::now();
    GetParam().写文件(对.服, 大文件.描述符, 16 << 20, 50);
    EXPECT_LT(时钟::now() - 起, 3s);
    const std::string 收 = 读走已到(对.客);
    EXPECT_GT(收.size(), 0u);
    EXPECT_LT(收.size(), 16u << 20);
  }
}

TEST_P(连接读写, 文件比给的长度短时送到它的尽头就停) {
  // 打开之后被截短：送完剩下的就停，不等、不补别的字节
  const std::string 内容 = 图样(200000);
  const 临时文件 文件(内容);
  // The file is cut after it was opened, so the sender is still told 200000 bytes but meets the
  // end at 70000. It must take that as the end and not keep trying for the other 130000.
  ASSERT_EQ(::truncate(文件.路径.c_str(), 70000), 0);
  一对套接字 对;
  std::string 收;
  std::thread 读者([&] { 收 = 测试工具::读尽(对.客); });
  const auto 起 = 时钟::now();
  GetParam().写文件(对.服, 文件.描述符, 200000, 等待毫秒);
  EXPECT_LT(时钟::now() - 起, 1s);
  ::shutdown(对.服, SHUT_WR);
  读者.join();
  EXPECT_TRUE(收 == 内容.substr(0, 70000)) << 收.size();
}

// The prefix is left empty and the names are plain ASCII words, since GoogleTest allows only ASCII
// letters, digits and underscores in these suffixes.
INSTANTIATE_TEST_SUITE_P(, 连接读写, testing::ValuesIn(两种写法),
                         [](const testing::TestParamInfo<读写法>& 信息) { return 信息.param.名; });
