// 协程跑在调度器上：co_await 任务与协程、事故怎样传回、长链不压栈、取消、顶层的 运行协程。
#include "标准库/控制/异步.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/工具/事故消息.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/工具/进程状态.hpp"
#include "标准库/控制/内部/调度器探针.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 异常 = 标准库::语言核心::异常;
namespace 探针 = 标准库::控制::异步::探针;
using namespace std::chrono_literals;
using 异步::协程;
using 异步::异步任务状态情况;

using 测试工具::事故消息;

const std::string 取消了 = "异步任务已取消";

// Starting afresh on both sides keeps queued tasks and timers of one test out of the next, and
// drops those left behind that refer to its locals.
class 协程调度 : public testing::Test {
 protected:
  void SetUp() override { 异步::初始化(); }
  void TearDown() override { 异步::初始化(); }
};

template <class T>
异步任务状态情况 情况(const 异步::异步任务<T>& 任务) {
  return 任务.状态格()->情况();
}

// 任务失败时的消息；没失败为空。
template <class T>
std::optional<std::string> 失败消息(const 异步::异步任务<T>& 任务) {
  if (情况(任务) != 异步任务状态情况::任务失败) return std::nullopt;
  return std::string(任务.状态格()->消息().视图());
}

// The task is taken by value, so the coroutine frame holds its own handle across the suspension; a
// reference could dangle by the time it resumes.
协程<整数> 加一(异步::异步任务<整数> 任务) { co_return (co_await 任务) + 1; }

TEST_F(协程调度, 派生协程是普通的任务) {
  auto 任务 = 异步::派生协程(加一(异步::立即完成(整数{41})));
  // Spawning only queues the coroutine; its body has not started until 等待 drives the scheduler.
  EXPECT_EQ(情况(任务), 异步任务状态情况::任务待运行);
  EXPECT_EQ(异步::完成了吗(任务), 阴);
  EXPECT_EQ(异步::等待(任务), 42);
  EXPECT_EQ(异步::运行([] { return 异步::等待(异步::派生协程(加一(异步::立即完成(整数{1})))); }), 2);
  // 不带值的协程：co_return; 它的任务是 异步任务<单元>。
  bool 跑过 = false;
  // A coroutine lambda reaches its captures through the closure object, not through copies in the
  // frame, so 无值 must outlive the task. As a named local it does.
  auto 无值 = [&]() -> 协程<void> {
    跑过 = true;
    co_return;
  };
  const 异步::异步任务<单元> 无值任务 = 异步::派生协程(无值());
  (void)异步::等待(无值任务);
  EXPECT_TRUE(跑过);
}

TEST_F(协程调度, co_await没完成的任务挂起而不嵌套调度器) {
  // 协程排在它等的任务前面：它挂起，调度器接着跑那个任务，任务完成后才恢复它。
  std::vector<std::string> 顺序;
  // The coroutine has to be queued before the task it awaits, so the task is reached through an
  // optional filled in afterwards, before any step runs.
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
  // The first step runs the coroutine up to its co_await, the second runs the task; the coroutine
  // still has to wait for a third step.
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
      {异步::派生协程(上层(自己坏())), "协程坏了"},  // 子协程的事故穿过上层协程
  };
  for (auto& 例 : 用例) {
    SCOPED_TRACE(例.消息);
    EXPECT_EQ(事故消息([&] { (void)异步::等待(例.任务); }), 例.消息);
    EXPECT_EQ(失败消息(例.任务), 例.消息);
  }
  // 等一个失败了的协程任务：同样。之后调度器照常可用。
  EXPECT_EQ(事故消息([&] { (void)异步::等待(异步::派生协程(坏协程(用例[1].任务))); }), "协程坏了");
  EXPECT_EQ(异步::等待(异步::派生协程(加一(异步::立即完成(整数{0})))), 1);
}

