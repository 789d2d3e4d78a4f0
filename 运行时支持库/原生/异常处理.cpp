/*
 * Holds the process-wide handler slot, which starts with the root handler; that one reports the
 * value on standard error and exits with status 1.
 */
#include "运行时支持库/原生/异常处理.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

// 进程一开始就由根处理器接手：常量初始化，不依赖 main，测试程序也一样。
constinit 异常处理器 当前处理器_ = &全局异常处理器;

}  // namespace

异常处理器 Tovra_获取当前异常处理器() { return 当前处理器_; }
void Tovra_设置当前异常处理器(异常处理器 处理器) { 当前处理器_ = 处理器; }

void 全局异常处理器(const 异常值& 值) {
  std::fputs("未捕捉的Tovra异常：\n", stderr);
  std::fputs("尝试打印异常值（打印过程也可能失败）：\n", stderr);
  // Flushed before the value is printed, so the heading is out even if printing fails.
  std::fflush(stderr);
  if (const 字符串* 消息 = 值.消息())
    std::fputs(消息->数据(), stderr);
  else
    值.打印();
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}
