/*
 * Implements string, byte-string and number operations that work on byte lengths and byte offsets,
 * finding UTF-8 character edges through 字节文字::下一边界. Lengths and offsets are checked before bytes
 * are joined or read; a failed check aborts with a fixed message, except that Tovra_字符串匹配 answers
 * 阴. Text is turned into numbers in two ways: the lenient readers always give a value, while the
 * strict ones pair a status with it. Calls need no particular order, since the only state kept
 * between them is one locale handle.
 */
#include "运行时支持库/原生/字符串.hpp"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "运行时支持库/原生/字节文字.hpp"

namespace {

using 运行时::串全长上限;

// The longest accepted result is 串全长上限 - 1 bytes: a total above the limit aborts with the caller's
// message, a total equal to it with the fixed one.
void 查拼接长度(std::uint64_t 总长, const char* 溢出消息) {
  if (总长 > 串全长上限) 报错并中止(溢出消息);
  if (总长 == 串全长上限) 报错并中止("字节串长度超过运行时上限");
}

// 按格式写一个数；平台格式化出错或报的长度与写下的不符时中止。
template <class 数>
字符串 格式化(const char* 格式, 数 值) {
  char 暂存[512];  // 最长的 %lf（-1.8e308）约 317 字节
  int 长 = std::snprintf(暂存, sizeof 暂存, 格式, 值);
  if (长 < 0 || static_cast<std::size_t>(长) >= sizeof 暂存 ||
      std::strlen(暂存) != static_cast<std::size_t>(长))
    报错并中止("复制 C 字符串时长度必须包含结尾零字节");
  return 字符串::复制(std::string_view(暂存, static_cast<std::size_t>(长)));
}

}  // namespace

字符串 Tovra_字符串拼接(const 字符串& 甲, const 字符串& 乙) {
  // Adding in 64 bits keeps the sum from wrapping in a narrower type before it is checked.
  查拼接长度(甲.大小() + std::uint64_t{乙.大小()}, "字符串拼接结果超过运行时长度上限");
  return 字节文字::连成({甲.视图(), 乙.视图()});
}

爻 Tovra_字符串相等(const 字符串& 甲, const 字符串& 乙) { return 爻(甲.视图() == 乙.视图()); }

爻 Tovra_是子字符串(const 字符串& 部分, const 字符串& 整体) {
  // An empty 部分 is found at offset 0, so it counts as contained in every 整体.
  return 爻(整体.视图().find(部分.视图()) != std::string_view::npos);
}

整数 Tovra_字符串字节长度(const 字符串& 串) { return 串.字节长度(); }
整数 Tovra_字符串字节数组长度(const 字符串& 串) { return 串.字节长度(); }
字符串 Tovra_字符串获取字节数组(const 字符串& 串) { return 串; }

整数 Tovra_字符转整数(const 字符串& 串, 整数 序数) {
  if (序数 < 0 || 序数 > 串.字节长度()) 报错并中止("字符串取字节：序数越界");
  return 串.字节(static_cast<std::size_t>(序数));  // 序数等于长度时读到结尾零字节
}

字符串 Tovra_字节转字符串(整数 数) {
  if (数 < 1 || 数 > 255) 报错并中止("字节转字符串只接受一至二百五十五之间的整数");
  const char 字节 = static_cast<char>(数);
  return 字符串::复制(std::string_view(&字节, 1));
}

字符串 Tovra_子字符串从字节序数开始(const 字符串& 串, 整数 序数) {
  if (序数 < 0 || 序数 > 串.字节长度()) 报错并中止("取子字符串：序数越界");
  return 字符串::复制(串.视图().substr(static_cast<std::size_t>(序数)));
}

爻 Tovra_字符串匹配(const 字符串& 串, 整数 序数, const 字符串& 模式) {
  // The bounds of 序数 are tested first, so the subtraction cannot go negative. With 5 bytes, 序数 3
  // and a 3-byte pattern, 3 > 2 gives 阴; an empty pattern matches even at the end.
  if (序数 < 0 || 序数 > 串.字节长度() || 模式.字节长度() > 串.字节长度() - 序数) return 阴;
  return 爻(串.视图().substr(static_cast<std::size_t>(序数), 模式.大小()) == 模式.视图());
}

