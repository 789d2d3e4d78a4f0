// 协程里用的连接：每连接一个协程的服务器、全写、连上、期限、关闭时的等待与号码的重用。
#include "标准库/网络/异步传输控制协议.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/描述符计数.hpp"
#include "标准库/控制/内部/调度器探针.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 同步 = 标准库::网络::传输控制协议;
namespace 探针 = 标准库::控制::异步::探针;
using namespace 标准库::网络::异步传输控制协议;
using namespace std::chrono_literals;
using 异步::协程;
using 异步::异步结果情况;

using 毫秒钟 = std::chrono::steady_clock;

整数 过了多少毫秒(毫秒钟::time_point 起) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(毫秒钟::now() - 起).count();
}

// The result is written through a reference, so the caller has to keep the target alive until the
// task is done.
协程<void> 连上到(整数 端口, 连接& 出) { 出 = (co_await 连接::连上("127.0.0.1", 端口)).取出(); }
协程<void> 接一个到(const 连接& 听, 连接& 出) { 出 = (co_await 听.接受()).取出(); }

class 协程连接 : public testing::Test {
 protected:
  void SetUp() override {
    异步::初始化();
    // Port 0 lets the system choose a free port, and the real number is then read back from the
    // socket.
    听_ = 连接::监听("127.0.0.1", 0, 512).取出();
    端口_ = 听_.本地端口().值();
  }
  void TearDown() override {
    (void)听_.关闭();
    异步::初始化();
  }
  // 连上一对：客户端一端与服务器一端。
  std::pair<连接, 连接> 一对() {
    // Both tasks write into these locals, so both are awaited before the pair is moved out. They
    // are spawned before either wait, so connecting and accepting can proceed together.
    连接 客, 服;
    const auto 连 = 异步::派生协程(连上到(端口_, 客));
    const auto 接 = 异步::派生协程(接一个到(听_, 服));
    (void)异步::等待(连);
    (void)异步::等待(接);
    return {std::move(客), std::move(服)};
  }
  连接 听_;
  整数 端口_ = 0;
};

// 回声：读到就全写回去，对端关了就完（连接随协程关掉）。
协程<void> 回声一个(连接 连) {
  for (;;) {
    const auto 读到 = co_await 连.读取(4096);
    if (!读到.成功了吗()) break;
    const auto 写了 = co_await 连.全写(读到.值());
    if (!写了.成功了吗()) break;
  }
}

// The echo coroutines are spawned and not awaited, so a slow client does not hold up the next
// accept. The loop ends after the given number of connections or at the first failure.
协程<void> 接受循环(const 连接& 听, int 个数) {
  for (int 已接 = 0; 已接 < 个数; ++已接) {
    auto 接到 = co_await 听.接受();
    if (!接到.成功了吗()) break;
    (void)异步::派生协程(回声一个(std::move(接到).取出()));
  }
}

// 客户端：送一句，等它回来，再送第二句；两句都原样回来才算数。
协程<bool> 两问两答(整数 端口, int 号) {
  auto 连上 = co_await 连接::连上("127.0.0.1", 端口);
  if (!连上.成功了吗()) co_return false;
  const 连接 连 = std::move(连上).取出();
  // The client's number is part of both sentences, so a reply delivered to the wrong client is
  // noticed.
  for (const std::string& 句 : {"第一句" + std::to_string(号), "第二句" + std::to_string(号)}) {
    const auto 写了 = co_await 连.全写(字节串::复制(句));
    if (!写了.成功了吗()) co_return false;
    std::string 收;
    // TCP keeps no message boundaries: one reply may arrive in several pieces, so reading goes on
    // until enough bytes are there, and then the whole text is compared.
    while (收.size() < 句.size()) {
      const auto 读到 = co_await 连.读取(4096);
      if (!读到.成功了吗()) co_return false;
      收 += 读到.值().视图();
    }
    if (收 != 句) co_return false;
  }
  co_return true;
}

