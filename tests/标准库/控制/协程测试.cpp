// 协程跑在调度器上：co_await 任务与协程、事故怎样传回、长链不压栈。
#include "标准库/控制/异步.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/工具/事故消息.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 异常 = 标准库::语言核心::异常;
using 异步::协程;
using 异步::异步任务状态情况;

using 测试工具::事故消息;

class 协程调度 : public testing::Test {
 protected:
  void SetUp() override { 异步::初始化(); }
  void TearDown() override { 异步::初始化(); }
};

协程<整数> 加一(异步::异步任务<整数> 任务) { co_return (co_await 任务) + 1; }

TEST_F(协程调度, 派生协程是普通的任务) {
  auto 任务 = 异步::派生协程(加一(异步::立即完成(整数{41})));
  EXPECT_EQ(任务.状态格()->情况(), 异步任务状态情况::任务待运行);
  EXPECT_EQ(异步::完成了吗(任务), 阴);
  EXPECT_EQ(异步::等待(任务), 42);
  EXPECT_EQ(异步::运行([] { return 异步::等待(异步::派生协程(加一(异步::立即完成(整数{1})))); }), 2);
}

TEST_F(协程调度, co_await没完成的任务挂起而不嵌套调度器) {
  // 协程排在它等的任务前面：它挂起，调度器接着跑那个任务，任务完成后才恢复它。
  std::vector<std::string> 顺序;
  std::optional<异步::异步任务<整数>> 后来的;
  auto 等的 = [&]() -> 协程<整数> {
    顺序.push_back("协程开始");
    const 整数 值 = co_await *后来的;
    顺序.push_back("协程恢复");
    co_return 值 * 2;
  };
  auto 协任务 = 异步::派生协程(等的());
  后来的 = 异步::派生([&] {
    顺序.push_back("任务");
    return 整数{7};
  });
  EXPECT_EQ(异步::执行下一个任务(), 阳);
  EXPECT_EQ(异步::执行下一个任务(), 阳);
  EXPECT_EQ(顺序, (std::vector<std::string>{"协程开始", "任务"}));
  EXPECT_EQ(异步::完成了吗(协任务), 阴);
  EXPECT_EQ(异步::执行下一个任务(), 阳);  // 任务完成时协程排进了队列
  EXPECT_EQ(异步::完成了吗(协任务), 阳);
  EXPECT_EQ(异步::等待(协任务), 14);
  EXPECT_EQ(顺序, (std::vector<std::string>{"协程开始", "任务", "协程恢复"}));
  EXPECT_EQ(异步::执行下一个任务(), 阴);
}

TEST_F(协程调度, 事故经co_await以同样的消息传回) {
  // 任务的失败在 co_await 处再发生；协程里没接住的事故使它的任务失败，消息不变。
  auto 坏任务 = 异步::派生([]() -> 整数 { 异常::发生事故("读坏了"); });
  auto 坏协程 = [](异步::异步任务<整数> 任务) -> 协程<整数> { co_return co_await 任务; };
  auto 自己坏 = []() -> 协程<整数> {
    异常::发生事故("协程坏了");
    co_return 0;
  };
  auto 上层 = [](协程<整数> 子) -> 协程<整数> { co_return (co_await std::move(子)) + 1; };
  struct {
    异步::异步任务<整数> 任务;
    std::string 消息;
  } 用例[] = {
      {异步::派生协程(坏协程(坏任务)), "读坏了"},
      {异步::派生协程(自己坏()), "协程坏了"},
  };
  for (auto& 例 : 用例) {
    SCOPED_TRACE(例.消息);
    EXPECT_EQ(事故消息([&] { (void)异步::等待(例.任务); }), 例.消息);
    EXPECT_EQ(例.任务.状态格()->情况(), 异步任务状态情况::任务失败);
    EXPECT_EQ(例.任务.状态格()->消息().视图(), 例.消息);
  }
  // 子协程的事故穿过上层协程，以同样的消息到达任务。
  auto 外层 = 异步::派生协程(上层(自己坏()));
  EXPECT_EQ(事故消息([&] { (void)异步::等待(外层); }), "协程坏了");
  // 等一个失败了的协程任务：同样。
  auto 第二层 = 异步::派生协程(坏协程(外层));
  EXPECT_EQ(事故消息([&] { (void)异步::等待(第二层); }), "协程坏了");
  // 之后调度器照常可用。
  EXPECT_EQ(异步::等待(异步::派生协程(加一(异步::立即完成(整数{0})))), 1);
}

TEST_F(协程调度, 几个协程等同一个任务都恢复) {
  auto 共同 = 异步::派生([] { return 整数{10}; });
  std::vector<异步::异步任务<整数>> 们;
  for (int 号 = 0; 号 < 3; ++号) 们.push_back(异步::派生协程(加一(共同)));
  for (auto& 任务 : 们) EXPECT_EQ(异步::等待(任务), 11);
}

协程<整数> 链(整数 层) {
  if (层 == 0) co_return 0;
  co_return (co_await 链(层 - 1)) + 1;
}

协程<整数> 任务链(整数 层) {
  if (层 == 0) co_return 0;
  co_return (co_await 异步::派生协程(任务链(层 - 1))) + 1;
}

TEST_F(协程调度, 一百万层互相等的协程不压栈) {
  // 嵌套的等待在一万层之外就用尽栈（见 嵌套等待 的测试）；协程一层层的 co_await 都由一个循环恢复。
  EXPECT_EQ(异步::等待(异步::派生协程(链(1000000))), 1000000);
  // 每层是一个派生的任务：挂起的协程经调度队列恢复，同样不压栈。
  EXPECT_EQ(异步::等待(异步::派生协程(任务链(100000))), 100000);
}

TEST_F(协程调度, 睡眠按期限先后醒来而别的任务照跑) {
  std::vector<int> 醒来;
  auto 睡 = [&](int 毫秒) -> 协程<单元> {
    co_await 异步::睡眠(毫秒);
    醒来.push_back(毫秒);
    co_return 单元{};
  };
  const auto 起 = std::chrono::steady_clock::now();
  std::vector<异步::异步任务<单元>> 们;
  for (int 毫秒 : {30, 10, 20, 0}) 们.push_back(异步::派生协程(睡(毫秒)));
  bool 跑过 = false;
  auto 普通 = 异步::派生([&] { 跑过 = true; });
  for (auto& 任务 : 们) (void)异步::等待(任务);
  EXPECT_TRUE(跑过);
  EXPECT_EQ(醒来, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_GE(std::chrono::steady_clock::now() - 起, std::chrono::milliseconds(30));
  EXPECT_EQ(异步::推进输入输出(), 阴);
}
}  // namespace
