/*
 * Drives the socket functions over real loopback connections and checks the pair of status and
 * value they return. A fixture listens, connects and accepts before each of its tests, so bytes
 * written on one end arrive at the other; the remaining tests cover bad arguments, closed
 * descriptors, busy ports, refused connections and message texts. Status 0 means done, 1 not yet,
 * 2 the end of the peer's stream, and a negative number a failure. The sockets do not block, so
 * tests wait for readiness before reading what was just sent. Descriptor counts around failing
 * calls show that none is left open.
 */
#include "运行时支持库/原生/套接字.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/描述符计数.hpp"

namespace {

// Upper bound for waits that should succeed at once; it only keeps a broken test from hanging.
constexpr 整数 等上限毫秒 = 5000;
using 对 = std::pair<整数, 整数>;

// Non-blocking is a file status flag and close-on-exec a descriptor flag, so two separate queries
// are needed.
bool 非阻塞且执行时关闭(整数 描述符) {
  int 状态标志 = ::fcntl(static_cast<int>(描述符), F_GETFL);
  int 描述符标志 = ::fcntl(static_cast<int>(描述符), F_GETFD);
  return 状态标志 >= 0 && (状态标志 & O_NONBLOCK) && 描述符标志 >= 0 && (描述符标志 & FD_CLOEXEC);
}

// Asking for the descriptor flags changes nothing and fails only if the number is not an open
// descriptor.
bool 仍然打开(整数 描述符) { return ::fcntl(static_cast<int>(描述符), F_GETFD) != -1; }

// 回环上的一对已连接套接字，加上监听它们的套接字。
class 回环连接 : public testing::Test {
 protected:
  void SetUp() override {
    // 断管信号保持默认：若哪次发送漏了 MSG_NOSIGNAL，进程就会死在这里。
    std::signal(SIGPIPE, SIG_DFL);
    // Port 0 lets the system choose a free one, so the chosen number has to be read back before
    // connecting.
    auto [听状态, 听] = Tovra_传输控制协议_监听("127.0.0.1", 0, 16);
    ASSERT_EQ(听状态, 0);
    监听_ = 听;
    auto [端口状态, 端口] = Tovra_传输控制协议_获取本地端口(监听_);
    ASSERT_EQ(端口状态, 0);
    端口_ = 端口;

    auto [连状态, 客] = Tovra_传输控制协议_开始连接("127.0.0.1", 端口_);
    // 0 means connected at once, 1 that the connection is still being set up.
    ASSERT_TRUE(连状态 == 0 || 连状态 == 1) << 连状态;
    客户_ = 客;
    if (连状态 == 1) {
      auto [等状态, 事件] = Tovra_传输控制协议_等待(客户_, 2, 等上限毫秒);
      ASSERT_EQ(等状态, 0);
      // A timeout also has status 0 but no events, so the event bit has to be checked as well.
      ASSERT_NE(事件 & 2, 0);
      // Writable only means that the attempt is over; this call tells whether it succeeded.
      auto [完状态, 完值] = Tovra_传输控制协议_完成连接(客户_);
      ASSERT_EQ(完状态, 0);
      ASSERT_EQ(完值, 客户_);
    }
    // Accept does not block, so wait until the connection has reached the queue.
    ASSERT_EQ(Tovra_传输控制协议_等待(监听_, 1, 等上限毫秒).first, 0);
    auto [接状态, 服] = Tovra_传输控制协议_接受(监听_);
    ASSERT_EQ(接状态, 0);
    服务_ = 服;
  }
  void TearDown() override {
    for (整数 描述符 : {客户_, 服务_, 监听_})
      if (描述符 >= 0) ::close(static_cast<int>(描述符));
  }
  // 在 服务_ 上等到可读（有上限）。
  void 等可读(整数 描述符) {
    auto [状态, 事件] = Tovra_传输控制协议_等待(描述符, 1, 等上限毫秒);
    ASSERT_EQ(状态, 0);
    ASSERT_NE(事件, 0) << "等可读超时";
  }