TEST_F(协程连接, 每连接一个协程的服务器同时服务三百个一问一答的客户端) {
  // 每个客户端要等第一句的回声才送第二句：嵌套的等待下，一个连接压着另一个，后来的永远等不到。
  constexpr int 个数 = 300;
  // Counted before any client exists; the listening socket is already included, so the count must
  // return to exactly this number.
  const 整数 之前 = 测试工具::打开的描述符数();
  const auto 服务 = 异步::派生协程(接受循环(听_, 个数));
  std::vector<异步::异步任务<bool>> 客户;
  for (int 号 = 0; 号 < 个数; ++号) 客户.push_back(异步::派生协程(两问两答(端口_, 号)));
  int 答对 = 0;
  for (auto& 一个 : 客户) 答对 += 异步::等待(一个) ? 1 : 0;
  EXPECT_EQ(答对, 个数);
  (void)异步::等待(服务);
  // 服务器的协程读到对端关闭后就完，连接随之关掉。
  for (int 步 = 0; 步 < 100000 && 测试工具::打开的描述符数() != 之前; ++步) 异步::限时让出(10);
  EXPECT_EQ(测试工具::打开的描述符数(), 之前);
}

// A read failure ends the loop early and the count so far is returned, so the caller's comparison
// shows how much arrived.
协程<整数> 读满(const 连接& 连, 整数 总数) {
  整数 已读 = 0;
  while (已读 < 总数) {
    const auto 读到 = co_await 连.读取(65536);
    if (!读到.成功了吗()) break;
    已读 += 读到.值().字节长度();
  }
  co_return 已读;
}

协程<异步::异步结果<整数>> 全写出(const 连接& 连, 字节串 数据) { co_return co_await 连.全写(std::move(数据)); }
协程<异步::异步结果<整数>> 写一次(const 连接& 连, 字节串 数据) { co_return co_await 连.写入(std::move(数据)); }

TEST_F(协程连接, 全写写完远大于套接字缓冲的数据而写入只送一次) {
  auto [客, 服] = 一对();
  // 8 << 20 is 8388608 bytes. The reader is spawned before the writer is awaited, since the writer
  // can finish only while someone drains the socket.
  const 整数 总数 = 8 << 20;
  const auto 读 = 异步::派生协程(读满(服, 总数));
  const auto 写了 = 异步::等待(异步::派生协程(全写出(客, 字节串::复制(std::string(总数, 'x')))));
  ASSERT_TRUE(写了.成功了吗()) << 写了.说明();
  EXPECT_EQ(写了.值(), 总数);
  EXPECT_EQ(异步::等待(读), 总数);
  EXPECT_EQ(异步::等待(异步::派生协程(全写出(客, 字节串("")))).值(), 0);
  // 写入：一次发送，给回系统接受的字节数；字节里有零也照送。
  EXPECT_EQ(异步::等待(异步::派生协程(写一次(客, 字节串("a\0b")))).值(), 3);
  // An empty write succeeds with 0 bytes, so 0 here does not signal a failure.
  EXPECT_EQ(异步::等待(异步::派生协程(写一次(客, 字节串("")))).值(), 0);
  const auto 收到 = 异步::等待(异步::派生协程([](const 连接& 连) -> 协程<std::string> {
    co_return std::string((co_await 连.读取(100)).值().视图());
  }(服)));
  EXPECT_EQ(收到, std::string("a\0b", 3));
}

// A failure is carried over unchanged into the integer result type. On success the descriptor
// number merely shows that a connection was made; the connection itself ends with this coroutine.
协程<异步::异步结果<整数>> 试连(字符串 主机, 整数 端口) {
  auto 结果 = co_await 连接::连上(std::move(主机), 端口);
  if (!结果.成功了吗()) co_return 结果.转成<整数>();
  co_return 异步::异步结果<整数>::成功(结果.值().描述符());
}

TEST_F(协程连接, 连上失败给失败而不留套接字且名字的各个地址逐个试) {
  // The number is remembered before the listener closes; the new listener then runs on another
  // port, so connecting to the old one is refused.
  const 整数 空端口 = 端口_;
  (void)听_.关闭();
  听_ = 连接::监听("127.0.0.1", 0, 1).取出();  // 原来的端口空出来了
  struct {
    字符串 主机;
    整数 端口;
    // 65536 is one above the highest port, 65535, and has to fail as an invalid argument instead
    // of wrapping round to port 0.
    int 错误号;
  } 用例[] = {{"127.0.0.1", 空端口, ECONNREFUSED}, {"", 空端口, EINVAL}, {"127.0.0.1", 65536, EINVAL}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.主机.视图());
    const 整数 之前 = 测试工具::打开的描述符数();
    const auto 结果 = 异步::等待(异步::派生协程(试连(例.主机, 例.端口)));
    ASSERT_EQ(结果.情况(), 异步结果情况::失败);
    // The status of a failure is the negated errno, and its description is the system's text for
    // that errno.
    EXPECT_EQ(结果.状态(), -例.错误号);
    EXPECT_EQ(结果.说明().视图(), std::strerror(例.错误号));
    EXPECT_EQ(测试工具::打开的描述符数(), 之前);
  }
  // localhost 多半先解析出 ::1（这里只听 IPv4）：连不上就试下一个地址，而不是就此失败。
  const auto 名字 = 异步::等待(异步::派生协程(试连("localhost", 听_.本地端口().值())));
  EXPECT_TRUE(名字.成功了吗()) << 名字.说明();
}

