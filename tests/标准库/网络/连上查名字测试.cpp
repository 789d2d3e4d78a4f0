// 协程的连上查名字：名字在后台线程里查，慢的查询不挡同一调度器上别的连接；连上的期限也管查名字；
// 字面地址一次也不查。慢的那一步由测试换上（运行时::内部::换查名字）。
#include "标准库/网络/异步传输控制协议.hpp"

#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/工具/协程回声.hpp"
#include "运行时支持库/原生/内部/名字查询.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
using namespace 标准库::网络::异步传输控制协议;
using namespace std::chrono_literals;
using 异步::协程;
using 时钟 = std::chrono::steady_clock;

// Atomic because 慢的查法 runs on a lookup thread while the coroutines and the test body read or set
// the same values.
std::atomic<int> 查过的次数{0};
std::atomic<bool> 放行{false};     // 调度器上的协程置它：查询线程等它
std::atomic<bool> 等到了放行{false};

// 主机名“慢-N”睡 N 毫秒再答 127.0.0.1；“等放行”等到调度器上的协程放行（至多十秒）再答；
// 别的名字答“查不到”。
运行时::名字答案 慢的查法(const std::string& 主机, 整数 端口) {
  ++查过的次数;
  if (主机 == "等放行") {
    const auto 到 = 时钟::now() + 10s;
    while (!放行 && 时钟::now() < 到) std::this_thread::sleep_for(1ms);
    // Tells a real release from running into the ten-second deadline. The lookup answers either
    // way, so a successful connection alone would not prove that the echo kept moving.
    等到了放行 = 放行.load();
    return 运行时::查名字("127.0.0.1", 端口);
  }
  if (!主机.starts_with("慢-")) return {EAI_NONAME - 20000, {}};
  // For "慢-3000" the prefix is cut off, leaving "3000", a sleep of three seconds. A suffix that is
  // not a number makes std::stoi throw.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(主机.substr(std::string("慢-").size()))));
  return 运行时::查名字("127.0.0.1", 端口);
}

整数 毫秒(时钟::duration 时长) { return std::chrono::duration_cast<std::chrono::milliseconds>(时长).count(); }

struct 连上的经过 {
  异步::异步结果情况 情况 = 异步::异步结果情况::已取消;
  整数 用时毫秒 = 0;
};

// 限 从这里的调用算起：前面搭回声的时间不算在内。
协程<void> 连上看看(字符串 主机, 整数 端口, std::chrono::milliseconds 限, 连上的经过& 经过, bool& 停) {
  const auto 起 = 时钟::now();
  const auto 结果 = co_await 连接::连上(主机, 端口, 限);
  经过 = {结果.情况(), 毫秒(时钟::now() - 起)};
  co_await 异步::睡眠(100ms);  // 回声客户在查完之后再来回几次
  停 = true;
}

// 回声客户来回够 次数 之后才放行查询：名字在调度器的线程上查时，回声不动，放行永远等不到。
协程<void> 够了就放行(const 测试工具::回声经过& 回声, int 次数) {
  while (回声.来回数 < 次数) co_await 异步::睡眠(5ms);
  放行 = true;
}

// 回声服务器与每 10 毫秒来回一次的回声客户（连字面地址）跑着，同时连上 主机。
协程<void> 一边回声一边连上(字符串 主机, std::chrono::milliseconds 限, 连上的经过& 经过, 测试工具::回声经过& 回声) {
  const 连接 听 = 连接::监听("127.0.0.1", 0, 16).取出();
  const 整数 端口 = 听.本地端口().值();
  const auto 服务器 = 异步::派生协程(测试工具::回声服务器(听));
  const auto 客户 = 异步::派生协程(测试工具::回声客户(端口, 回声, 10ms));
  // 经过 and 回声 are references held across suspensions, so the caller's objects must live until 运行协程
  // returns.
  co_await 连上看看(主机, 端口, 限, 经过, 回声.停);
  co_await 客户;
}

class 连上查名字 : public testing::Test {
 protected:
  void SetUp() override {
    异步::初始化();
    // The previous lookup function is kept so that TearDown can put it back for other tests.
    原来的_ = 运行时::内部::换查名字(慢的查法);
    查过的次数 = 0;
    放行 = false;
    等到了放行 = false;
  }
  void TearDown() override {
    运行时::内部::换查名字(原来的_);
    异步::初始化();
  }

 private:
  运行时::内部::查名字函数 原来的_ = nullptr;
};

}  // namespace

TEST_F(连上查名字, 慢的查询不挡别的连接的回声) {
  // 查询要等回声来回二十次才答：不看时钟，只看查名字时回声动没动。
  连上的经过 经过;
  测试工具::回声经过 回声;
  const auto 放行者 = 异步::派生协程(够了就放行(回声, 20));
  // The 15 s limit is longer than the ten seconds 慢的查法 waits, so a release that never comes shows
  // up as 等到了放行 being false and not as a timeout.
  异步::运行协程(一边回声一边连上("等放行", 15s, 经过, 回声));
  EXPECT_TRUE(等到了放行);
  EXPECT_EQ(经过.情况, 异步::异步结果情况::成功);
  EXPECT_GE(回声.来回数, 20);
}

TEST_F(连上查名字, 连上的期限也管查名字) {
  连上的经过 经过;
  测试工具::回声经过 回声;
  异步::运行协程(一边回声一边连上("慢-3000", 300ms, 经过, 回声));
  EXPECT_EQ(经过.情况, 异步::异步结果情况::已超时);
  // 毫秒 drops fractions, so 299.9 ms counts as 299; the bound sits a little under the 300 ms limit.
  EXPECT_GE(经过.用时毫秒, 290);
  EXPECT_LT(经过.用时毫秒, 2000);  // 不等那三秒的查询
  EXPECT_LT(回声.最长间隔毫秒, 2000);  // 名字在同一线程上查时，这里是整整三秒
}

TEST_F(连上查名字, 字面地址不查而查不到的名字是解析失败) {
  连上的经过 经过;
  测试工具::回声经过 回声;
  异步::运行协程(一边回声一边连上("::1", 2s, 经过, 回声));  // 只在 127.0.0.1 上听：连不上
  EXPECT_EQ(经过.情况, 异步::异步结果情况::失败);
  EXPECT_EQ(查过的次数, 0);
  const 整数 查不到 = 异步::运行协程([]() -> 协程<整数> {
    const auto 结果 = co_await 连接::连上("查不到的名字", 80, 2s);
    // Success and timeout both become 0, which cannot equal the error code expected below.
    co_return 结果.情况() == 异步::异步结果情况::失败 ? 结果.状态() : 0;
  }());
  EXPECT_EQ(查不到, EAI_NONAME - 20000);
  EXPECT_EQ(查过的次数, 1);
}
