// 只给测试用的（不装）：子进程收发的开关。
#pragma once

namespace 运行时::内部 {

// 为假时不用 pidfd 看子进程结束，改为每隔 10 毫秒问一次（没有 pidfd 的老内核上就是这样）。
inline bool 用pidfd = true;

}  // namespace 运行时::内部