  // -1 marks a descriptor not held, which lets TearDown clean up after a setup that stopped
  // halfway.
  整数 监听_ = -1, 客户_ = -1, 服务_ = -1, 端口_ = -1;
};

TEST_F(回环连接, 监听端口零后读回系统选定的端口且新套接字都非阻塞且执行时关闭) {
  EXPECT_GT(端口_, 0);
  EXPECT_LE(端口_, 65535);
  auto [客端口状态, 客端口] = Tovra_传输控制协议_获取本地端口(客户_);
  EXPECT_EQ(客端口状态, 0);
  EXPECT_GT(客端口, 0);
  for (整数 描述符 : {监听_, 客户_, 服务_}) {
    SCOPED_TRACE(描述符);
    EXPECT_TRUE(非阻塞且执行时关闭(描述符));
  }
  // The fixture has already taken the only connection.
  auto [状态, 值] = Tovra_传输控制协议_接受(监听_);
  EXPECT_EQ(状态, 1);  // 没有待接的
  EXPECT_EQ(值, -1);
}

TEST_F(回环连接, 读取的各种结局) {
  // Asking for 0 bytes succeeds with nothing, although a real read would report status 1 now.
  auto [零状态, 零值] = Tovra_传输控制协议_读取(服务_, 0);
  EXPECT_EQ(零状态, 0);
  EXPECT_EQ(零值.字节长度(), 0);

  auto [空状态, 空值] = Tovra_传输控制协议_读取(服务_, 100);
  EXPECT_EQ(空状态, 1);
  EXPECT_EQ(空值.字节长度(), 0);

  auto [等状态, 事件] = Tovra_传输控制协议_等待(服务_, 1, 0);
  EXPECT_EQ(等状态, 0);
  EXPECT_EQ(事件, 0);  // 空闲：超时 0 立即回来
  // Interest 3 asks for reading (1) and writing (2) together; with nothing received only 2 comes
  // back.
  auto [可写状态, 可写事件] = Tovra_传输控制协议_等待(服务_, 3, 0);
  EXPECT_EQ(可写状态, 0);
  EXPECT_EQ(可写事件, 2);

  // Starting at index 1 skips the x, so 5 of the 6 bytes are sent.
  EXPECT_EQ(Tovra_传输控制协议_从字节序数写入(客户_, "xhello", 1), 对(0, 5));
  等可读(服务_);
  auto [读状态, 读值] = Tovra_传输控制协议_读取(服务_, 100);
  EXPECT_EQ(读状态, 0);
  EXPECT_EQ(读值.视图(), "hello");
  EXPECT_FALSE(读值.是静态的());
  EXPECT_EQ(读值.数据()[5], '\0');

  // 上限小于待收的：只拿上限那么多，其余留给下一次。
  EXPECT_EQ(Tovra_传输控制协议_从字节序数写入字节串(客户_, "a\0b\xff", 0).first, 0);
  等可读(服务_);
  auto [头状态, 头] = Tovra_传输控制协议_读取字节串(服务_, 2);
  EXPECT_EQ(头状态, 0);
  EXPECT_EQ(头.视图(), std::string_view("a\0", 2));
  auto [尾状态, 尾] = Tovra_传输控制协议_读取字节串(服务_, 10);
  EXPECT_EQ(尾状态, 0);
  // Two of the four bytes were taken above; the other two must still be there, without another
  // wait.
  EXPECT_EQ(尾.视图(), "b\xff");

  // Closes only the sending direction, so the server sees the end of the stream while both sockets
  // stay open.
  ASSERT_EQ(Tovra_传输控制协议_关闭写入(客户_).first, 0);
  auto [关状态, 关事件] = Tovra_传输控制协议_等待(服务_, 1, 等上限毫秒);
  EXPECT_EQ(关状态, 0);
  // The end of the stream also counts as readable; the read below tells it apart with status 2.
  EXPECT_NE(关事件 & 1, 0);
  auto [末状态, 末值] = Tovra_传输控制协议_读取(服务_, 100);
  EXPECT_EQ(末状态, 2);
  EXPECT_EQ(末值.字节长度(), 0);
  auto [字节末状态, 字节末值] = Tovra_传输控制协议_读取字节串(服务_, 100);
  EXPECT_EQ(字节末状态, 2);
  EXPECT_EQ(字节末值.字节长度(), 0);
}

// 大于栈上暂存区的上限走另一条路；两条路都只交出收到的字节。
TEST_F(回环连接, 各种上限下收到的字节与发出的一致) {
  std::string 数据(200000, '\0');
  // The added term shifts the pattern every 251 bytes, so lost or swapped pieces do not match by
  // chance.
  for (std::size_t 位 = 0; 位 < 数据.size(); ++位) 数据[位] = static_cast<char>(位 * 7 + 位 / 251);
  字节串 待发 = 字节串::复制(数据);
  // 65536 and 65537 lie on either side of the switch between the two paths.
  for (整数 上限 : {1000, 65536, 65537, 1 << 20}) {
    SCOPED_TRACE(上限);
    std::string 收到;
    整数 已发 = 0;
    // The number of rounds is bounded so that a stalled connection fails the test and does not
    // hang it.
    for (int 轮 = 0; 轮 < 100000 && 收到.size() < 数据.size(); ++轮) {
      // One thread plays both ends, so writing and reading alternate: 200,000 bytes may not fit
      // into the socket buffers at once.
      if (已发 < 待发.字节长度()) {
        auto [写状态, 写数] = Tovra_传输控制协议_从字节序数写入字节串(客户_, 待发, 已发);
        ASSERT_TRUE(写状态 == 0 || 写状态 == 1) << 写状态;
        // A write may take only part, so the next one starts at the first unsent byte.
        已发 += 写数;
      }
      auto [读状态, 块] = Tovra_传输控制协议_读取字节串(服务_, 上限);
      if (读状态 == 1) {
        ASSERT_EQ(Tovra_传输控制协议_等待(服务_, 1, 等上限毫秒).first, 0);
        continue;
      }
      ASSERT_EQ(读状态, 0);
      // Status 0 for a limit above 0 must bring at least one byte; an empty success would look
      // like the end of the stream.
      ASSERT_GE(块.字节长度(), 1);
      ASSERT_LE(块.字节长度(), 上限);
      收到 += 块.视图();
    }
    EXPECT_TRUE(收到 == 数据) << "收到 " << 收到.size() << " 字节";
  }
}

TEST_F(回环连接, 写入已被重置的对端给失败状态而不是断管信号) {
  // Lingering switched on with a time of 0 makes close drop the connection with a reset, not an
  // orderly end.
  linger 立即{1, 0};
  ASSERT_EQ(::setsockopt(static_cast<int>(客户_), SOL_SOCKET, SO_LINGER, &立即, sizeof 立即), 0);
  ::close(static_cast<int>(客户_));  // 发出 RST
  // Already closed; -1 keeps TearDown from closing that number a second time.
  客户_ = -1;
  等可读(服务_);
  // 第一次多半是 ECONNRESET，之后是 EPIPE：后者不带 MSG_NOSIGNAL 就会引发信号。
  for (int 次 = 0; 次 < 3; ++次) {
    SCOPED_TRACE(次);
    auto [状态, 值] = Tovra_传输控制协议_从字节序数写入(服务_, "data", 0);
    EXPECT_TRUE(状态 == -EPIPE || 状态 == -ECONNRESET) << 状态;
    EXPECT_EQ(值, 0);
  }
}

TEST_F(回环连接, 写入的序数检查先于系统调用) {
  struct {
    // For four bytes, index 4 is allowed and writes nothing, while 5 and -1 are refused.
    整数 序数;
    对 期望;
  } 用例[] = {{-1, {-EINVAL, 0}}, {5, {-EINVAL, 0}}, {4, {0, 0}}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.序数);
    EXPECT_EQ(Tovra_传输控制协议_从字节序数写入(客户_, "abcd", 例.序数), 例.期望);
    EXPECT_EQ(Tovra_传输控制协议_从字节序数写入字节串(客户_, "abcd", 例.序数), 例.期望);
  }
  // 无可写时不碰套接字：连无效描述符也是 (0, 0)。
  EXPECT_EQ(Tovra_传输控制协议_从字节序数写入(-1, "", 0), 对(0, 0));
  // With bytes to send the descriptor is used, and only then is it found to be bad.
  EXPECT_EQ(Tovra_传输控制协议_从字节序数写入(-1, "ab", 0).first, -EBADF);
}

