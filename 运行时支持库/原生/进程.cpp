/*
 * Handles process start-up, exit, the command line, a millisecond clock and the open-file limit.
 * 准备进程 strips the profiling argument and stores the vector; the two argument getters abort until a
 * vector is stored. It is kept by pointer, not copied, so it must outlive their use.
 */
#include "运行时支持库/原生/进程.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "运行时支持库/原生/内存.hpp"
#include "运行时支持库/原生/异常处理.hpp"
#include "运行时支持库/原生/随机.hpp"

namespace {

int 参数个数_ = 0;
char** 参数表_ = nullptr;

constexpr std::string_view 性能分析参数 = "@Tovra:启用性能分析=1";

// 就地去掉以性能分析参数开头的各参数，程序名留在最前，其余保持顺序；返回剩下的个数。
int 去掉性能分析参数(int 个数, char** 参数表) {
  if (个数 < 1) return 个数;
  int 留 = 1;
  for (int 序 = 1; 序 < 个数; ++序)
    if (!std::string_view(参数表[序]).starts_with(性能分析参数)) 参数表[留++] = 参数表[序];
  // 留 is at most 个数, so this null falls no later than argv's own closing null: {p, profiling, x}
  // becomes {p, x, null} and gives 2.
  参数表[留] = nullptr;
  return 留;
}

// 没登记过参数向量就来问：是自己写 main 的程序忘了启动那一步，说清楚该调用什么，不给一个假的空列。
void 须已登记() {
  if (!参数表_) 报错并中止("命令行参数还没有登记：自己写 main 的程序先在 main 里调用 Tovra_启动(参数个数, 参数表)");
}

}  // namespace

void Tovra_退出进程(整数 状态) {
  std::fflush(stdout);
  std::exit(static_cast<int>(状态));
}

namespace 运行时 {
void 设置参数向量(int 个数, char** 参数表) {
  参数个数_ = 个数;
  参数表_ = 参数表;
}

void 准备进程(int 个数, char** 参数表) {
  个数 = 去掉性能分析参数(个数, 参数表);
  设置参数向量(个数, 参数表);
  // 没有收集式堆：内存管理一步只是装上要不到内存时的处理（程序已有自己的就留着）。
  装上分配失败处理();
  // 输出函数不报写入错误：标准输出的读者走了（日志管道断了）只让写落空，不该用 SIGPIPE 结束进程。
  std::signal(SIGPIPE, SIG_IGN);
  Tovra_设置当前异常处理器(&全局异常处理器);
  const std::time_t 此刻 = std::time(nullptr);
  std::srand(static_cast<unsigned>(此刻));
  Tovra_随机_播种(static_cast<整数>(此刻));  // 库的随机数发生器与 srand 同一个种子
}
}  // namespace 运行时

列<字符串> Tovra_获取命令行参数() {
  须已登记();
  列<字符串> 结果;
  // Prepending from the last argument back keeps the order: for p a b the list is [b], then [a,
  // b].
  for (int 序 = 参数个数_ - 1; 序 >= 1; --序) 结果 = 列<字符串>::接上(字符串::复制(参数表_[序]), std::move(结果));
  return 结果;
}

字符串 Tovra_获取命令行程序名() {
  须已登记();
  if (参数个数_ < 1 || !参数表_[0]) return 字符串();
  return 字符串::复制(参数表_[0]);
}

整数 Tovra_单调时钟毫秒() {
  timespec 此刻{};
  ::clock_gettime(CLOCK_MONOTONIC, &此刻);
  // 2 s and 345678901 ns give 2345.
  return static_cast<整数>(此刻.tv_sec) * 1000 + 此刻.tv_nsec / 1000000;
}

std::pair<整数, 整数> Tovra_进程_提高描述符上限() {
  rlimit 限{};
  if (::getrlimit(RLIMIT_NOFILE, &限) != 0) return {-errno, 0};
  rlimit 新 = 限;
  新.rlim_cur = 限.rlim_max;
  if (新.rlim_cur == RLIM_INFINITY) {  // Linux 不许软上限超过 nr_open
    // Stays in force, as 1048576, when nr_open cannot be read.
    新.rlim_cur = 1u << 20;
    if (FILE* 读 = std::fopen("/proc/sys/fs/nr_open", "r")) {
      unsigned long 数 = 0;
      if (std::fscanf(读, "%lu", &数) == 1 && 数 > 0) 新.rlim_cur = 数;
      std::fclose(读);
    }
  }
  // The soft limit is never lowered; one already high enough is reported as success.
  if (新.rlim_cur <= 限.rlim_cur) return {0, static_cast<整数>(限.rlim_cur)};
  if (::setrlimit(RLIMIT_NOFILE, &新) != 0) return {-errno, static_cast<整数>(限.rlim_cur)};
  return {0, static_cast<整数>(新.rlim_cur)};
}
