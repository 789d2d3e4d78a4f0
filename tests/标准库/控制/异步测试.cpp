/*
 * Drives the task scheduler by hand and checks what it runs, in which order, and how failures and
 * descriptor waits come back. 派生 queues a task, waits for a descriptor are registered, and 让出,
 * 限时让出, 等待 or 执行下一个任务 moves things on, while the probe shows what is still registered. Scheduler
 * state outlives a single test, so the fixture resets it before and after. The raw multi-wait is
 * tested without the fixture, and deep nesting also in a child process with a fixed stack limit.
 */
#include "标准库/控制/异步.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include "标准库/网络/传输控制协议.hpp"
#include "tests/工具/事故消息.hpp"
#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/输出捕获.hpp"
#include "运行时支持库/原生/多路等待.hpp"
#include "标准库/控制/内部/调度器探针.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 异常 = 标准库::语言核心::异常;
namespace 同步 = 标准库::网络::传输控制协议;
namespace 探针 = 标准库::控制::异步::探针;
using 异步::异步任务状态情况;

using 测试工具::事故消息;

template <class T>
异步任务状态情况 情况(const 异步::异步任务<T>& 任务) {
  return 任务.状态格()->情况();
}

// 每个测试从空的调度器开始：上一个测试排下或登记的任务不会跑进来。
class 调度器 : public testing::Test {
 protected:
  void SetUp() override { 异步::初始化(); }
  void TearDown() override { 异步::初始化(); }
};

// 回环上一对连着的套接字，两端都不阻塞，同库里的连接一样。
struct 回环对 : 测试工具::回环对 {
  回环对() : 测试工具::回环对(true) {}
};

TEST_F(调度器, 运行给回结果或再发生同样的事故) {
  EXPECT_EQ(异步::运行([] { return 整数{5}; }), 5);
  EXPECT_EQ(事故消息([] { (void)异步::运行([]() -> 整数 { 异常::发生事故("坏了"); }); }), "坏了");
  // 存下的事故每次等待都再发生一次。
  auto 任务 = 异步::派生([]() -> 整数 { 异常::发生事故("又坏了"); });
  for (int 次 = 0; 次 < 2; ++次)
    EXPECT_EQ(事故消息([&] { (void)异步::等待(任务); }), "又坏了");
  EXPECT_EQ(任务.状态格()->消息().视图(), "又坏了");
}

TEST_F(调度器, 立即完成什么也不跑) {
  bool 跑过 = false;
  // Queued but never run: waiting for a finished task must not drive the scheduler.
  auto 排着的 = 异步::派生([&] { 跑过 = true; });
  auto 任务 = 异步::立即完成(字符串("好"));
  EXPECT_EQ(异步::完成了吗(任务), 阳);
  EXPECT_EQ(异步::等待(任务).视图(), "好");
  EXPECT_FALSE(跑过);
  EXPECT_EQ(情况(排着的), 异步任务状态情况::任务待运行);
}

TEST_F(调度器, 派生的任务等到调度器跑起来才运行) {
  int 次数 = 0;
  auto 任务 = 异步::派生([&] { return ++次数; });
  EXPECT_EQ(情况(任务), 异步任务状态情况::任务待运行);
  EXPECT_EQ(异步::完成了吗(任务), 阴);
  EXPECT_EQ(次数, 0);
  异步::让出();
  EXPECT_EQ(情况(任务), 异步任务状态情况::任务成功);
  EXPECT_EQ(异步::等待(任务), 1);
  EXPECT_EQ(次数, 1);
  // 什么也没排、没登记：让出立即返回。
  异步::让出();
  EXPECT_EQ(异步::执行下一个任务(), 阴);
}

