// 进程的结束。
#pragma once

#include "运行时支持库/原生/值.hpp"

namespace 标准库::操作系统::进程 {

void 初始化();

// 以给定状态结束进程：标准流被刷新，atexit 的步骤照常运行；父进程只看到低 8 位。
[[noreturn]] void 退出(整数 状态);

}  // namespace 标准库::操作系统::进程