// 从 连 一块块地读（每次至多 每次 个字节），直到读不成；给回读到的与最后的情况。
struct 读到不成 {
  std::string 字节;
  异步结果情况 最后;
  bool operator==(const 读到不成&) const = default;
};
// The loop is left only by a read that does not succeed, so the initial status is overwritten
// before the result is returned.
协程<读到不成> 一直读(const 连接& 连, 整数 每次) {
  读到不成 果{"", 异步结果情况::成功};
  for (;;) {
    const auto 读到 = co_await 连.读取(每次);
    if (!读到.成功了吗()) {
      果.最后 = 读到.情况();
      co_return 果;
    }
    果.字节 += 读到.值().视图();
  }
}

// 号码 号 上刚做的新连接：从新的一对里挑号码相同的那一端（系统把最小的空号给新描述符）。
struct 同号的 {
  连接 这头, 对面;
};

TEST_F(协程连接, 关掉时各种等着的协程都带着已取消醒来而同号的新连接一个字节也不丢) {
  // 三种等法：登记在多路等待里；已就绪排进了队列还没轮到；连着读了好些次让了一让。
  // 两种关法：连接自己的 关闭；传输控制协议的 关闭（经号码，像服务器那样）。
  enum class 等法 { 登记着, 醒了没跑, 让了一让 };
  const char* 等法名[] = {"登记着", "醒了没跑", "让了一让"};
  for (const 等法 法 : {等法::登记着, 等法::醒了没跑, 等法::让了一让}) {
    for (const bool 经号码关 : {false, true}) {
      SCOPED_TRACE(std::string(等法名[static_cast<int>(法)]) + (经号码关 ? "，传输控制协议的关闭" : "，连接的关闭"));
      auto [客, 服] = 一对();
      // The number is saved before closing, because a closed connection reports -1 afterwards.
      const 传输连接 号 = 服.描述符();
      if (法 == 等法::让了一让) {
        // For the yielding case 4096 bytes are ready and are read one at a time, so the reader has
        // enough successful reads in a row to yield with data still left.
        ASSERT_EQ(同步::写入(客.描述符(), 字符串::复制(std::string(4096, 'o'))).值(), 4096);
        ASSERT_NE(同步::等待可读(号, 5000).值(), 0);
      }
      const auto 读 = 异步::派生协程(一直读(服, 法 == 等法::让了一让 ? 1 : 100));
      ASSERT_EQ(异步::执行下一个任务(), 阳);  // 读的协程跑到它挂起或让一让
      switch (法) {
        case 等法::登记着: ASSERT_EQ(探针::输入输出等待项们().长度(), 1); break;
        case 等法::醒了没跑:
          // The sent character takes three bytes in UTF-8, which is why the write returns 3.
          ASSERT_EQ(同步::写入(客.描述符(), "旧").值(), 3);
          异步::限时让出(5000);  // 就绪的排进队列，不跑
          ASSERT_EQ(探针::排着的任务数(), 1);
          break;
        case 等法::让了一让: ASSERT_EQ(探针::排着的任务数(), 1); break;
      }
      if (经号码关)
        ASSERT_EQ(同步::关闭(号).情况(), 同步::操作结果情况::操作成功);
      else
        ASSERT_TRUE(服.关闭().成功了吗());
      EXPECT_FALSE(服.开着吗());
      // 新的一对拿到同一个号码，对面马上送来数据。
      auto [新客, 新服] = 一对();
      // Connecting and accepting each create a descriptor, so either end may have received the
      // freed number.
      ASSERT_TRUE(新客.描述符() == 号 || 新服.描述符() == 号) << "号码没有被重用：" << 号;
      const 连接& 同号 = 新客.描述符() == 号 ? 新客 : 新服;
      const 连接& 对面 = 新客.描述符() == 号 ? 新服 : 新客;
      // Three characters of three bytes each make nine. They are confirmed to have arrived before
      // the old reader runs, so it would have something to steal.
      ASSERT_EQ(同步::写入(对面.描述符(), "别人的").值(), 9);
      ASSERT_NE(同步::等待可读(号, 5000).值(), 0);
      const 读到不成 旧的读到 = 异步::等待(读);
      EXPECT_EQ(旧的读到.最后, 异步结果情况::已取消);
      EXPECT_EQ(旧的读到.字节.find("别人的"), std::string::npos) << 旧的读到.字节;
      EXPECT_TRUE(探针::输入输出等待项们().为空());
      服 = 连接();  // 关掉了的不会再关一次：那个号码现在是新连接的
      EXPECT_TRUE(同号.开着吗());
      // The new connection still delivers its full text after the old reader has finished, so no
      // byte was taken.
      EXPECT_EQ(同步::读取(号, 100).值().视图(), "别人的");
    }
  }
}