TEST_F(协程调度, 不是消息的异常使任务以固定的文字失败而等它的都醒来) {
  // 抛出的别的值与 C++ 异常都不能让任务一直“运行中”：等它的协程与 等待 会永远挂着。
  const std::string 固定 = "协程抛出了不是消息的异常";
  // The three kinds are a library value that is not a message, a C++ exception and a bare int; all
  // must end in the same fixed text.
  const std::function<void()> 抛法[] = {
      [] { 异常::抛出异常(整数{5}); },
      [] { throw std::runtime_error("标准库的异常"); },
      [] { throw 42; },
  };
  for (std::size_t 序 = 0; 序 < std::size(抛法); ++序) {
    SCOPED_TRACE(序);
    auto 抛 = [](std::function<void()> 法) -> 协程<整数> {
      co_await 异步::睡眠(0ms);
      法();
      co_return 0;
    };
    auto 中间 = [](协程<整数> 子) -> 协程<整数> { co_return co_await std::move(子); };  // 穿过一层子协程
    const auto 任务 = 异步::派生协程(中间(抛(抛法[序])));
    auto 等它 = [](异步::异步任务<整数> 任务) -> 协程<std::string> {
      // The failure has to pass a further task and the co_await of 等它 as well; the to_string below
      // is never reached.
      const auto 结果 = co_await 异步::派生协程([](异步::异步任务<整数> 任务) -> 协程<整数> {
        co_return co_await 任务;
      }(任务));
      co_return std::to_string(结果);
    };
    const auto 等的 = 异步::派生协程(等它(任务));
    EXPECT_EQ(事故消息([&] { (void)异步::等待(任务); }), 固定);
    EXPECT_EQ(事故消息([&] { (void)异步::等待(等的); }), 固定);
  }
}

TEST_F(协程调度, 几个协程等同一个任务都恢复) {
  auto 共同 = 异步::派生([] { return 整数{10}; });
  std::vector<异步::异步任务<整数>> 们;
  for (int 号 = 0; 号 < 3; ++号) 们.push_back(异步::派生协程(加一(共同)));
  for (auto& 任务 : 们) EXPECT_EQ(异步::等待(任务), 11);
}

// Each level adds one to the level below, so 链(3) gives 0 + 1 + 1 + 1 = 3 and the result equals
// the depth. The children are awaited directly and all belong to one task.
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

// 一百万层的链，最深处睡着不醒：帧一层握着一层。睡的那一层另成一个函数，链上的帧才小。
协程<整数> 睡到底(std::shared_ptr<int> 记号) {
  // 记号 is a parameter by value, so this frame owns a reference as long as it is suspended; the
  // test sees the frame's destruction by it.
  co_await 异步::睡眠(24h);
  co_return *记号;
}
// The pointer is passed down and followed only at level 0, where the shared_ptr is copied. The
// pointed-to variable must therefore live and stay set until the chain has reached the bottom.
协程<整数> 睡着的链(整数 层, const std::shared_ptr<int>* 记号) {
  if (层 == 0) co_return co_await 睡到底(*记号);
  co_return (co_await 睡着的链(层 - 1, 记号)) + 1;
}

TEST_F(协程调度, 丢下的一百万层的链在重新初始化时拆掉而不递归) {
  // 每一帧拆它的子帧的话，百万层的析构就递归百万层，栈用尽。
  auto 记号 = std::make_shared<int>(0);
  const std::weak_ptr<int> 看着 = 记号;
  const auto 任务 = 异步::派生协程(睡着的链(1000000, &记号));
  while (探针::期限数() == 0) ASSERT_EQ(异步::执行下一个任务(), 阳);
  // By now a sleep is registered, so the bottom has its copy; dropping this one leaves the
  // innermost frame as the only owner.
  记号.reset();
  EXPECT_FALSE(看着.expired());
  异步::初始化();
  EXPECT_TRUE(看着.expired());  // 最深的那帧也拆掉了
  EXPECT_EQ(探针::协程任务数(), 0);
}

