// 自己写 main 却没调用 Tovra_启动：派生、等待照样能用（模块第一次用到时自己初始化）；
// 取命令行参数时以一行说明该调用什么而中止，不死于信号。
#include <iostream>

#include "标准库/控制/异步.hpp"
#include "标准库/操作系统/命令行参数.hpp"

int main() {
  auto 任务 = 标准库::控制::异步::派生([] { return 整数{42}; });
  // std::endl flushes at once, so 42 is already written when 获取参数 ends the process below.
  std::cout << 标准库::控制::异步::等待(任务) << std::endl;
  (void)标准库::操作系统::命令行参数::获取参数();
  std::cout << "不该到这里" << std::endl;
  return 0;
}