// 信号处理不带 SA_RESTART，poll 就会以 EINTR 返回；等待应当重新开始，而不是报失败。
volatile std::sig_atomic_t 闹钟响过 = 0;
// Does no more than set a sig_atomic_t, which a signal handler may do.
void 记下闹钟(int) { 闹钟响过 = 1; }

TEST_F(回环连接, 等待被信号打断后重新等而不报失败) {
  struct sigaction 新{}, 旧{};
  新.sa_handler = 记下闹钟;
  sigemptyset(&新.sa_mask);
  新.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGALRM, &新, &旧), 0);
  闹钟响过 = 0;
  itimerval 一次{{0, 0}, {0, 30000}};  // 30 毫秒后响一次，远在等待结束之前
  ASSERT_EQ(::setitimer(ITIMER_REAL, &一次, nullptr), 0);
  // The signal comes about 30 milliseconds into this 300 millisecond wait.
  auto 结果 = Tovra_传输控制协议_等待(服务_, 1, 300);
  ::sigaction(SIGALRM, &旧, nullptr);
  // Shows that the signal really arrived; without it the result below would prove nothing.
  EXPECT_EQ(闹钟响过, 1);
  EXPECT_EQ(结果, 对(0, 0));  // 空闲：照样等到超时
}

TEST_F(回环连接, 设置无延迟开与关都成功) {
  for (爻 开 : {阳, 阴}) {
    auto [状态, 值] = Tovra_传输控制协议_设置无延迟(服务_, 开);
    EXPECT_EQ(状态, 0);
    (void)值;
  }
  EXPECT_EQ(Tovra_传输控制协议_设置无延迟(-1, 阳).first, -EBADF);
}