TEST_F(协程连接, 传输控制协议的关闭也让旧式的可等待任务失败) {
  auto [客, 服] = 一对();
  // Ownership is given up here, so the connection object no longer closes the number and the close
  // by number below is the one that counts.
  const 传输连接 号 = 服.交出();  // 从此只按号码用它
  (void)服;
  const auto 任务读 = 异步读取(号, 100);
  异步::让出();
  // The wait must really be registered before the close; otherwise the test would not reach the
  // path that fails a waiting task.
  ASSERT_EQ(探针::输入输出等待项们().长度(), 1);
  EXPECT_EQ(同步::关闭(号).情况(), 同步::操作结果情况::操作成功);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  EXPECT_EQ(任务读.状态格()->情况(), 异步::异步任务状态情况::任务失败);
  EXPECT_EQ(任务读.状态格()->消息().视图(), "等待的连接已被关闭");
}

协程<异步::异步结果<字节串>> 限时读(const 连接& 连, 异步::期限 限) { co_return co_await 连.读取(100, 限); }

协程<void> 过会儿写(const 连接& 连, std::chrono::milliseconds 多久, std::string 文字) {
  co_await 异步::睡眠(多久);
  (void)co_await 连.全写(字节串::复制(文字));
}

TEST_F(协程连接, 期限到了以已超时结束而连接照常可用) {
  auto [客, 服] = 一对();
  const auto 起 = 毫秒钟::now();
  const auto 结果 = 异步::等待(异步::派生协程(限时读(服, 30ms)));
  EXPECT_EQ(结果.情况(), 异步结果情况::已超时);
  EXPECT_GE(过了多少毫秒(起), 30);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  EXPECT_EQ(异步::推进输入输出(), 阴);  // 等待与期限都没留下
  // 之后送来的数据照样读得到；期限可以是一个时刻。
  ASSERT_EQ(同步::写入(客.描述符(), "晚到").值(), 6);
  // The same wait is repeated with an absolute time point instead of a duration; the earlier
  // timeout must have left the connection readable.
  const auto 再读 = 异步::等待(异步::派生协程(限时读(服, 异步::期限::于(毫秒钟::now() + 5s))));
  ASSERT_TRUE(再读.成功了吗());
  EXPECT_EQ(再读.值().视图(), "晚到");
}

TEST_F(协程连接, 期限从调用时算起) {
  // 先做好操作（期限从此算起），睡 40 毫秒再 co_await：只剩约 10 毫秒。
  auto [客, 服] = 一对();
  // The lambda captures nothing and takes the connection as a parameter. Its closure is a
  // temporary that is gone before the task finishes, and a coroutine reaches its captures through
  // the closure, while parameters are kept in the coroutine frame.
  const auto 读 = 异步::派生协程([](const 连接& 连) -> 协程<整数> {
    auto 读 = 连.读取(100, 50ms);
    const auto 起 = 毫秒钟::now();
    co_await 异步::睡眠(40ms);
    const auto 结果 = co_await 读;
    EXPECT_EQ(结果.情况(), 异步结果情况::已超时);
    co_return 过了多少毫秒(起);
  }(服));
  const 整数 用时 = 异步::等待(读);
  EXPECT_GE(用时, 40);
  // Counted from the co_await, the deadline would end at 40 + 50 = 90 milliseconds at the
  // earliest; counted from the call it ends at about 50.
  EXPECT_LT(用时, 90);
}

