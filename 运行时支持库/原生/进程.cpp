#include "运行时支持库/原生/进程.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int 参数个数_ = 0;
char** 参数表_ = nullptr;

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
}  // namespace 运行时

列<字符串> Tovra_获取命令行参数() {
  列<字符串> 结果;
  for (int 序 = 参数个数_ - 1; 序 >= 1; --序) 结果 = 列<字符串>::接上(字符串::复制(参数表_[序]), std::move(结果));
  return 结果;
}

字符串 Tovra_获取命令行程序名() {
  if (参数个数_ < 1 || !参数表_[0]) return 字符串();
  return 字符串::复制(参数表_[0]);
}

整数 Tovra_单调时钟毫秒() {
  timespec 此刻{};
  ::clock_gettime(CLOCK_MONOTONIC, &此刻);
  return static_cast<整数>(此刻.tv_sec) * 1000 + 此刻.tv_nsec / 1000000;
}
