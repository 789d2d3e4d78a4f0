/*
 * Ends the process, reads the monotonic clock and raises the descriptor limit, all through the
 * runtime.
 */
#include "标准库/操作系统/进程.hpp"

#include "运行时支持库/原生/进程.hpp"

namespace 标准库::操作系统::进程 {

void 初始化() {}

void 退出(整数 状态) { Tovra_退出进程(状态); }

整数 单调毫秒数() { return Tovra_单调时钟毫秒(); }

std::pair<整数, 整数> 提高描述符上限() { return Tovra_进程_提高描述符上限(); }

}  // namespace 标准库::操作系统::进程
