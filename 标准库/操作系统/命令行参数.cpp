/*
 * Hands out the command-line arguments and program name from the runtime.
 */
#include "标准库/操作系统/命令行参数.hpp"

#include "运行时支持库/原生/进程.hpp"

namespace 标准库::操作系统::命令行参数 {

void 初始化() {}

列<字符串> 获取参数(单元) { return Tovra_获取命令行参数(); }
字符串 获取程序名(单元) { return Tovra_获取命令行程序名(); }

}  // namespace 标准库::操作系统::命令行参数
