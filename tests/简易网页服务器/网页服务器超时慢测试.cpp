// 对着构建好的服务器等满真实的超时：一次等待五秒没有动静、接受后六十秒头还没到齐、
// 写答复时停顿五秒。等待逻辑本身在 连接读写测试.cpp 里用毫秒测；这几项标着 slow，
// 平常的测试命令跳过，CI 照跑。
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace 网页服务器测试;

TEST_P(网页服务器, 五秒没有动静答四零八) {
  int 套 = 连到(端口_);
  全送(套, "GET /a.txt HTTP/1.1\r\n");
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(读到关闭(套, 15s), 错("408 Request Timeout", "读取请求超时"));
  // The clock starts only after the bytes were sent, so the bound sits half a second below the
  // real limit.
  EXPECT_GE(std::chrono::steady_clock::now() - 起, 4500ms);
  ::close(套);
  仍然正常();
}

TEST_P(网页服务器, 慢慢送的请求头在接受后六十秒答四零八) {
  // 每两秒送一个字节，每次等待都不会超过五秒；整个头的期限仍从接受起算
  int 套 = 连到(端口_);
  全送(套, "GET /a.txt HTTP/1.1\r\nX: ");
  const auto 起 = std::chrono::steady_clock::now();
  std::string 收;
  // Without a limit on the whole header this loop would run for about 100 seconds, 50 rounds of
  // two seconds, so a timely answer is clearly told apart.
  for (int 次 = 0; 次 < 50 && 收.empty(); ++次) {
    全送(套, "a");
    pollfd 项{套, POLLIN, 0};
    // The poll serves as the two-second pause between bytes and ends early once the answer
    // arrives.
    if (::poll(&项, 1, 2000) > 0) 收 = 读到关闭(套);
  }
  const auto 用时 = std::chrono::steady_clock::now() - 起;
  EXPECT_EQ(收, 错("408 Request Timeout", "读取请求超时"));
  EXPECT_GE(用时, 58s);
  EXPECT_LE(用时, 75s);  // 没有整头期限的话，要送完五十个字节再等五秒才会答
  ::close(套);
  仍然正常();
}

TEST_P(网页服务器, 写不动时五秒后放弃并接着服务) {
  const std::string 大(16 * 1024 * 1024, 'z');
  写文件(根_ / "huge.bin", 大);
  const std::string 要 = "GET /huge.bin HTTP/1.1\r\n\r\n";
  // 一直不读：五秒写不动就放弃；一次一个的服务器让下一个连接等这么久之后才照常答复
  const int 套 = 小缓冲连到(端口_, 4096);
  ASSERT_GE(套, 0);
  全送(套, 要);
  std::this_thread::sleep_for(200ms);
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));
  if (程序().一次一个) {
    // The silent connection had already used 200 ms of its five seconds, so the bound is kept
    // below the rest.
    EXPECT_GE(std::chrono::steady_clock::now() - 起, 4s);
  } else {  // 别的连接立刻答；不读的这个照样五秒后放弃
    EXPECT_LT(std::chrono::steady_clock::now() - 起, 1s);
    // Sleeping until 5.5 seconds after 起 makes sure the limit has passed before the test starts
    // reading, which would otherwise let the transfer go on.
    std::this_thread::sleep_for(起 + 5500ms - std::chrono::steady_clock::now());
  }
  EXPECT_LT(读到关闭(套).size(), 大.size());  // 放弃了：没送完
  ::close(套);
  EXPECT_TRUE(服务器_.还活着());
}

对每个服务器(网页服务器);
