// 名字查询：字面地址不查；就地查与 getaddrinfo 同样的答案；后台查经 eventfd 交回，慢的查询不挡别的，
// 放弃了的照样收场、不留描述符。慢的那一步由测试换上（内部::换查名字）。
#include "运行时支持库/原生/名字查询.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/描述符计数.hpp"
#include "运行时支持库/原生/内部/名字查询.hpp"
#include "运行时支持库/原生/套接字.hpp"

using namespace std::chrono_literals;
using 运行时::名字答案;
using 运行时::套接字地址;

namespace {

// 地址写成“文字:端口”。
std::string 写出(const 套接字地址& 址) {
  // Big enough for the longest IPv6 text with its terminator, so both families fit. Another family
  // leaves it empty and the result is ":0".
  char 文字[INET6_ADDRSTRLEN] = {};
  int 端口 = 0;
  if (址.族() == AF_INET) {
    const auto* 四 = reinterpret_cast<const sockaddr_in*>(&址.地址);
    ::inet_ntop(AF_INET, &四->sin_addr, 文字, sizeof 文字);
    // Ports are stored in network byte order.
    端口 = ntohs(四->sin_port);
  } else if (址.族() == AF_INET6) {
    const auto* 六 = reinterpret_cast<const sockaddr_in6*>(&址.地址);
    ::inet_ntop(AF_INET6, &六->sin6_addr, 文字, sizeof 文字);
    端口 = ntohs(六->sin6_port);
  }
  return std::string(文字) + ":" + std::to_string(端口);
}

std::vector<std::string> 写出(const 名字答案& 答) {
  // Keeps the order of the answer, so comparing two results also compares the order of their
  // addresses.
  std::vector<std::string> 各个;
  for (const auto& 址 : 答.地址们) 各个.push_back(写出(址));
  return 各个;
}

// 描述符在 毫秒 之内可读。
bool 可读(int 描述符, int 毫秒) {
  pollfd 项{描述符, POLLIN, 0};
  // poll returns the number of ready descriptors: 1 here, 0 on timeout and -1 on error, so both of
  // those count as not readable.
  return ::poll(&项, 1, 毫秒) == 1;
}

// 测试换上的那一步：主机名“慢-N”睡 N 毫秒再答 10.0.0.N；“坏”答解析失败；别的照 getaddrinfo 查。
名字答案 慢的查法(const std::string& 主机, 整数 端口) {
  // Resolver errors are shifted down by 20000, which keeps them apart from negated errno values.
  if (主机 == "坏") return {EAI_NONAME - 20000, {}};
  if (!主机.starts_with("慢-")) return 运行时::查名字(字符串::复制(主机), 端口);
  const int 毫秒 = std::stoi(主机.substr(std::strlen("慢-")));
  std::this_thread::sleep_for(std::chrono::milliseconds(毫秒));
  // The reply is a literal address, so the delay comes from the sleep and not from a real lookup.
  // The remainder keeps the last part in range: 600 gives 88.
  return 运行时::查名字(字符串::复制("10.0.0." + std::to_string(毫秒 % 256)), 端口);
}

// Swaps the lookup step for each test and puts the previous one back afterwards. The replacement
// is shared state, so leaving it in would slow or falsify later tests.
class 换上慢的查法 : public testing::Test {
 protected:
  void SetUp() override { 原来的_ = 运行时::内部::换查名字(慢的查法); }
  void TearDown() override { 运行时::内部::换查名字(原来的_); }

 private:
  运行时::内部::查名字函数 原来的_ = nullptr;
};

}  // namespace

TEST(名字查询, 字面地址不查) {
  // The short form 127.1 is not accepted as a literal, and ports outside 0 to 65535 are refused
  // even with a good address.
  struct {
    const char* 主机;
    整数 端口;
    const char* 期望;  // 空的即不是字面地址
  } 用例[] = {
      {"127.0.0.1", 80, "127.0.0.1:80"}, {"::1", 8080, "::1:8080"},  {"0.0.0.0", 0, "0.0.0.0:0"},
      {"fe80::1:2", 65535, "fe80::1:2:65535"}, {"localhost", 80, ""},  {"127.1", 80, ""},
      {"127.0.0.1", 65536, ""},           {"127.0.0.1", -1, ""},       {"", 80, ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.主机) + " " + std::to_string(例.端口));
    const auto 址 = 运行时::字面地址(字符串::复制(例.主机), 例.端口);
    EXPECT_EQ(址 ? 写出(*址) : "", 例.期望);
  }
}