TEST_F(调度器, 任务按派生的顺序运行) {
  std::vector<int> 顺序;
  std::vector<异步::异步任务<单元>> 任务们;
  for (int 号 = 0; 号 < 3; ++号) 任务们.push_back(异步::派生([&, 号] { 顺序.push_back(号); }));
  异步::让出();  // 后面的列倒到前面，跑掉 0；1、2 还在前面
  // 前面不空时新来的排在后面，仍在 1、2 之后；任务里派生的也一样。
  for (int 号 = 3; 号 < 5; ++号)
    任务们.push_back(异步::派生([&, 号] {
      顺序.push_back(号);
      // Task 3 spawns 5 while 4 is already queued, so 5 must come last.
      if (号 == 3) 任务们.push_back(异步::派生([&] { 顺序.push_back(5); }));
    }));
  while (异步::执行下一个任务()) {
  }
  EXPECT_EQ(顺序, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(调度器, 等待自身的任务存下死锁) {
  // The function needs its own task, which exists only after 派生 returns; the shared optional is
  // filled by then, since spawning does not run it.
  auto 格 = std::make_shared<std::optional<异步::异步任务<整数>>>();
  *格 = 异步::派生([格] { return 异步::等待(**格) + 1; });
  const std::string 死锁 = "异步任务死锁：正在运行的任务等待自身或形成等待环";
  EXPECT_EQ(事故消息([&] { (void)异步::等待(**格); }), 死锁);
  EXPECT_EQ(情况(**格), 异步任务状态情况::任务失败);
  EXPECT_EQ((*格)->状态格()->消息().视图(), 死锁);
  格->reset();  // 任务的函数留着它自己的格：断开这个环
}

TEST_F(调度器, 普通任务的事故交给推动调度器的一方而任务随即放开) {
  // 不是派生的任务没有状态可存：事故照样发生给外面，它占着的东西也不能因此留下。
  auto 记号 = std::make_shared<int>(0);
  const std::weak_ptr<int> 看着 = 记号;
  异步::加入调度队列([记号] { 异常::发生事故("普通任务坏了"); });
  记号.reset();
  EXPECT_EQ(事故消息([] { 异步::让出(); }), "普通任务坏了");
  EXPECT_TRUE(看着.expired());
  EXPECT_EQ(异步::执行下一个任务(), 阴);
}

TEST_F(调度器, 等待永远开始不了的任务发生调度停止) {
  // The state is built directly as 任务待运行 without queueing anything, so no step could ever complete
  // it.
  auto 没排的 = 异步::异步任务<整数>::构造异步任务(
      异步::新格<异步::异步任务状态<整数>>(异步::异步任务状态<整数>::任务待运行()));
  EXPECT_EQ(事故消息([&] { (void)异步::等待(没排的); }),
            "异步调度停止：任务尚未完成，但已无可运行任务");
}

TEST_F(调度器, 限时让出没有可跑的就睡上超时那么久) {
  const auto 起 = std::chrono::steady_clock::now();
  异步::限时让出(60);
  EXPECT_GE(std::chrono::steady_clock::now() - 起, std::chrono::milliseconds(60));
  // 有排着的任务：只跑一步，不睡。
  bool 跑过 = false;
  (void)异步::派生([&] { 跑过 = true; });
  异步::限时让出(-1);
  EXPECT_TRUE(跑过);
}

TEST_F(调度器, 限时让出把就绪的任务排进队列而不跑) {
  回环对 对;
  int 次数 = 0;
  异步::注册输入输出等待(对.乙, 同步::关注可读, [&] { ++次数; });
  异步::限时让出(0);  // 还没有数据：项留着
  EXPECT_EQ(探针::输入输出等待项们().长度(), 1);
  ASSERT_EQ(同步::写入(对.甲, "x").值(), 1);
  // 5000 ms is only the upper bound; the byte is already there. The callback is queued and its
  // item removed, but it runs with the next step.
  异步::限时让出(5000);
  EXPECT_EQ(次数, 0);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  EXPECT_EQ(异步::执行下一个任务(), 阳);
  EXPECT_EQ(次数, 1);
}

TEST_F(调度器, 可等待任务在套接字就绪后再跑) {
  回环对 对;
  int 跑的次数 = 0;
  // The function starts from the top on each try: with no data it returns a wait step and is run
  // again when 乙 is ready, so it must not rely on progress kept in locals.
  auto 任务 = 异步::派生可等待([&] {
    ++跑的次数;
    auto 读 = 同步::读取(对.乙, 100);
    if (读.情况() == 同步::操作结果情况::暂需等待)
      return 异步::异步步骤<字符串>::异步步骤等待输入输出(对.乙, 同步::关注可读);
    return 异步::异步步骤<字符串>::异步步骤完成(读.值());
  });
  异步::让出();
  EXPECT_EQ(跑的次数, 1);
  EXPECT_EQ(异步::完成了吗(任务), 阴);
  EXPECT_EQ(情况(任务), 异步任务状态情况::任务运行中);
  ASSERT_EQ(探针::输入输出等待项们().长度(), 1);
  EXPECT_EQ(探针::输入输出等待项们().头().描述符(), 对.乙);
  EXPECT_EQ(探针::输入输出等待项们().头().关注(), 同步::关注可读);
  ASSERT_EQ(同步::写入(对.甲, "你好").值(), 6);
  EXPECT_EQ(异步::等待(任务).视图(), "你好");
  EXPECT_EQ(跑的次数, 2);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
}

TEST_F(调度器, 可等待任务的事故存进它的状态) {
  auto 任务 = 异步::派生可等待([]() -> 异步::异步步骤<整数> { 异常::发生事故("读坏了"); });
  EXPECT_EQ(事故消息([&] { (void)异步::等待(任务); }), "读坏了");
  EXPECT_EQ(情况(任务), 异步任务状态情况::任务失败);
}

// 推进输入输出一步步照着做的样子，作对照：等待项列（最新的在前）的 (描述符, 关注) 交给原生的多路等待，
// 再按列的顺序走一遍，事件值非 0 的项的号排出，其余的项原样留下。
struct 逐步的结果 {
  std::vector<int> 排出;
  std::vector<整数> 留下;
};
逐步的结果 逐步推进(const 列<异步::输入输出等待项>& 项们, const std::vector<int>& 各项的号) {
  std::vector<std::pair<整数, 整数>> 关注项;
  for (const auto& 项 : 项们) 关注项.emplace_back(项.描述符(), 项.关注());
  // A timeout of 0 only looks; no data is read, so 推进输入输出 later finds the same readiness.
  auto [状态, 事件们] = Tovra_异步_输入输出多路等待(关注项, 0);
  逐步的结果 果;
  if (状态 != 0 || 事件们.second != static_cast<整数>(关注项.size())) return 果;
  for (std::size_t 序 = 0; 序 < 关注项.size(); ++序) {
    if (事件们.first[序] != 0)
      果.排出.push_back(各项的号[序]);
    else
      果.留下.push_back(关注项[序].first);
  }
  return 果;
}

TEST_F(调度器, 推进输入输出与逐步的做法排出同样的顺序留下同样的项) {
  // 两个连接：乙有数据，丙没有。等待项混着登记，推进一次后就绪的按列的顺序（最新的在前）排队。
  回环对 有数据, 没数据;
  ASSERT_EQ(同步::写入(有数据.甲, "x").值(), 1);
  ASSERT_NE(同步::等待可读(有数据.乙, 5000).值(), 0);
  std::vector<int> 顺序;
  // Numbers 0, 2 and 5 wait on the socket with data, and 3 also asks for writing, which is
  // possible at once; newest first that gives 5, 3, 2, 0 and leaves 6, 4, 1.
  const 整数 描述符[] = {有数据.乙, 没数据.乙, 有数据.乙, 没数据.乙, 没数据.乙, 有数据.乙, 没数据.乙};
  for (int 号 = 0; 号 < 7; ++号)
    异步::注册输入输出等待(描述符[号], 号 == 3 ? 同步::关注可读写 : 同步::关注可读,
                           [&, 号] { 顺序.push_back(号); });
  const 逐步的结果 对照 = 逐步推进(探针::输入输出等待项们(), {6, 5, 4, 3, 2, 1, 0});  // 列里最新的在前
  ASSERT_EQ(对照.排出, (std::vector<int>{5, 3, 2, 0}));  // 可读写的那项马上可写
  EXPECT_EQ(异步::推进输入输出(), 阳);
  std::vector<整数> 留下;
  for (const auto& 项 : 探针::输入输出等待项们()) 留下.push_back(项.描述符());
  EXPECT_EQ(留下, 对照.留下);
  while (探针::排着的任务数() > 0) (void)异步::执行下一个任务();
  EXPECT_EQ(顺序, 对照.排出);
  顺序.clear();
  ASSERT_EQ(同步::写入(没数据.甲, "y").值(), 1);
  异步::限时让出(5000);
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  while (异步::执行下一个任务()) {
  }
  EXPECT_EQ(顺序, (std::vector<int>{6, 4, 1}));
}

TEST_F(调度器, 坏的等待请求在登记时就被拒绝而调度器照常运行) {
  // 登记进去的话，以后每一轮多路等待都以 −22 失败，所有任务都停下。
  EXPECT_EQ(异步::推进输入输出(), 阴);  // 没有等待项
  const std::string 失败 = "输入输出多路等待失败，状态码：" + std::to_string(-EINVAL);
  // Interests 4 and 0 are outside 1 to 3, −1 is no descriptor, and 2147483648 is one more than an
  // int can hold.
  for (const auto& 坏 : {std::pair<整数, 整数>{0, 4}, {0, 0}, {-1, 1}, {2147483648, 1}}) {
    SCOPED_TRACE(testing::Message() << 坏.first << " " << 坏.second);
    EXPECT_EQ(事故消息([&] { 异步::注册输入输出等待(坏.first, 坏.second, [] {}); }), 失败);
  }
  EXPECT_TRUE(探针::输入输出等待项们().为空());
  // 可等待的任务报出坏的等待：只有它失败，消息同上；等着真套接字的任务照样完成。
  回环对 对;
  auto 好的 = 异步::派生可等待([&] {
    auto 读 = 同步::读取(对.乙, 100);
    if (读.情况() == 同步::操作结果情况::暂需等待)
      return 异步::异步步骤<字符串>::异步步骤等待输入输出(对.乙, 同步::关注可读);
    return 异步::异步步骤<字符串>::异步步骤完成(读.值());
  });
  auto 坏的 = 异步::派生可等待([] { return 异步::异步步骤<整数>::异步步骤等待输入输出(-1, 同步::关注可读); });
  // One 让出 runs one task, so two are needed to reach 坏的 behind 好的.
  异步::让出();
  异步::让出();
  EXPECT_EQ(情况(坏的), 异步任务状态情况::任务失败);
  EXPECT_EQ(坏的.状态格()->消息().视图(), 失败);
  ASSERT_EQ(同步::写入(对.甲, "好").值(), 3);
  EXPECT_EQ(异步::等待(好的).视图(), "好");
}

TEST_F(调度器, 值打印器按情况编号写出各联合) {
  // 打印器写到标准错误。
  auto 打印出 = [](const auto& 值) { return 测试工具::捕获标准错误([&] { 打印Tovra值(值); }); };
  using 状态 = 异步::异步任务状态<整数>;
  EXPECT_EQ(打印出(状态::任务待运行()), "<构造器(1)：元组(0): []>");
  EXPECT_EQ(打印出(状态::任务运行中()), "<构造器(2)：元组(0): []>");
  EXPECT_EQ(打印出(状态::任务成功(7)), "<构造器(3)：元组(1): [整数：7]>");
  EXPECT_EQ(打印出(状态::任务失败("坏")), "<构造器(4)：元组(1): [静态字节串（长度：3）]>");
  EXPECT_EQ(打印出(异步::立即完成(整数{7})), "<构造器(1)：元组(1): [<构造器(3)：元组(1): [整数：7]>]>");
  EXPECT_EQ(打印出(异步::异步步骤<整数>::异步步骤等待输入输出(5, 2)),
            "<构造器(2)：元组(2): [整数：5, 整数：2]>");
  // The printed function pointer is an address that changes, so only the text before it is
  // compared.
  const std::string 项 = 打印出(异步::输入输出等待项::构造输入输出等待项(3, 1, [] {}));
  EXPECT_TRUE(项.starts_with("<构造器(1)：元组(3): [整数：3, 整数：1, 函数指针：")) << 项;
}

TEST(输入输出多路等待, 参数不合规给负的EINVAL) {
  using 项 = std::pair<整数, 整数>;
  // The first two cases have a valid item with a bad timeout, the others a bad item with a valid
  // timeout. In the last, one bad item after a good one rejects the whole call.
  struct {
    std::vector<项> 关注项;
    整数 超时;
  } 用例[] = {
      {{{0, 1}}, -2}, {{{0, 1}}, 2147483648}, {{{0, 0}}, 0},  {{{0, 4}}, 0},
      {{{-1, 1}}, 0}, {{{2147483648, 1}}, 0}, {{{0, 1}, {0, 5}}, 0},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::Message() << 例.关注项.back().first << " " << 例.关注项.back().second
                                    << " " << 例.超时);
    auto [状态, 结果] = Tovra_异步_输入输出多路等待(例.关注项, 例.超时);
    EXPECT_EQ(状态, -EINVAL);
    EXPECT_EQ(结果.second, 0);
    EXPECT_TRUE(结果.first.empty());
  }
  auto [状态, 结果] = Tovra_异步_输入输出多路等待({}, 0);
  EXPECT_EQ(状态, 0);
  EXPECT_EQ(结果.second, 0);
}

TEST(输入输出多路等待, 每项一个事件值而关了的描述符只是错误位) {
  回环对 对;
  // A number that was just open and is now closed is sure not to be in use, as long as nothing
  // opens a descriptor in between.
  const int 关了的 = ::dup(0);
  ::close(关了的);
  ASSERT_EQ(同步::写入(对.甲, "x").值(), 1);
  ASSERT_EQ(同步::等待可读(对.乙, 5000).值() & 同步::事件可读, 同步::事件可读);
  const std::vector<std::pair<整数, 整数>> 关注项{
      {对.乙, 1}, {对.乙, 2}, {关了的, 1}, {对.甲, 1}, {对.乙, 3}};
  auto [状态, 结果] = Tovra_异步_输入输出多路等待(关注项, 5000);
  EXPECT_EQ(状态, 0);
  EXPECT_EQ(结果.second, 5);
  // 1 is readable, 2 writable, 3 both, 4 the error of the closed descriptor; 甲 received nothing
  // and gives 0. Entries for the same descriptor are answered one by one, in input order.
  EXPECT_EQ(结果.first, (std::vector<整数>{1, 2, 4, 0, 3}));
  // 对端关了：挂断与可读。
  (void)同步::关闭(对.甲);
  对.甲 = -1;
  auto [关后状态, 关后] = Tovra_异步_输入输出多路等待(std::vector<std::pair<整数, 整数>>{{对.乙, 1}}, 5000);
  EXPECT_EQ(关后状态, 0);
  EXPECT_NE(关后.first.at(0) & 同步::事件可读, 0);
}

// 信号处理不带 SA_RESTART，poll 就会以 EINTR 返回；应当以完整的超时重来，而不是报失败。
volatile std::sig_atomic_t 闹钟响过 = 0;
// A handler may interrupt at any point, so it does no more than set a volatile sig_atomic_t.
void 记下闹钟(int) { 闹钟响过 = 1; }

TEST(输入输出多路等待, 被信号打断后以完整的超时重来) {
  struct sigaction 新{}, 旧{};
  新.sa_handler = 记下闹钟;
  sigemptyset(&新.sa_mask);
  ASSERT_EQ(::sigaction(SIGALRM, &新, &旧), 0);
  闹钟响过 = 0;
  // A zero interval fires once, after 30000 microseconds, which falls inside the 100 ms wait.
  itimerval 一次{{0, 0}, {0, 30000}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &一次, nullptr), 0);
  const auto 起 = std::chrono::steady_clock::now();
  auto [状态, 结果] = Tovra_异步_输入输出多路等待({}, 100);
  const auto 用时 = std::chrono::steady_clock::now() - 起;
  ::sigaction(SIGALRM, &旧, nullptr);
  EXPECT_EQ(闹钟响过, 1);
  EXPECT_EQ(状态, 0);
  EXPECT_GE(用时, std::chrono::milliseconds(130));  // 30 毫秒时被打断，之后又等了整整 100 毫秒
}