字符串 Tovra_字符串获取字节序数当前字符(const 字符串& 串, 整数 序数) {
  if (序数 < 0 || 序数 >= 串.字节长度()) 报错并中止("取 UTF-8 字符：序数越界");
  const auto 起 = static_cast<std::size_t>(序数);
  const std::size_t 止 = 字节文字::下一边界(串.视图(), 起);
  return 字符串::复制(串.视图().substr(起, 止 - 起));
}

std::pair<字符串数组, 整数> Tovra_获取通字符(const 字符串& 串) {
  const std::string_view 字节 = 串.视图();
  // 开头的续字节前面没有首字节可依附，自成一个元素，好让每个字节都有归属。
  std::size_t 个数 = 0;
  // This first pass only counts, so that reserve can size the array once; both loops must step by
  // the same boundary function or the count would not match the elements.
  for (std::size_t 起 = 0; 起 < 字节.size(); 起 = 字节文字::下一边界(字节, 起)) ++个数;
  字符串数组 各字符;
  各字符.reserve(个数);
  for (std::size_t 起 = 0; 起 < 字节.size();) {
    const std::size_t 止 = 字节文字::下一边界(字节, 起);
    各字符.push_back(字符串::复制(字节.substr(起, 止 - 起)));
    起 = 止;
  }
  return {std::move(各字符), static_cast<整数>(个数)};
}

字符串 Tovra_通字符拼接(std::span<const 字符串> 各串) {
  std::uint64_t 总长 = 0;
  for (const 字符串& 段 : 各串) {
    总长 += 段.大小();
    // Checking inside the loop stops at the first crossing. Equality has to wait until the end,
    // because a later non-empty piece turns it into an overflow with the other message.
    if (总长 > 串全长上限) 报错并中止("通字符拼接结果超过运行时长度上限");
  }
  if (总长 == 串全长上限) 报错并中止("字节串长度超过运行时上限");
  return 字节文字::连成(各串);
}

字节串 Tovra_字节串_空() { return 串缓冲(0).成字节串(0); }

整数 Tovra_字节串_长度(const 字节串& 串) { return 串.字节长度(); }

整数 Tovra_字节串_取字节(const 字节串& 串, 整数 序数) {
  // Unlike Tovra_字符转整数, an offset equal to the length is refused here.
  if (序数 < 0 || 序数 >= 串.字节长度()) 报错并中止("字节串取字节：序数越界");
  return 串.字节(static_cast<std::size_t>(序数));
}

字节串 Tovra_字节串_从字符串(const 字符串& 串) { return 字节串(串); }

字节串 Tovra_字节串_单字节(整数 数) {
  if (数 < 0 || 数 > 255) 报错并中止("构造单字节串：字节必须在零至二百五十五之间");
  const char 字节 = static_cast<char>(数);
  return 字节串::复制(std::string_view(&字节, 1));
}

字节串 Tovra_字节串_拼接(const 字节串& 甲, const 字节串& 乙) {
  查拼接长度(甲.大小() + std::uint64_t{乙.大小()}, "拼接字节串：结果长度超过运行时上限");
  // The list holds only views, so the result type has to be named.
  return 字节文字::连成<字节串>({甲.视图(), 乙.视图()});
}

// 整数运算在无符号数上做，回绕而无未定义行为。
整数 Tovra_整数加(整数 甲, 整数 乙) {
  return static_cast<整数>(static_cast<std::uint64_t>(甲) + static_cast<std::uint64_t>(乙));
}

整数 Tovra_整数乘(整数 甲, 整数 乙) {
  return static_cast<整数>(static_cast<std::uint64_t>(甲) * static_cast<std::uint64_t>(乙));
}

整数 Tovra_整数除(整数 甲, 整数 乙) {
  // Division by zero yields 0 instead of trapping; other quotients truncate toward zero, so -7 / 2
  // is -3.
  if (乙 == 0) return 0;
  if (乙 == -1) return static_cast<整数>(0 - static_cast<std::uint64_t>(甲));  // 最小值除以 -1 回绕成它自己
  return 甲 / 乙;
}

字符串 Tovra_整数转字符串(整数 数) { return 格式化("%lld", static_cast<long long>(数)); }

整数 Tovra_字符串转整数(const 字符串& 串) {
  // Reading stops at the first byte that does not fit: "12ab" gives 12 and "ab" gives 0.
  return static_cast<整数>(std::strtoll(串.数据(), nullptr, 10));  // 越界时 strtoll 给最近的界
}

