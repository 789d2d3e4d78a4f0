// 控制台输出。每次调用都立即刷新所写的流；只写到串的第一个零字节为止。
#pragma once

#include "运行时支持库/原生/值.hpp"
#include "运行时支持库/原生/值打印.hpp"

namespace 标准库::输入输出::笔 {

void 初始化();

// 写到标准输出，不加换行。
void 打印(const 字符串& 串);
// 写到标准输出，再加一个换行。
void 打印行(const 字符串& 串);
// 写到标准错误，再加一个换行。
void 标准错误打印行(const 字符串& 串);
// 与打印行相同。
void 写(const 字符串& 串);

// 向标准错误写“[Tovra通用值打印] 标签: ”、值打印器格式的值与一个换行。
template <class T>
void 调试打印(const 字符串& 标签, const T& 值) {
  Tovra_打印通用值(标签, 值);
}

}  // namespace 标准库::输入输出::笔