// 读入缓冲：收进缓冲的空处，不超出容量；状态与读取相同。
TEST_F(回环连接, 读入缓冲收进空处且不超出容量) {
  串缓冲 缓冲(8);
  std::memcpy(缓冲.数据(), "ab", 2);
  // Nothing has been sent yet, so the status is 1 and the two bytes already in the buffer stay.
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 缓冲, 2, 100), 对(1, 0));
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 缓冲, 8, 100), 对(0, 0));  // 没有空处：不碰套接字
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 缓冲, 2, 0), 对(0, 0));
  // The index may be 0 to the capacity of 8, so -1 and 9 are refused, as is a negative maximum.
  for (const auto& [序数, 最大值] : {对(-1, 1), 对(9, 1), 对(0, -1)}) {
    SCOPED_TRACE(testing::Message() << 序数 << " " << 最大值);
    EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 缓冲, 序数, 最大值), 对(-EINVAL, 0));
  }
  EXPECT_EQ(Tovra_传输控制协议_从字节序数写入(客户_, "cdefghijk", 0), 对(0, 9));
  等可读(服务_);
  // 100 are asked for, but from index 2 only 6 places are free; the other 3 of the 9 bytes stay in
  // the socket.
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 缓冲, 2, 100), 对(0, 6));
  EXPECT_EQ(std::move(缓冲).成字符串(8).视图(), "abcdefgh");
  串缓冲 又一块(4);
  // Collects those 3 leftover bytes, although 4 would fit.
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 又一块, 0, 4), 对(0, 3));
  EXPECT_EQ(Tovra_传输控制协议_关闭写入(客户_).first, 0);
  等可读(服务_);
  // One place is still free, so the socket is really read and reports the end of the stream.
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(服务_, 又一块, 3, 1), 对(2, 0));
  EXPECT_EQ(std::move(又一块).成字符串(3).视图(), "ijk");
  串缓冲 第三块(1);
  EXPECT_EQ(Tovra_传输控制协议_读入缓冲(-1, 第三块, 0, 1), 对(-EBADF, 0));
}

