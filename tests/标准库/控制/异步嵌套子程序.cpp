// 嵌套等待的子程序：由测试在给定的栈限度下启动。参数：层数。
// 一层是一个任务等它派生的下一个任务；最深处量出每层用的栈。
// 标准输出：“完成 层数 每层字节数”，或接住的事故“事故 消息”。
// 参数为“丢下 层数”时：派生一条这么多层互相 co_await 的协程链，最深处睡着，跑到它挂起就返回，
// 写“挂起 层数”；链由进程退出时拆掉。
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "标准库/控制/异步.hpp"
#include "标准库/操作系统/命令行参数.hpp"
#include "运行时支持库/原生/多路等待.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace 异步 = 标准库::控制::异步;
namespace 异常 = 标准库::语言核心::异常;

namespace {

整数 最深余量 = 0;

异步::协程<void> 睡到底() { co_await 异步::睡眠(std::chrono::hours(24)); }
异步::协程<void> 睡着的链(整数 层) {
  if (层 == 0) co_return co_await 睡到底();
  co_await 睡着的链(层 - 1);
}

// Each 等待 runs the scheduler on top of the current stack, so stack use grows with 层; the value
// returned equals the number of levels.
整数 链(整数 层) {
  if (层 == 0) {
    最深余量 = Tovra_异步_栈余量().second;
    return 0;
  }
  return 异步::等待(异步::派生([层] { return 链(层 - 1) + 1; }));
}

}  // namespace

void 应用初始化() {
  const 列<字符串> 参数 = 标准库::操作系统::命令行参数::获取参数();
  if (参数.头().视图() == "丢下") {
    const 整数 层数 = std::strtoll(参数.尾().头().数据(), nullptr, 10);
    (void)异步::派生协程(睡着的链(层数));
    // All levels belong to the one spawned task, so a single step brings the chain down to its
    // sleep.
    异步::限时让出(0);
    std::printf("挂起 %lld\n", static_cast<long long>(层数));
    return;
  }
  const 整数 层数 = std::strtoll(参数.头().数据(), nullptr, 10);
  const 整数 起始余量 = Tovra_异步_栈余量().second;
  异常::尝试运行(
      [&] {
        const 整数 到了 = 链(层数);
        // Stack used per level is the room at the start less the room at the bottom, divided by
        // the levels; 0 levels divide by 1.
        std::printf("完成 %lld %lld\n", static_cast<long long>(到了),
                    static_cast<long long>((起始余量 - 最深余量) / (层数 ? 层数 : 1)));
      },
      [](const 字符串& 消息) { std::printf("事故 %s\n", 消息.数据()); });
}
