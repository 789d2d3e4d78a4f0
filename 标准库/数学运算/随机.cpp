/*
 * Produces random integers, fractions, bytes and tokens from two sources: a seedable generator and
 * the system's entropy, which is reached through 取熵. Both feed the same range reduction, which
 * takes its 64-bit source as a callable, so bounds are handled alike for both.
 */
#include "标准库/数学运算/随机.hpp"

#include <cstring>

#include "标准库/语言核心/异常.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "运行时支持库/原生/随机.hpp"

namespace 标准库::数学运算::随机 {

namespace {

using 标准库::语言核心::异常::发生事故;

// [0, 个数) 里均匀的整数，个数 为 0 即全部 2^64 个：取 64 位乘以 个数 的高 64 位，低位落在会带偏向的
// 那一小段里时重取（偏向只来自 2^64 除不尽 个数 的零头），平常一次就成，不做除法。
template <class 取64位>
std::uint64_t 范围内(std::uint64_t 个数, 取64位&& 取) {
  if (个数 == 0) return 取();
  unsigned __int128 积 = static_cast<unsigned __int128>(取()) * 个数;
  auto 低 = static_cast<std::uint64_t>(积);
  if (低 < 个数) {
    // For 个数 = 6 the remainder is 4, so low halves 0 to 3 are drawn again. It is always below 个数,
    // which is why a 低 of 个数 or more needs no check.
    const std::uint64_t 零头 = (0 - 个数) % 个数;  // 2^64 除以 个数 的余数
    while (低 < 零头) {
      积 = static_cast<unsigned __int128>(取()) * 个数;
      低 = static_cast<std::uint64_t>(积);
    }
  }
  return static_cast<std::uint64_t>(积 >> 64);
}

// 下限 至 上限 共多少个数（按 2^64 取模：全部整数时为 0）。
std::uint64_t 个数(整数 下限, 整数 上限) {
  if (下限 > 上限) 发生事故("随机整数：下限大于上限");
  // From -2 to 3 this gives 6; subtracting as unsigned stays defined where the signed difference
  // would overflow.
  return static_cast<std::uint64_t>(上限) - static_cast<std::uint64_t>(下限) + 1;
}

整数 加到下限(整数 下限, std::uint64_t 偏移) {
  return static_cast<整数>(static_cast<std::uint64_t>(下限) + 偏移);  // 无符号里加，不溢出
}

::字节串 取熵(整数 个数) {
  if (个数 < 0 || static_cast<std::uint64_t>(个数) > 运行时::串长度上限) 发生事故("随机字节数超出范围");
  auto [状态, 字节] = Tovra_随机_系统熵(个数);
  if (状态 != 0)
    发生事故(字节文字::连成({"取系统随机数失败：", std::strerror(static_cast<int>(-状态))}));
  return std::move(字节);
}

std::uint64_t 熵64位() {
  const ::字节串 字节 = 取熵(8);
  std::uint64_t 数;
  std::memcpy(&数, 字节.数据(), 8);
  return 数;
}

}  // namespace

void 初始化() {}

std::uint64_t 细节::发生器范围内(std::uint64_t 个数) { return 范围内(个数, Tovra_随机_下一个); }

void 播种(整数 种子) { Tovra_随机_播种(种子); }

整数 随机整数(整数 下限, 整数 上限) { return 加到下限(下限, 范围内(个数(下限, 上限), Tovra_随机_下一个)); }

// Dropping 11 bits leaves 53, as many as a double's significand holds, so the result is an exact
// multiple of 2^-53 in [0, 1).
小数 随机小数() { return static_cast<小数>(Tovra_随机_下一个() >> 11) * 0x1.0p-53; }

::字节串 系统随机字节串(整数 个数) { return 取熵(个数); }

整数 系统随机整数(整数 下限, 整数 上限) { return 加到下限(下限, 范围内(个数(下限, 上限), 熵64位)); }

字符串 随机令牌(整数 字节数) {
  // Half the limit, because each byte becomes two hex digits: 16 bytes give 32 characters.
  if (字节数 < 0 || static_cast<std::uint64_t>(字节数) > 运行时::串长度上限 / 2) 发生事故("随机字节数超出范围");
  const ::字节串 字节 = 取熵(字节数);
  static constexpr char 数字[] = "0123456789abcdef";
  串缓冲 文字(字节.大小() * 2);
  for (std::size_t 位 = 0; 位 < 字节.大小(); ++位) {
    文字.数据()[2 * 位] = 数字[字节.字节(位) >> 4];
    文字.数据()[2 * 位 + 1] = 数字[字节.字节(位) & 15];
  }
  return std::move(文字).成字符串(字节.大小() * 2);
}

}  // namespace 标准库::数学运算::随机