TEST(套接字参数, 坏参数给负的EINVAL且不建套接字) {
  // The count must come before the table, because building the table already makes the calls.
  整数 之前 = 测试工具::打开的描述符数();
  struct {
    const char* 名;
    对 结果;
  } 用例[] = {
      {"监听端口 65536", Tovra_传输控制协议_监听("127.0.0.1", 65536, 1)},
      {"监听端口 -1", Tovra_传输控制协议_监听("127.0.0.1", -1, 1)},
      {"监听积压 -1", Tovra_传输控制协议_监听("127.0.0.1", 0, -1)},
      {"监听积压 2^31", Tovra_传输控制协议_监听("127.0.0.1", 0, 2147483648)},
      {"连接空主机", Tovra_传输控制协议_开始连接("", 80)},
      {"连接端口 65536", Tovra_传输控制协议_开始连接("127.0.0.1", 65536)},
      {"连接端口 -1", Tovra_传输控制协议_开始连接("127.0.0.1", -1)},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    EXPECT_EQ(例.结果, 对(-EINVAL, -1));
  }
  EXPECT_EQ(测试工具::打开的描述符数(), 之前);

  // Descriptor 0 is not read from: the maximum is checked first. The text version refuses
  // 4294967295 here, and the byte version below is tried with one more.
  for (整数 最大值 : {-1LL, 4294967295LL}) {
    SCOPED_TRACE(最大值);
    auto [状态, 值] = Tovra_传输控制协议_读取(0, 最大值);
    EXPECT_EQ(状态, -EINVAL);
    EXPECT_EQ(值.字节长度(), 0);
  }
  for (整数 最大值 : {-1LL, 4294967296LL}) {
    SCOPED_TRACE(最大值);
    EXPECT_EQ(Tovra_传输控制协议_读取字节串(0, 最大值).first, -EINVAL);
  }

  // Interest must be made up of bits 1 and 2 and not be empty; timeouts of -2 and of 2^31 are
  // refused too.
  struct {
    整数 关注, 超时;
  } 等待用例[] = {{0, 0}, {4, 0}, {-1, 0}, {1, -2}, {3, 2147483648}};
  for (const auto& 例 : 等待用例) {
    SCOPED_TRACE(testing::Message() << 例.关注 << " " << 例.超时);
    EXPECT_EQ(Tovra_传输控制协议_等待(0, 例.关注, 例.超时), 对(-EINVAL, 0));
  }
}

