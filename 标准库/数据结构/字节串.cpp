/*
 * Forwards byte string operations such as length, indexing, conversion and concatenation to their
 * runtime functions, adding no checks or state here.
 */
#include "标准库/数据结构/字节串.hpp"

#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::数据结构::字节串 {

void 初始化() {}

::字节串 空字节串() { return Tovra_字节串_空(); }
整数 字节串长度(const ::字节串& 串) { return Tovra_字节串_长度(串); }
整数 字节串取字节(const ::字节串& 串, 整数 序数) { return Tovra_字节串_取字节(串, 序数); }
::字节串 字符串转字节串(const 字符串& 串) { return Tovra_字节串_从字符串(串); }
::字节串 单字节串(整数 数) { return Tovra_字节串_单字节(数); }
::字节串 拼接字节串(const ::字节串& 甲, const ::字节串& 乙) { return Tovra_字节串_拼接(甲, 乙); }

}  // namespace 标准库::数据结构::字节串
