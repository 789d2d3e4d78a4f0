// 只对并发网页服务器：闲着的、慢慢送头的、不读答复的客户都不耽误别的客户；同时的连接到了上限时，
// 新连接在监听队列里等，有连接结束才接着服务。两个服务器共有的行为在 tests/简易网页服务器/ 里对两者各跑一遍。
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "并发网页服务器/入口.hpp"
#include "tests/工具/进程状态.hpp"
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

using namespace 网页服务器测试;

namespace {

// A suite of its own over the shared fixture, so it can be instantiated below with just the
// servers that 并发的 picks.
class 并发 : public 网页服务器 {};

// 只有并发网页服务器这一个。
std::vector<被测程序> 并发的() {
  std::vector<被测程序> 选;
  for (const 被测程序& 程序 : 被测程序们())
    if (!程序.一次一个) 选.push_back(程序);
  return 选;
}

// 套 上在 时限 内有没有可读的（答复来了、或对端关了）。
bool 有动静(int 套, std::chrono::milliseconds 时限) {
  pollfd 项{套, POLLIN, 0};
  // poll reports a hang-up even though only POLLIN was asked for; a timeout gives 0 and an error
  // −1, and both count as no movement.
  return ::poll(&项, 1, static_cast<int>(时限.count())) > 0;
}

}  // namespace

TEST(并发网页服务器, 连接上限是描述符上限减去保留后的四分之三) {
  // 16 descriptors are set aside and three quarters of the rest are used, rounded down: (1024 −
  // 16) × 3 / 4 = 756, and 18 gives 2 × 3 / 4 = 1. Where the result would be 0 or negative, as for
  // 17 or 0, the limit is still 1.
  struct {
    整数 描述符上限, 上限;
  } 用例[] = {{1024, 756}, {20000, 14988}, {65536, 49140}, {24, 6}, {18, 1}, {17, 1}, {16, 1}, {0, 1}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.描述符上限);
    EXPECT_EQ(并发网页服务器::入口::连接上限(例.描述符上限), 例.上限);
  }
}

TEST_P(并发, 闲着与慢慢送头的连接不耽误别人的答复) {
  std::vector<int> 闲;
  for (int 个 = 0; 个 < 5; ++个) 闲.push_back(连到(端口_));  // 连上什么也不送
  const int 慢 = 连到(端口_);
  // No blank line follows, so the request head stays unfinished while 慢送 adds one byte every 50
  // ms.
  全送(慢, "GET /a.txt HTTP/1.1\r\nX: ");
  std::atomic<bool> 停{false};
  std::thread 慢送([&] {
    for (int 次 = 0; 次 < 20 && !停; ++次) {
      std::this_thread::sleep_for(50ms);
      全送(慢, "a");
    }
  });
  for (int 次 = 0; 次 < 5; ++次) {
    SCOPED_TRACE(次);
    const auto 起 = std::chrono::steady_clock::now();
    EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));
    EXPECT_LT(std::chrono::steady_clock::now() - 起, 500ms);
  }
  停 = true;
  // Joining first keeps 慢送 from putting another byte after the blank line that ends the head.
  慢送.join();
  全送(慢, "\r\n\r\n");  // 慢的那个送完了头，也得到它的答复
  EXPECT_EQ(读到关闭(慢, 2s), 答("200 OK", 纯文本, "hello\n"));
  ::close(慢);
  for (int 套 : 闲) {
    EXPECT_FALSE(有动静(套, 0ms));  // 还在等它们的请求
    ::close(套);
  }
  EXPECT_EQ(服务器_.标准错误(), "");
}

TEST_P(并发, 不读答复的客户只占着它自己的缓冲而别人照常) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "消毒器的影子内存与隔离区让常驻内存量不出服务器自己用了多少";
#endif
  写文件(根_ / "大.bin", std::string(64u << 20, 'b'));
  const auto 常驻 = [&] { return 测试工具::状态千字节("VmRSS", 服务器_.进程号()); };
  EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));  // 先把平常要的都要过
  const auto 之前 = 常驻();
  std::vector<int> 不读;
  for (int 个 = 0; 个 < 4; ++个) {
    const int 套 = 连到(端口_);
    全送(套, "GET /大.bin HTTP/1.1\r\n\r\n");
    不读.push_back(套);
  }
  std::this_thread::sleep_for(300ms);  // 让服务器把各自的缓冲写满、停下
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - 起, 500ms);
  // VmRSS is in kilobytes, so the four connections together may add less than 4 MiB, against 256
  // MiB of answers.
  EXPECT_LT(常驻() - 之前, 4u * 1024);  // 四个 64 MiB 的答复没有一个读进内存
  for (int 套 : 不读) ::close(套);
  仍然正常();
}

TEST_P(并发, 同时的连接到了上限时新连接在队列里等到有连接结束) {
  // 描述符上限 22：连接上限是 (22 − 16) × 3 / 4 = 4
  服务器进程 服务器;
  const int 端口 = 空闲端口();
  fs::create_directory(夹_ / "上限");
  ASSERT_TRUE(服务器.启动(根_, {"--本机", std::to_string(端口)}, 夹_ / "上限", [] {
    // Soft and hard limit are both 22, since a process may raise its soft limit up to the hard
    // one.
    const rlimit 限{22, 22};
    return ::setrlimit(RLIMIT_NOFILE, &限) == 0;
  }, 程序().路径)) << 服务器.标准错误();
  std::vector<int> 闲;
  for (int 个 = 0; 个 < 4; ++个) 闲.push_back(连到(端口));
  std::this_thread::sleep_for(100ms);  // 四个都接受了
  const int 第五 = 连到(端口);  // 连得上（在监听队列里），但不被接受
  全送(第五, "GET /a.txt HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(有动静(第五, 300ms));
  ::close(闲.back());  // 一个闲连接走了：它得 400 结束，第五个被接受
  闲.pop_back();
  const auto 起 = std::chrono::steady_clock::now();
  EXPECT_EQ(读到关闭(第五, 2s), 答("200 OK", 纯文本, "hello\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - 起, 1s);
  ::close(第五);
  for (int 套 : 闲) ::close(套);
  EXPECT_EQ(服务器.标准错误(), "");
}

INSTANTIATE_TEST_SUITE_P(, 并发, testing::ValuesIn(并发的()),
                         [](const testing::TestParamInfo<被测程序>& 信息) { return 信息.param.参数名; });