TEST(套接字参数, 已关闭的描述符给负的EBADF) {
  auto [状态, 描述符] = Tovra_传输控制协议_监听("127.0.0.1", 0, 1);
  ASSERT_EQ(状态, 0);
  EXPECT_EQ(Tovra_传输控制协议_关闭(描述符).first, 0);
  // The number is free again after the first close, so the second must report an error.
  EXPECT_EQ(Tovra_传输控制协议_关闭(描述符).first, -EBADF);
  EXPECT_EQ(Tovra_传输控制协议_等待(描述符, 1, 0), 对(-EBADF, 0));
  // A timeout of -1 waits without limit, so a closed descriptor has to be reported at once or the
  // test would hang.
  EXPECT_EQ(Tovra_传输控制协议_等待(描述符, 3, -1), 对(-EBADF, 0));
  EXPECT_EQ(Tovra_传输控制协议_读取(描述符, 10).first, -EBADF);
  EXPECT_EQ(Tovra_传输控制协议_读取字节串(描述符, 100000).first, -EBADF);
  EXPECT_EQ(Tovra_传输控制协议_接受(描述符), 对(-EBADF, -1));
  EXPECT_EQ(Tovra_传输控制协议_获取本地端口(描述符), 对(-EBADF, -1));
  // Completing a connection hands the given descriptor back even on failure, where accept gives
  // -1.
  EXPECT_EQ(Tovra_传输控制协议_完成连接(描述符), 对(-EBADF, 描述符));
  EXPECT_EQ(Tovra_传输控制协议_关闭写入(描述符).first, -EBADF);
}

// 负的或放不进 int 的描述符：既不能截断成别的描述符，也不能让 poll 忽略后一直等。
TEST(套接字参数, 超出范围的描述符给负的EBADF而不碰别的描述符) {
  auto [状态, 描述符] = Tovra_传输控制协议_监听("127.0.0.1", 0, 1);
  ASSERT_EQ(状态, 0);
  // The low 32 bits equal the open descriptor, so cutting the number down to int would close the
  // listener.
  整数 截断后同号 = 描述符 + (1LL << 32);
  EXPECT_EQ(Tovra_传输控制协议_关闭(截断后同号).first, -EBADF);
  // Proves that the failed close did not reach the real listener.
  EXPECT_TRUE(仍然打开(描述符));
  EXPECT_EQ(Tovra_传输控制协议_等待(-1, 1, 0), 对(-EBADF, 0));
  EXPECT_EQ(Tovra_传输控制协议_等待(截断后同号, 1, 0), 对(-EBADF, 0));
  EXPECT_EQ(Tovra_传输控制协议_关闭(描述符).first, 0);
}

TEST(套接字监听, 端口被占时试完所有地址给负的EADDRINUSE且不留描述符) {
  auto [占状态, 占] = Tovra_传输控制协议_监听("", 0, 1);  // 通配地址：解析器可能给出 IPv4 与 IPv6 两项
  ASSERT_EQ(占状态, 0);
  auto [口状态, 端口] = Tovra_传输控制协议_获取本地端口(占);
  ASSERT_EQ(口状态, 0);
  // The wildcard address and the loopback address both collide with the wildcard listener.
  for (const char* 主机 : {"", "127.0.0.1"}) {
    SCOPED_TRACE(主机);
    整数 之前 = 测试工具::打开的描述符数();
    auto 结果 = Tovra_传输控制协议_监听(字符串::复制(主机), 端口, 1);
    EXPECT_EQ(结果, 对(-EADDRINUSE, -1));
    // Sockets made while trying the addresses must be closed again when the last one fails.
    EXPECT_EQ(测试工具::打开的描述符数(), 之前);
  }
  EXPECT_EQ(Tovra_传输控制协议_错误消息(-EADDRINUSE).视图(), std::strerror(EADDRINUSE));
  ::close(static_cast<int>(占));
}

TEST(套接字连接, 无人监听的端口在完成连接时报拒绝且不关闭套接字) {
  auto [听状态, 听] = Tovra_传输控制协议_监听("127.0.0.1", 0, 1);
  ASSERT_EQ(听状态, 0);
  整数 端口 = Tovra_传输控制协议_获取本地端口(听).second;
  ::close(static_cast<int>(听));  // 端口空出来，连上去只会被拒绝

  auto [状态, 描述符] = Tovra_传输控制协议_开始连接("127.0.0.1", 端口);
  // The refusal can arrive later or at once, and both are accepted; only in the first case does
  // the caller get a descriptor to close.
  if (状态 == 1) {
    EXPECT_GE(描述符, 0);
    ASSERT_EQ(Tovra_传输控制协议_等待(描述符, 2, 等上限毫秒).first, 0);
    auto [完状态, 完值] = Tovra_传输控制协议_完成连接(描述符);
    EXPECT_EQ(完状态, -ECONNREFUSED);
    EXPECT_EQ(完值, 描述符);
    // Completing reports the failure but leaves the socket to the caller, who still has to close
    // it.
    EXPECT_TRUE(仍然打开(描述符));
    ::close(static_cast<int>(描述符));
  } else {
    EXPECT_EQ(状态, -ECONNREFUSED);  // 回环上也可能当场就被拒
    EXPECT_EQ(描述符, -1);
  }
}