// 嵌套的等待：子程序在 8 MiB 的栈限度下（系统默认）跑一条任务等任务的链。
测试工具::运行结果 跑嵌套(const std::string& 层数) {
  return 测试工具::运行到底({TOVRA_BUILD_DIR "/异步嵌套子程序", 层数}, [] {
    // Runs in the child between fork and execv, so the test process keeps its own limit.
    rlimit 限{8u << 20, 8u << 20};
    ::setrlimit(RLIMIT_STACK, &限);  // 主线程的栈按 exec 时的限度定
    return true;
  });
}

TEST(嵌套等待, 一万层可以而一百万层发生事故而不是崩溃) {
  const 测试工具::运行结果 一万 = 跑嵌套("10000");
  EXPECT_EQ(一万.状态, 0);
  EXPECT_TRUE(一万.输出.starts_with("完成 10000 ")) << 一万.输出;
  const 测试工具::运行结果 百万 = 跑嵌套("1000000");
  // Exit status 0 here too: the child catches the accident and prints it; a crash would give −1.
  EXPECT_EQ(百万.状态, 0);
  EXPECT_EQ(百万.输出, "事故 异步等待嵌套过深\n");
}

TEST_F(调度器, 嵌套过深的事故由最深的任务存下并一层层传上来) {
  // 在本进程的栈上：不论限度多大，一百万层总会先碰到余量。
  std::function<整数(整数)> 链 = [&](整数 层) -> 整数 {
    if (层 == 0) return 0;
    return 异步::等待(异步::派生([&, 层] { return 链(层 - 1) + 1; }));
  };
  EXPECT_EQ(事故消息([&] { (void)链(1000000); }), "异步等待嵌套过深");
  // 事故之后调度器照常可用（最深处派生而没跑成的那个任务还排着，会先跑，再碰一次余量）。
  EXPECT_EQ(异步::运行([] { return 整数{3}; }), 3);
}

}  // namespace
