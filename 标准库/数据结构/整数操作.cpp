/*
 * Offers integer comparison, arithmetic and text conversion, largely by forwarding to the runtime,
 * with the other comparisons built on 等 and 大于.
 */
#include "标准库/数据结构/整数操作.hpp"

#include <cstdint>

#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::数据结构::整数操作 {

void 初始化() {}

爻 等(整数 甲, 整数 乙) { return 爻(甲 == 乙); }
爻 不等于(整数 甲, 整数 乙) { return 爻(!等(甲, 乙)); }
爻 大于(整数 甲, 整数 乙) { return 爻(甲 > 乙); }
爻 小于(整数 甲, 整数 乙) { return 爻(!大于(甲, 乙) && !等(甲, 乙)); }
爻 等零(整数 甲) { return 等(甲, 0); }

整数 加(整数 甲, 整数 乙) { return Tovra_整数加(甲, 乙); }
整数 减(整数 甲, 整数 乙) {
  // Unsigned subtraction wraps modulo 2^64, whereas signed overflow would be undefined.
  return static_cast<整数>(static_cast<std::uint64_t>(甲) - static_cast<std::uint64_t>(乙));
}
整数 乘(整数 甲, 整数 乙) { return Tovra_整数乘(甲, 乙); }
整数 除以(整数 甲, 整数 乙) { return Tovra_整数除(甲, 乙); }
整数 整数最大值(整数 甲, 整数 乙) { return 小于(甲, 乙) ? 乙 : 甲; }

字符串 表示(整数 甲) { return Tovra_整数转字符串(甲); }
整数 理解整数(const 字符串& 串) { return Tovra_字符串转整数(串); }
可选值<整数> 严格理解整数(const 字符串& 串) {
  const auto [状态, 数] = Tovra_字符串严格转整数(串);
  // The status keeps rejected text apart from a parsed 0.
  if (状态 != 0) return 可无;
  return 数;
}

}  // namespace 标准库::数据结构::整数操作