TEST_F(协程连接, 期限之内有了结果就撤下期限) {
  auto [客, 服] = 一对();
  // 数据 10 毫秒后才来，期限五秒：读成功，期限撤掉，调度器不会为它再等五秒。
  (void)异步::派生协程(过会儿写(客, 10ms, "准时"));
  const auto 起 = 毫秒钟::now();
  const auto 结果 = 异步::等待(异步::派生协程(限时读(服, 5s)));
  ASSERT_TRUE(结果.成功了吗());
  EXPECT_EQ(结果.值().视图(), "准时");
  // Runs the scheduler dry. A deadline left behind would hold this up for about five seconds,
  // which the 2000 millisecond bound below would catch.
  while (异步::执行下一个任务()) {
  }
  EXPECT_LT(过了多少毫秒(起), 2000);
  EXPECT_EQ(探针::期限数(), 0);
}

TEST_F(协程连接, 就绪了却被别人读走的等待带着原来的期限接着等) {
  auto [客, 服] = 一对();
  // 两个协程等同一个连接；一次就绪两个都醒，先跑的读走数据，后跑的再等，到原来的期限超时。
  const auto 起 = 毫秒钟::now();  // 期限在做 限时读 时就从 60ms 换成了时刻：从那之前算
  const auto 甲 = 异步::派生协程(限时读(服, 60ms));
  const auto 乙 = 异步::派生协程(限时读(服, 60ms));
  (void)异步::派生协程(过会儿写(客, 10ms, "只有一份"));
  const auto 甲的 = 异步::等待(甲);
  const auto 乙的 = 异步::等待(乙);
  // Which of the two wins is left open; exactly one must get the data.
  EXPECT_EQ((甲的.成功了吗() ? 1 : 0) + (乙的.成功了吗() ? 1 : 0), 1);
  EXPECT_TRUE(甲的.情况() == 异步结果情况::已超时 || 乙的.情况() == 异步结果情况::已超时);
  EXPECT_GE(过了多少毫秒(起), 60);
  EXPECT_LT(过了多少毫秒(起), 2000);
  EXPECT_EQ(异步::推进输入输出(), 阴);
}

TEST_F(协程连接, 接受全写与连上也有期限) {
  // Nobody connects in this part of the test, so the accept can end only by its deadline.
  const auto 接不到 = 异步::等待(异步::派生协程([](const 连接& 听) -> 协程<异步结果情况> {
    co_return (co_await 听.接受(20ms)).情况();
  }(听_)));
  EXPECT_EQ(接不到, 异步结果情况::已超时);
  auto [客, 服] = 一对();
  // 对端不读：八兆字节写不完，期限到了。
  const auto 写不完 = 异步::等待(异步::派生协程([](const 连接& 连) -> 协程<异步结果情况> {
    co_return (co_await 连.全写(字节串::复制(std::string(8 << 20, 'y')), 30ms)).情况();
  }(客)));
  EXPECT_EQ(写不完, 异步结果情况::已超时);
  // 连一个不回答的地址（TEST-NET，多半被丢弃）：期限到了，套接字关掉。
  const 整数 之前 = 测试工具::打开的描述符数();
  const auto 连不上 = 异步::等待(异步::派生协程([]() -> 协程<异步结果情况> {
    co_return (co_await 连接::连上("192.0.2.1", 9, 30ms)).情况();
  }()));
  // A network may also reject the address at once, so an immediate failure is accepted as well;
  // the descriptor count must hold in both cases.
  EXPECT_TRUE(连不上 == 异步结果情况::已超时 || 连不上 == 异步结果情况::失败);
  EXPECT_EQ(测试工具::打开的描述符数(), 之前);
  EXPECT_EQ(异步::推进输入输出(), 阴);
}

TEST_F(协程连接, 关闭也撤下挂着的期限而之后的操作只答已取消) {
  auto [客, 服] = 一对();
  // The deadline is a minute away, so if closing did not wake the reader and withdraw the
  // deadline, the test would visibly stall.
  const auto 读 = 异步::派生协程(限时读(服, 60s));
  异步::让出();
  ASSERT_TRUE(服.关闭().成功了吗());
  EXPECT_EQ(异步::等待(读).情况(), 异步结果情况::已取消);
  EXPECT_EQ(异步::推进输入输出(), 阴);
  EXPECT_EQ(异步::等待(异步::派生协程(限时读(服, 60s))).情况(), 异步结果情况::已取消);
  // Closing a second time reports cancelled instead of closing the number again, which might
  // belong to another connection by then.
  EXPECT_EQ(服.关闭().情况(), 异步结果情况::已取消);
  EXPECT_EQ(服.关闭写入().情况(), 异步结果情况::已取消);
  EXPECT_EQ(服.描述符(), -1);
}