// 标签超过 63 字节的名字在组查询时就被拒，解析器不发任何报文。
TEST(套接字连接, 解析不了的主机给解析器状态与解析器的文字) {
  // 64 letters, one more than a label may have.
  std::string 名字 = std::string(64, 'a') + ".invalid";
  整数 之前 = 测试工具::打开的描述符数();
  auto [状态, 值] = Tovra_传输控制协议_开始连接(字符串::复制(名字), 80);
  // Resolver errors lie within 100 of -20000, which sets them apart from errno values.
  EXPECT_GE(状态, -20100);
  EXPECT_LE(状态, -19900);
  EXPECT_EQ(值, -1);
  EXPECT_EQ(Tovra_传输控制协议_错误消息(状态).视图(),
            ::gai_strerror(static_cast<int>(状态 + 20000)));
  auto [听状态, 听值] = Tovra_传输控制协议_监听(字符串::复制(名字), 0, 1);
  EXPECT_GE(听状态, -20100);
  EXPECT_LE(听状态, -19900);
  EXPECT_EQ(听值, -1);
  EXPECT_EQ(测试工具::打开的描述符数(), 之前);
}

TEST(套接字错误消息, 解析器范围与三十一位规则) {
  // Within 100 of -20000 the resolver's text is used. Outside it the absolute value is taken as
  // errno, so -20101 becomes 20101; a value that does not fit in 31 bits, such as -2147483648,
  // gives the text for EINVAL.
  struct {
    整数 状态;
    std::string 期望;
  } 用例[] = {
      {-EINVAL, std::strerror(EINVAL)},
      {-EPIPE, std::strerror(EPIPE)},
      {EPIPE, std::strerror(EPIPE)},  // 取绝对值
      {-2147483647LL, std::strerror(2147483647)},
      {-2147483648LL, std::strerror(EINVAL)},
      {-(1LL << 40), std::strerror(EINVAL)},
      {INT64_MIN, std::strerror(EINVAL)},
      {INT64_MAX, std::strerror(EINVAL)},
      {EAI_NONAME - 20000, ::gai_strerror(EAI_NONAME)},
      {-20000 - 100, ::gai_strerror(-100)},
      {-20000 + 100, ::gai_strerror(100)},
      {-20000 - 101, std::strerror(20101)},
      {-20000 + 101, std::strerror(19899)},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.状态);
    字符串 消息 = Tovra_传输控制协议_错误消息(例.状态);
    EXPECT_EQ(消息.视图(), 例.期望);
    EXPECT_FALSE(消息.是静态的());
  }
}

TEST(套接字准备, 设置非阻塞且执行时关闭) {
  int 描述符 = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(描述符, 0);
  // A plain socket starts with neither flag, so the check after the call shows that the call set
  // them.
  EXPECT_FALSE(非阻塞且执行时关闭(描述符));
  EXPECT_EQ(设置套接字非阻塞且执行时关闭(描述符), 0);
  EXPECT_TRUE(非阻塞且执行时关闭(描述符));
  ::close(描述符);
  errno = 0;
  // This function reports failure as -1 with errno, not as a negative error number like the calls
  // above.
  EXPECT_EQ(设置套接字非阻塞且执行时关闭(描述符), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
