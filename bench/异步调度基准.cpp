// 调度器的基准：登记着一万个闲的等待项时一步调度的用时（事件表只交回有动静的，与闲的有多少无关），
// 旁边是原生的多路等待与裸 poll 对同样的描述符各一次（它们对项数是线性的）；以及调度队列的进出（均摊常数时间）。
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "标准库/控制/异步.hpp"
#include "标准库/控制/内部/调度器探针.hpp"
#include "运行时支持库/原生/多路等待.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;

// 一万个项：都在一个空闲套接字的副本上等可读，只有一个在有数据的套接字上。每一步调度都要
// 把所有项交给 poll、找出那一个就绪的、跑它；它跑完又登记回去，所以每步面对的都是一万个项。
void 一万个等待项时的一步调度(benchmark::State& 状态) {
  const int 项数 = static_cast<int>(状态.range(0));
  rlimit 限{};
  ::getrlimit(RLIMIT_NOFILE, &限);
  限.rlim_cur = 限.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &限);
  int 闲[2], 忙[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, 闲);
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, 忙);
  if (::write(忙[1], "x", 1) != 1) 状态.SkipWithError("写不进套接字对");  // 一直可读
  std::vector<int> 副本;
  for (int 个 = 1; 个 < 项数; ++个) {
    const int 描述符 = ::dup(闲[0]);
    副本.push_back(描述符 >= 0 ? 描述符 : 闲[0]);  // 描述符不够时重复用同一个，poll 照样逐项查
  }
  异步::初始化();
  for (int 描述符 : 副本) 异步::注册输入输出等待(描述符, 1, [] {});
  std::function<void()> 再登记;
  再登记 = [&] { 异步::注册输入输出等待(忙[0], 1, [&] { 再登记(); }); };
  再登记();
  if (状态.range(1) == 0) {
    for (auto _ : 状态) benchmark::DoNotOptimize(异步::执行下一个任务());
    状态.SetLabel(std::to_string(项数) + " 个等待项，一步调度");
  } else if (状态.range(1) == 1) {
    // 只做一次原生的多路等待（不限时也立即返回：有一项就绪），项与次序同调度器的等待项快照。
    std::vector<std::pair<整数, 整数>> 关注项;
    for (const auto& 项 : 标准库::控制::异步::探针::输入输出等待项们()) 关注项.emplace_back(项.描述符(), 项.关注());
    for (auto _ : 状态) benchmark::DoNotOptimize(Tovra_异步_输入输出多路等待(关注项, -1));
    状态.SetLabel(std::to_string(项数) + " 个等待项，只是原生的多路等待");
  } else {
    // 下限：同样的描述符直接交给 poll，表只建一次。poll 在第一个就绪项之前的每一项上都挂等待、
    // 回头再摘掉，之后的项不挂：就绪的那个在表头还是表尾，用时差好几倍，两种都量。
    const bool 就绪的在前 = 状态.range(1) == 2;
    std::vector<pollfd> 表;
    if (就绪的在前) 表.push_back({忙[0], POLLIN, 0});
    for (int 描述符 : 副本) 表.push_back({描述符, POLLIN, 0});
    if (!就绪的在前) 表.push_back({忙[0], POLLIN, 0});
    for (auto _ : 状态) benchmark::DoNotOptimize(::poll(表.data(), 表.size(), -1));
    状态.SetLabel(std::to_string(项数) + (就绪的在前 ? " 个等待项，裸 poll，就绪的在表头" : " 个等待项，裸 poll，就绪的在表尾"));
  }
  异步::初始化();
  for (int 描述符 : 副本)
    if (描述符 != 闲[0]) ::close(描述符);
  for (int 描述符 : {闲[0], 闲[1], 忙[0], 忙[1]}) ::close(描述符);
}
BENCHMARK(一万个等待项时的一步调度)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({10000, 3})
    ->Unit(benchmark::kMicrosecond);

// 排进一批再跑完：每个任务的进出都是常数时间（后面的列倒过来时每个任务只搬一次）。
void 调度队列进出(benchmark::State& 状态) {
  const auto 个数 = 状态.range(0);
  异步::初始化();
  for (auto _ : 状态) {
    for (int64_t 个 = 0; 个 < 个数; ++个) 异步::加入调度队列([] {});
    while (异步::执行下一个任务()) {
    }
  }
  状态.SetItemsProcessed(状态.iterations() * 个数);
}
BENCHMARK(调度队列进出)->Arg(1000)->Arg(100000);

}  // namespace

int main(int 参数个数, char** 参数) {
  benchmark::Initialize(&参数个数, 参数);
  Tovra_初始化标准库模块();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
