/// @file
/// 特殊字符：行尾、换行、缩进与回车，与 字符串术 里的是同一些值。
#pragma once

#include "标准库/数据结构/字符串术.hpp"

namespace 标准库::数据结构::特殊字符 {

void 初始化();

using 字符串术::回车;
using 字符串术::回车换行;
using 字符串术::制表;
using 字符串术::新行;

}  // namespace 标准库::数据结构::特殊字符