TEST(名字查询, 就地查与后台查的答案相同) {
  for (const char* 主机 : {"localhost", "127.0.0.1", "没有这个主机.invalid"}) {
    SCOPED_TRACE(主机);
    const 名字答案 就地 = 运行时::查名字(字符串::复制(主机), 443);
    运行时::后台查名字 后台(字符串::复制(主机), 443);
    // The test gets its own copy of the descriptor and has to close it; the query keeps its own.
    auto [状态, 描述符] = 后台.复制描述符();
    ASSERT_EQ(状态, 0);
    EXPECT_TRUE(可读(描述符, 5000));
    ::close(描述符);
    // Readability is the signal that the answer is there, so it must be available right after the
    // wait.
    ASSERT_TRUE(后台.有答案吗());
    const 名字答案 后台的 = 后台.取答案();
    // A failed lookup must agree too: the unknown host has to give the same status both ways.
    EXPECT_EQ(后台的.状态, 就地.状态);
    EXPECT_EQ(写出(后台的), 写出(就地));
    if (就地.状态 == 0) {
      EXPECT_FALSE(就地.地址们.empty());
    } else {  // 解析失败的文字与开始连接的一样给得出
      EXPECT_LE(std::abs(就地.状态 + 20000), 100);
      EXPECT_FALSE(Tovra_传输控制协议_错误消息(就地.状态).为空());
    }
  }
  EXPECT_EQ(运行时::查名字("", 80).状态, -EINVAL);
  EXPECT_EQ(运行时::查名字("localhost", 70000).状态, -EINVAL);
}

TEST_F(换上慢的查法, 慢的查询不挡别的且放弃了的不留描述符) {
  // Taken before any query starts, as the baseline for the leak check at the end.
  const int 描述符数 = 测试工具::打开的描述符数();
  {
    运行时::后台查名字 慢(字符串("慢-600"), 80);
    运行时::后台查名字 快(字符串("慢-1"), 80);
    auto [状态, 快的描述符] = 快.复制描述符();
    ASSERT_EQ(状态, 0);
    // The slow query sleeps 600 milliseconds, so being ready within 400 shows that the two run
    // side by side.
    EXPECT_TRUE(可读(快的描述符, 400));  // 快的不排在慢的后面
    ::close(快的描述符);
    EXPECT_EQ(写出(快.取答案()), std::vector<std::string>{"10.0.0.1:80"});
    // Still unanswered at this point, so leaving the block abandons a query that is under way.
    EXPECT_FALSE(慢.有答案吗());
    运行时::后台查名字 坏(字符串("坏"), 80);
    auto [坏的状态, 坏的描述符] = 坏.复制描述符();
    ASSERT_EQ(坏的状态, 0);
    EXPECT_TRUE(可读(坏的描述符, 1000));
    ::close(坏的描述符);
    // A failure also makes the descriptor readable and is handed over like an answer.
    EXPECT_EQ(坏.取答案().状态, EAI_NONAME - 20000);
  }  // 慢的在查着就被放弃：查完扔掉答案，eventfd 随之关上
  // Longer than the 600 milliseconds of the abandoned query, so its thread has finished and closed
  // the eventfd before the count.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
}

TEST_F(换上慢的查法, 许多慢查询同时查而后台线程有上限) {
  const auto 起 = std::chrono::steady_clock::now();
  std::vector<运行时::后台查名字> 各个;
  // All 32 are queued before the first wait; waiting inside this loop would run them one after
  // another.
  for (int 第 = 0; 第 < 32; ++第) 各个.emplace_back(字符串("慢-200"), 80);
  for (auto& 一个 : 各个) {
    auto [状态, 描述符] = 一个.复制描述符();
    ASSERT_EQ(状态, 0);
    EXPECT_TRUE(可读(描述符, 5000));
    ::close(描述符);
    EXPECT_EQ(写出(一个.取答案()), std::vector<std::string>{"10.0.0.200:80"});
  }
  // 16 个线程两轮查完：远不到一个接一个的 32 × 200 毫秒。
  EXPECT_LT(std::chrono::steady_clock::now() - 起, 3s);
  EXPECT_LE(运行时::内部::后台线程数(), 16);
}