TEST(协程退出, 丢下的一百万层的链在进程退出时拆掉而不崩溃) {
  // Teardown at exit can be judged only from outside the process. A stack overflow would end the
  // child by a signal, which 运行到底 reports as −1.
  const 测试工具::运行结果 果 = 测试工具::运行到底({TOVRA_BUILD_DIR "/异步嵌套子程序", "丢下", "1000000"});
  EXPECT_EQ(果.状态, 0) << 果.错误;
  EXPECT_EQ(果.输出, "挂起 1000000\n");
}

TEST_F(协程调度, 睡眠按期限先后醒来而别的任务照跑) {
  std::vector<int> 醒来;
  auto 睡 = [&](int 毫秒) -> 协程<void> {
    co_await 异步::睡眠(std::chrono::milliseconds(毫秒));
    醒来.push_back(毫秒);
  };
  const auto 起 = std::chrono::steady_clock::now();
  std::vector<异步::异步任务<单元>> 们;
  // Spawned in the order 30, 10, 20, 0, yet expected to wake as 0, 10, 20, 30: the deadline
  // decides, not the place in the queue.
  for (int 毫秒 : {30, 10, 20, 0}) 们.push_back(异步::派生协程(睡(毫秒)));
  bool 跑过 = false;
  auto 普通 = 异步::派生([&] { 跑过 = true; });
  for (auto& 任务 : 们) (void)异步::等待(任务);
  EXPECT_TRUE(跑过);
  EXPECT_EQ(醒来, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_GE(std::chrono::steady_clock::now() - 起, 30ms);
  EXPECT_EQ(异步::推进输入输出(), 阴);
}

// 一对管道，两端都不阻塞；读端交给 自有描述符。
struct 管道 {
  int 写端 = -1;
  异步::自有描述符 读端;
  管道() {
    int 端[2];
    if (::pipe2(端, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    读端 = 异步::自有描述符(端[0]);
    写端 = 端[1];
  }
  ~管道() { ::close(写端); }
};

TEST_F(协程调度, 等就绪在描述符此刻已就绪时立即醒而不等下一次变化) {
  // 事件表是边沿触发的：数据早已在管道里、文件总是就绪，都不会再有“变化”可报。
  管道 管;
  ASSERT_EQ(::write(管.写端, "早", 3), 3);
  auto 等 = [](const 异步::自有描述符& 描, 整数 关注) -> 协程<整数> {
    const auto 就绪 = co_await 描.等就绪(关注, 2s);
    co_return 就绪.成功了吗() ? 就绪.值() : -1;
  };
  EXPECT_EQ(异步::等待(异步::派生协程(等(管.读端, 1))) & 1, 1);
  EXPECT_EQ(异步::等待(异步::派生协程(等(管.读端, 1))) & 1, 1);  // 没读走：还是就绪
  const int 文件 = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(文件, 0);
  const 异步::自有描述符 文件描(文件);
  EXPECT_EQ(异步::等待(异步::派生协程(等(文件描, 1))), 1);
  // 旧式的等待也一样：登记时就有数据的，下一轮就排进队列。
  bool 跑了 = false;
  // The callback is not run here: 推进输入输出 only queues it, and the loop below runs it.
  异步::注册输入输出等待(管.读端.号(), 1, [&] { 跑了 = true; });
  EXPECT_EQ(异步::推进输入输出(), 阳);
  while (异步::执行下一个任务()) {
  }
  EXPECT_TRUE(跑了);
}

TEST_F(协程调度, 取消在各种挂起处结束任务而等它的带着同样的失败醒来) {
  // 挂起在描述符、睡眠、别的任务上的协程；每个都有一个协程等着它。取消之后等待撤下，
  // 帧拆掉（局部的记号放掉），任务与等它的都以“异步任务已取消”结束。
  管道 管;
  const 异步::通道<整数> 空通道(1);
  const auto 永不完成 = 异步::派生协程([]() -> 协程<整数> {
    co_await 异步::睡眠(24h);
    co_return 0;
  }());
  struct 用例 {
    const char* 名;
    std::function<协程<整数>(std::shared_ptr<int>)> 做;
  };
  const 用例 用例们[] = {
      {"描述符", [&](std::shared_ptr<int> 记号) -> 协程<整数> {
         const auto 就绪 = co_await 管.读端.等就绪(1);
         co_return *记号 + static_cast<整数>(就绪.成功了吗());
       }},
      {"睡眠", [](std::shared_ptr<int> 记号) -> 协程<整数> {
         co_await 异步::睡眠(24h);
         co_return *记号;
       }},
      {"别的任务", [&](std::shared_ptr<int> 记号) -> 协程<整数> { co_return *记号 + co_await 永不完成; }},
      {"通道", [&](std::shared_ptr<int> 记号) -> 协程<整数> {
         const auto 收到 = co_await 空通道.接收();
         co_return *记号 + 收到.值();
       }},
  };
  for (const 用例& 例 : 用例们) {
    SCOPED_TRACE(例.名);
    auto 记号 = std::make_shared<int>(1);
    const std::weak_ptr<int> 看着 = 记号;
    // Moving 记号 in leaves the coroutine's frame as the sole owner, so 看着 expires exactly when the
    // frame is destroyed.
    const auto 任务 = 异步::派生协程(例.做(std::move(记号)));
    const auto 等它 = 异步::派生协程([](异步::异步任务<整数> 任务) -> 协程<整数> { co_return co_await 任务; }(任务));
    while (探针::排着的任务数() > 0) (void)异步::执行下一个任务();
    ASSERT_EQ(异步::完成了吗(任务), 阴);
    EXPECT_EQ(异步::取消(任务), 阳);
    // No scheduler step runs between 取消 and this check, so the frame must be gone when 取消 returns.
    EXPECT_TRUE(看着.expired());
    EXPECT_EQ(失败消息(任务), 取消了);
    EXPECT_EQ(事故消息([&] { (void)异步::等待(等它); }), 取消了);
    EXPECT_EQ(异步::取消(任务), 阴);  // 已经完成了
  }
  // 它等着的 永不完成 也一并取消了（见下一个测试）；撤得干净，什么也没留下，通道上也没有等着的。
  (void)异步::等待(异步::派生协程([](异步::通道<整数> 通) -> 协程<void> { (void)co_await 通.发送(1); }(空通道)));
  EXPECT_EQ(空通道.个数(), 1);  // 没有挂着的接收者：送的进了缓冲
  EXPECT_EQ(失败消息(永不完成), 取消了);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  EXPECT_EQ(探针::期限数(), 0);
  EXPECT_EQ(异步::取消(异步::派生([] { return 整数{1}; })), 阴);  // 不是协程的任务
}

TEST_F(协程调度, 取消父任务也取消它正等着的子任务) {
  auto 子睡 = []() -> 协程<整数> {
    co_await 异步::睡眠(24h);
    co_return 1;
  };
  std::optional<异步::异步任务<整数>> 子;
  auto 父 = [&]() -> 协程<整数> {
    子 = 异步::派生协程(子睡());
    auto 中间 = [](异步::异步任务<整数> 子) -> 协程<整数> { co_return co_await 子; };  // 隔着一层子协程等
    co_return co_await 中间(*子);
  };
  const auto 父任务 = 异步::派生协程(父());
  while (探针::排着的任务数() > 0) (void)异步::执行下一个任务();
  ASSERT_TRUE(子.has_value());
  EXPECT_EQ(异步::取消(父任务), 阳);
  EXPECT_EQ(失败消息(父任务), 取消了);
  EXPECT_EQ(失败消息(*子), 取消了);
  EXPECT_EQ(探针::期限数(), 0);
  EXPECT_EQ(探针::协程任务数(), 0);
}

TEST_F(协程调度, 正在跑的任务取消自己在下一次挂起时结束) {
  std::optional<异步::异步任务<单元>> 自己;
  int 挂起后还跑了 = 0;
  auto 体 = [&]() -> 协程<void> {
    // The task is running, so its frame can't be torn down under it: 取消 answers 阳 and the body
    // goes on to the co_await.
    EXPECT_EQ(异步::取消(*自己), 阳);
    co_await 异步::睡眠(0ms);
    ++挂起后还跑了;
  };
  自己 = 异步::派生协程(体());
  EXPECT_EQ(事故消息([&] { (void)异步::等待(*自己); }), 取消了);
  EXPECT_EQ(挂起后还跑了, 0);
  EXPECT_EQ(探针::期限数(), 0);
}

TEST_F(协程调度, 运行协程跑完它并取消其余的协程任务) {
  std::optional<异步::异步任务<整数>> 没人等的;
  auto 主 = [&]() -> 协程<整数> {
    没人等的 = 异步::派生协程([]() -> 协程<整数> {
      co_await 异步::睡眠(24h);
      co_return 0;
    }());
    // The short sleep hands control to the scheduler, so the unattended task gets to start and
    // hang in its own sleep.
    co_await 异步::睡眠(1ms);
    co_return 7;
  };
  EXPECT_EQ(异步::运行协程(主()), 7);
  ASSERT_TRUE(没人等的.has_value());
  EXPECT_EQ(失败消息(*没人等的), 取消了);
  EXPECT_EQ(探针::期限数(), 0);
  // 它的事故照样传出来；在任务里调用它是错的。
  EXPECT_EQ(事故消息([] {
              (void)异步::运行协程([]() -> 协程<整数> {
                异常::发生事故("主坏了");
                co_return 0;
              }());
            }),
            "主坏了");
  auto 嵌套 = []() -> 协程<void> {
    (void)异步::运行协程([]() -> 协程<void> { co_return; }());
    co_return;
  };
  // The inner call raises its accident inside the coroutine, which fails that task; the outer 运行协程
  // then passes the message on.
  EXPECT_EQ(事故消息([&] { (void)异步::运行协程(嵌套()); }), "运行协程不能在任务里调用");
  EXPECT_EQ(事故消息([] { (void)异步::运行([] { return 异步::运行协程([]() -> 协程<整数> { co_return 1; }()); }); }),
            "运行协程不能在任务里调用");
}

// ── 通道、等全部、等第一个 ──

TEST_F(协程调度, 通道满了发送就挂起所以快的生产者内存不长) {
  // 生产者每块一千字节，比消费者快得多；缓冲八个。不挂起的话二十万块就是两百兆。
  constexpr int 块数 = 200000;
  const 异步::通道<字节串> 通(8);
  整数 最多 = 0;
  // 最多 is taken by reference and must outlive the producer; copies of 通 all refer to the same
  // channel.
  auto 生产 = [](异步::通道<字节串> 通, 整数& 最多) -> 协程<void> {
    const 字节串 块 = 字节串::复制(std::string(1000, 'k'));
    for (int 号 = 0; 号 < 块数; ++号) {
      const auto 送了 = co_await 通.发送(块 + 字节串::复制(std::to_string(号)));
      if (!送了.成功了吗()) co_return;
      if (通.个数() > 最多) 最多 = 通.个数();
    }
    // Closing is what ends the consumer: once the buffer is drained, its 接收 no longer succeeds.
    通.关闭();
  };
  auto 消费 = [](异步::通道<字节串> 通) -> 协程<整数> {
    整数 收到 = 0;
    for (;;) {
      const auto 块 = co_await 通.接收();
      if (!块.成功了吗()) break;
      // Cutting off the first 1000 letters leaves the number, which must equal the count received
      // so far.
      EXPECT_EQ(块.值().视图().substr(1000), std::to_string(收到));  // 先进先出
      if (++收到 % 10000 == 0) co_await 异步::睡眠(1ms);                // 慢一些
    }
    co_return 收到;
  };
  const auto 之前 = 测试工具::状态千字节("VmRSS");
  const auto 生产者 = 异步::派生协程(生产(通, 最多));
  // 先只让生产者跑：它送满八个就挂起，不再往前。
  ASSERT_EQ(异步::执行下一个任务(), 阳);
  // One step sends blocks 0 to 7; the ninth send finds the buffer full and suspends, leaving
  // nothing queued.
  EXPECT_EQ(通.个数(), 8);
  EXPECT_EQ(异步::完成了吗(生产者), 阴);
  EXPECT_EQ(探针::排着的任务数(), 0);
  EXPECT_EQ(异步::等待(异步::派生协程(消费(通))), 块数);
  EXPECT_EQ(最多, 8);
#ifndef TOVRA_SANITIZE_BUILD  // 消毒器把放掉的内存先留在隔离区里，常驻内存看不出什么
  EXPECT_LT(测试工具::状态千字节("VmRSS"), 之前 + 20 * 1024);
#else
  (void)之前;
#endif
}

TEST_F(协程调度, 关掉通道叫醒两边而缓冲里的还能取完) {
  const 异步::通道<整数> 通(2);
  // These return the kind of result and don't call 值, so a closed channel or a timeout can be
  // compared as a value.
  auto 收一个 = [](异步::通道<整数> 通) -> 协程<异步::异步结果情况> { co_return (co_await 通.接收()).情况(); };
  auto 送一个 = [](异步::通道<整数> 通, 整数 值) -> 协程<异步::异步结果情况> { co_return (co_await 通.发送(值)).情况(); };
  // 空着：接收者挂着，关了以“已关闭”醒来。
  const auto 收 = 异步::派生协程(收一个(通));
  ASSERT_EQ(异步::执行下一个任务(), 阳);
  通.关闭();
  EXPECT_EQ(异步::等待(收), 异步::异步结果情况::已关闭);
  EXPECT_EQ(异步::等待(异步::派生协程(送一个(通, 1))), 异步::异步结果情况::已关闭);
  // 满着：发送者挂着，关了以“已关闭”醒来；缓冲里的两个照样取得到，之后才是“已关闭”。
  const 异步::通道<整数> 满(2);
  for (整数 值 : {10, 20}) EXPECT_EQ(异步::等待(异步::派生协程(送一个(满, 值))), 异步::异步结果情况::成功);
  const auto 挂着的 = 异步::派生协程(送一个(满, 30));
  ASSERT_EQ(异步::执行下一个任务(), 阳);
  EXPECT_EQ(异步::完成了吗(挂着的), 阴);
  满.关闭();
  // 30 never entered the buffer: below, after 10 and 20 the channel reports closed.
  EXPECT_EQ(异步::等待(挂着的), 异步::异步结果情况::已关闭);
  auto 取 = [](异步::通道<整数> 通) -> 协程<整数> { co_return (co_await 通.接收()).值(); };
  EXPECT_EQ(异步::等待(异步::派生协程(取(满))), 10);
  EXPECT_EQ(异步::等待(异步::派生协程(取(满))), 20);
  EXPECT_EQ(异步::等待(异步::派生协程(收一个(满))), 异步::异步结果情况::已关闭);
  // 期限：空通道上收 10 毫秒，已超时，之后照常能用。
  const 异步::通道<整数> 又一个(1);
  const auto 超时 = 异步::等待(异步::派生协程([](异步::通道<整数> 通) -> 协程<异步::异步结果情况> {
    co_return (co_await 通.接收(10ms)).情况();
  }(又一个)));
  EXPECT_EQ(超时, 异步::异步结果情况::已超时);
  // If the timed-out receiver were still listed, it could take the 5 in place of the buffer.
  EXPECT_EQ(异步::等待(异步::派生协程(送一个(又一个, 5))), 异步::异步结果情况::成功);
  EXPECT_EQ(异步::等待(异步::派生协程(取(又一个))), 5);
  EXPECT_EQ(探针::期限数(), 0);
}

协程<整数> 睡后给(std::chrono::milliseconds 多久, 整数 值) {
  co_await 异步::睡眠(多久);
  // A negative value asks for failure and names the task: −2 gives 第 2 个坏了.
  if (值 < 0) 异常::发生事故(字符串::复制("第 " + std::to_string(-值) + " 个坏了"));
  co_return 值;
}

TEST_F(协程调度, 等全部给回各自的结果而失败的在都完成之后传出) {
  auto 全部 = [](std::vector<异步::异步任务<整数>> 们) -> 协程<整数> {
    const std::vector<整数> 值们 = co_await 异步::等全部(std::move(们));
    整数 和 = 0;
    // Digits are put together in list order: 1, then 12, then 123. The tasks finish as 2, 3, 1, so
    // the result follows the position and not the time.
    for (整数 值 : 值们) 和 = 和 * 10 + 值;
    co_return 和;
  };
  std::vector<异步::异步任务<整数>> 们{异步::派生协程(睡后给(20ms, 1)), 异步::派生协程(睡后给(0ms, 2)),
                                       异步::派生协程(睡后给(10ms, 3))};
  EXPECT_EQ(异步::等待(异步::派生协程(全部(们))), 123);
  // 两个失败：等它们都完了，传出排在最前的那个的消息。
  std::vector<异步::异步任务<整数>> 坏的{异步::派生协程(睡后给(20ms, 1)), 异步::派生协程(睡后给(10ms, -2)),
                                         异步::派生协程(睡后给(0ms, -3))};
  // −3 fails at once and −2 after 10 ms, but −2 stands earlier in the list. The task that takes 20
  // ms must be finished too, since nothing is cancelled here.
  EXPECT_EQ(事故消息([&] { (void)异步::等待(异步::派生协程(全部(坏的))); }), "第 2 个坏了");
  for (const auto& 任务 : 坏的) EXPECT_EQ(异步::完成了吗(任务), 阳);
  // 等着它们的被取消：它们都被取消。
  std::vector<异步::异步任务<整数>> 长的{异步::派生协程(睡后给(24h, 1)), 异步::派生协程(睡后给(24h, 2))};
  const auto 等的 = 异步::派生协程(全部(长的));
  while (探针::排着的任务数() > 0) (void)异步::执行下一个任务();
  EXPECT_EQ(异步::取消(等的), 阳);
  for (const auto& 任务 : 长的) EXPECT_EQ(失败消息(任务), 取消了);
  EXPECT_EQ(探针::期限数(), 0);
}

TEST_F(协程调度, 等第一个给回先完成的那个而其余的取消) {
  auto 第一 = [](std::vector<异步::异步任务<整数>> 们) -> 协程<整数> {
    const auto [序号, 值] = co_await 异步::等第一个(std::move(们));
    // The index counts from 0: the 5 ms task is at index 1 with value 2, so 1 × 100 + 2 = 102.
    co_return static_cast<整数>(序号) * 100 + 值;
  };
  std::vector<异步::异步任务<整数>> 们{异步::派生协程(睡后给(30ms, 1)), 异步::派生协程(睡后给(5ms, 2)),
                                       异步::派生协程(睡后给(24h, 3))};
  EXPECT_EQ(异步::等待(异步::派生协程(第一(们))), 102);
  EXPECT_EQ(失败消息(们[0]), 取消了);
  EXPECT_EQ(失败消息(们[2]), 取消了);
  EXPECT_EQ(探针::期限数(), 0);
  // 先完成的失败了：传出它的消息，其余的照样取消。
  std::vector<异步::异步任务<整数>> 坏的{异步::派生协程(睡后给(24h, 1)), 异步::派生协程(睡后给(1ms, -2))};
  EXPECT_EQ(事故消息([&] { (void)异步::等待(异步::派生协程(第一(坏的))); }), "第 2 个坏了");
  EXPECT_EQ(失败消息(坏的[0]), 取消了);
  // An empty list could never finish, so it is an accident straight away.
  EXPECT_EQ(事故消息([&] { (void)异步::等待(异步::派生协程(第一({}))); }), "等第一个：没有任务可等");
}

}  // namespace