TEST_F(协程连接, 一直有数据可读的协程也让别的任务轮上) {
  auto 对 = 一对();  // 协程的 lambda 要捕获它（clang 14 不许捕获结构化绑定）
  const 连接& 客 = 对.first;
  const 连接& 服 = 对.second;
  ASSERT_EQ(同步::写入(客.描述符(), 字符串::复制(std::string(4096, 'z'))).值(), 4096);
  ASSERT_NE(同步::等待可读(服.描述符(), 5000).值(), 0);
  int 读了 = 0;
  auto 一个个读 = [&]() -> 协程<void> {
    // 不把 co_await 写在循环条件的 && 里：GCC 12 把那样的恢复点编错（恢复时落到非法指令上）。
    while (读了 < 4096) {
      const auto 读到 = co_await 服.读取(1);
      if (!读到.成功了吗()) break;
      ++读了;
    }
  };
  const auto 读 = 异步::派生协程(一个个读());
  // -1 means the other task has not run; 0 would already be a valid answer. The task is spawned
  // after the reader, so it gets its turn only when the reader yields.
  int 轮到时读了 = -1;
  (void)异步::派生([&] { 轮到时读了 = 读了; });
  (void)异步::等待(读);
  EXPECT_EQ(读了, 4096);
  EXPECT_GE(轮到时读了, 0);
  EXPECT_LT(轮到时读了, 100);  // 每读几十次就让一次，不是读完了才轮到
}

// 对端读到的是结束（recv 答 0）还是复位（ECONNRESET）。
std::string 对端读到什么(int 套) {
  pollfd 项{套, POLLIN, 0};
  std::string 收;
  for (;;) {
    // Waits at most five seconds each round, so a peer that never closes produces a text to
    // compare instead of hanging the test.
    if (::poll(&项, 1, 5000) != 1) return "超时";
    char 块[4096];
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 > 0) {
      收.append(块, static_cast<std::size_t>(数));
      continue;
    }
    // The data received so far comes first, so one string shows both what arrived and how the
    // connection ended.
    if (数 == 0) return 收 + "|结束";
    return 收 + (errno == ECONNRESET ? "|复位" : "|" + std::string(std::strerror(errno)));
  }
}

TEST_F(协程连接, 从容关闭读掉对端送来的再结束而复位让对端读到复位) {
  {
    // 对端送来的还没读就关：系统发复位。从容关闭先读掉它们，对端读到的是结束。
    auto [客, 服] = 一对();
    // These twelve bytes stay unread on the server side, which is the situation in which a plain
    // close sends a reset.
    ASSERT_EQ(同步::写入(客.描述符(), "没人读的").值(), 12);
    ASSERT_NE(同步::等待可读(服.描述符(), 5000).值(), 0);
    (void)同步::写入(服.描述符(), "回话");
    const auto 关 = 异步::派生协程([](连接& 连) -> 协程<异步结果情况> { co_return (co_await 连.从容关闭(5s)).情况(); }(服));
    // The check below blocks this very thread, so the coroutine must have ended its sending side
    // before that, or the peer would wait in vain.
    异步::让出();  // 它结束了发送，正读着对端
    EXPECT_EQ(对端读到什么(客.描述符()), "回话|结束");
    // The graceful close keeps reading until the peer ends too, so it can be awaited only after
    // the client has closed.
    ASSERT_TRUE(客.关闭().成功了吗());
    EXPECT_EQ(异步::等待(关), 异步结果情况::成功);
    EXPECT_FALSE(服.开着吗());
  }
  {
    auto [客, 服] = 一对();
    ASSERT_EQ(同步::写入(客.描述符(), "对端送的").值(), 12);
    ASSERT_NE(同步::等待可读(服.描述符(), 5000).值(), 0);
    // The same unread data is pending here, but the peer gets the reset and no orderly end.
    ASSERT_TRUE(服.复位().成功了吗());
    EXPECT_EQ(对端读到什么(客.描述符()), "|复位");
  }
}

}  // namespace