小数 Tovra_小数加(小数 甲, 小数 乙) { return 甲 + 乙; }
小数 Tovra_小数减(小数 甲, 小数 乙) { return 甲 - 乙; }
小数 Tovra_小数乘(小数 甲, 小数 乙) { return 甲 * 乙; }
小数 Tovra_小数除(小数 甲, 小数 乙) { return 甲 / 乙; }

字符串 Tovra_小数转字符串(小数 数) {
  // 0/0 在这平台上带符号位，printf 会写成 -nan；非数一律写 nan。
  if (std::isnan(数)) return 字符串::复制("nan");
  return 格式化("%lf", 数);
}

整数 Tovra_小数转整数(小数 数) {
  if (std::isnan(数)) return 0;
  // The upper bound is 2^63, which a double holds exactly while INT64_MAX does not, hence >=. The
  // lower bound itself fits, hence <. In between, the fraction is dropped: -2.9 becomes -2.
  if (数 >= 9223372036854775808.0) return INT64_MAX;
  if (数 < -9223372036854775808.0) return INT64_MIN;
  return static_cast<整数>(数);
}

小数 Tovra_整数转小数(整数 数) { return static_cast<小数>(数); }

小数 Tovra_字符串转小数(const 字符串& 串) {
  // 按 POSIX 区域读，不受进程当前区域设置的小数点影响。
  static const locale_t 标准区域 = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // The handle is created once and reused; if that failed, reading falls back to the process
  // locale.
  if (!标准区域) return std::strtod(串.数据(), nullptr);
  return strtod_l(串.数据(), nullptr, 标准区域);
}

namespace {

// 去掉开头可有的一个 "+"（from_chars 只认 "-"）；"+" 后面再跟正负号的不算数。没有数字可读时给假。
bool 去掉加号(std::string_view& 文字) {
  // Strips the sign from the caller's view: "+5" becomes "5". "+-5" must fail here, or from_chars
  // would accept the rest as -5.
  if (!文字.starts_with('+')) return !文字.empty();
  文字.remove_prefix(1);
  return !文字.empty() && 文字.front() != '-' && 文字.front() != '+';
}

// 整个 文字 读成 T；读不完（后面还有字节）也是不对。
template <class T, class... 选项>
std::pair<整数, T> 严格地读(std::string_view 文字, 选项... 选) {
  T 值{};
  if (!去掉加号(文字)) return {-EINVAL, T{}};
  const auto [止, 错] = std::from_chars(文字.data(), 文字.data() + 文字.size(), 值, 选...);
  // Failures return a negative errno value with a zero: "12ab" gives -EINVAL, and a number too
  // large for T gives -ERANGE even if other bytes follow it.
  if (错 == std::errc::result_out_of_range) return {-ERANGE, T{}};
  if (错 != std::errc() || 止 != 文字.data() + 文字.size()) return {-EINVAL, T{}};
  return {0, 值};
}

}  // namespace

std::pair<整数, 整数> Tovra_字符串严格转整数(const 字符串& 串) { return 严格地读<整数>(串.视图(), 10); }

std::pair<整数, 小数> Tovra_字符串严格转小数(const 字符串& 串) {
  return 严格地读<小数>(串.视图(), std::chars_format::general);
}

字符串 Tovra_小数转最短字符串(小数 数) {
  if (std::isnan(数)) return 字符串::复制("nan");  // 非数的符号位没有意思，不写 -nan
  char 暂存[32];  // 最短的写法至多二十四个字节（-2.2250738585072014e-308）
  // to_chars writes no terminating zero, so the length comes from 止. The text is the shortest that
  // reads back to the same value: 0.1 gives "0.1", where Tovra_小数转字符串 gives "0.100000".
  const auto [止, 错] = std::to_chars(暂存, 暂存 + sizeof 暂存, 数);
  if (错 != std::errc()) 报错并中止("复制 C 字符串时长度必须包含结尾零字节");
  return 字符串::复制(std::string_view(暂存, static_cast<std::size_t>(止 - 暂存)));
}

字符串 operator+(const 字符串& 甲, const 字符串& 乙) { return Tovra_字符串拼接(甲, 乙); }
字节串 operator+(const 字节串& 甲, const 字节串& 乙) { return Tovra_字节串_拼接(甲, 乙); }
