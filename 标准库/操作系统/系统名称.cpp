/*
 * Answers which operating system the program runs on by asking the runtime's native layer.
 */
#include "标准库/操作系统/系统名称.hpp"

#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::操作系统::系统名称 {

void 初始化() {}

爻 当前系统是微软Windows() { return Tovra_运行于Windows(); }
爻 当前系统是苹果MacOS() { return Tovra_运行于MacOS(); }
爻 当前系统是Linux() { return Tovra_运行于Linux(); }

}  // namespace 标准库::操作系统::系统名称
