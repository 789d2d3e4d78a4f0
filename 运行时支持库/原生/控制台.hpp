// 控制台的原生函数。所有输出只写到串的第一个零字节为止，每次调用后立即刷新。
#pragma once

#include "运行时支持库/原生/值.hpp"

// 写到标准输出，不加换行。
void Tovra_打印字符串(const 字符串& 串);
// 写到标准输出，再加一个换行。
void Tovra_打印行(const 字符串& 串);
// 写到标准错误，再加一个换行。
void Tovra_标准错误打印行(const 字符串& 串);
