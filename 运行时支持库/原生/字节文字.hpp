// 在字节上走文字的规矩，各层共用这一份：字符边界（一个字符是首字节加其后的续字节，
// 串开头的一串续字节自成一个字符）、合规的 UTF-8 序列与它的码位，以及把几段连成一个新值。
// 路径的分隔、请求目标的检查与日志的转义都靠这些规矩，所以只写一处。
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "运行时支持库/原生/值.hpp"

namespace 字节文字 {

// 位 是字符边界：串头、串尾（或更后），或一个不是续字节的字节处。
constexpr bool 是边界(std::string_view 串, std::size_t 位) noexcept {
  // The two position tests come first, so the byte is read only when 位 lies inside the view. In
  // "中" (E4 B8 AD) positions 0 and 3 are boundaries, 1 and 2 are not.
  return 位 == 0 || 位 >= 串.size() || !是续字节(串[位]);
}

// 位 处开始的那个字符之后的边界：跳过 位 之后紧随的续字节。位 已在串尾时给串尾。
constexpr std::size_t 下一边界(std::string_view 串, std::size_t 位) noexcept {
  if (位 >= 串.size()) return 串.size();
  // Moves at least one byte before testing, so a loop driven by it makes progress even from a
  // continuation byte. For "a中", position 1 leads to 4.
  for (++位; 位 < 串.size() && 是续字节(串[位]);) ++位;
  return 位;
}

// 边界 位（0 < 位 ≤ 串尾）之前那个字符的首字节处。
constexpr std::size_t 前一边界(std::string_view 串, std::size_t 位) noexcept {
  // The decrement comes before any test, so a 位 of 0 would wrap around. A run of continuation
  // bytes at the head stops at 0.
  for (--位; 位 > 0 && 是续字节(串[位]);) --位;
  return 位;
}

// 位 处的字符恰是单字节字符 符：那里是 符，其后不跟续字节（跟着时那个字符更长）。
constexpr bool 字符是(std::string_view 串, std::size_t 位, char 符) noexcept {
  return 位 < 串.size() && 串[位] == 符 && 是边界(串, 位 + 1);
}

// 按字符的开头测试：字节上以 前缀 开头，且 前缀 之后是字符边界。
constexpr bool 开头是(std::string_view 串, std::string_view 前缀) noexcept {
  // An empty 前缀 matches every string, because position 0 is a boundary.
  return 串.starts_with(前缀) && 是边界(串, 前缀.size());
}

// 位 处开始的一个合规 UTF-8 序列的字节数（1–4）：无过长形式、无代理（U+D800–U+DFFF）、
// 不超过 U+10FFFF、不被串尾截断。那里不是合规序列的开头、或已过串尾时为 0。零字节是合规的一字节序列。
constexpr std::size_t 合法序列长度(std::string_view 串, std::size_t 位) noexcept {
  if (位 >= 串.size()) return 0;
  const auto 首 = static_cast<unsigned char>(串[位]);
  if (首 < 0x80) return 1;
  // 第二个字节的范围随首字节收窄，过长形式、代理与超出上限的就在这里排除。
  std::size_t 个数;
  // The defaults are the full continuation range. E0 9F would be an overlong form of U+07FF, ED A0
  // would be U+D800 and F4 90 would be U+110000, so each falls outside its narrowed range.
  unsigned char 次下 = 0x80, 次上 = 0xBF;
  // C0 and C1 could only start overlong forms of values below 0x80; they reach the final return 0
  // together with 80–BF and F5–FF.
  if (首 >= 0xC2 && 首 <= 0xDF) 个数 = 2;
  else if (首 == 0xE0) 个数 = 3, 次下 = 0xA0;
  else if (首 == 0xED) 个数 = 3, 次上 = 0x9F;
  else if (首 >= 0xE1 && 首 <= 0xEF) 个数 = 3;
  else if (首 == 0xF0) 个数 = 4, 次下 = 0x90;
  else if (首 == 0xF4) 个数 = 4, 次上 = 0x8F;
  else if (首 >= 0xF1 && 首 <= 0xF3) 个数 = 4;
  else return 0;
  // 位 is already known to be below the size, so the subtraction cannot wrap, while 位 + 个数 could.
  if (串.size() - 位 < 个数) return 0;
  const auto 次 = static_cast<unsigned char>(串[位 + 1]);
  if (次 < 次下 || 次 > 次上) return 0;
  // Only the second byte has a narrowed range; the third and fourth may be any continuation byte.
  for (std::size_t 后 = 2; 后 < 个数; ++后)
    if (!是续字节(串[位 + 后])) return 0;
  return 个数;
}

// 读码位 给不成字符的地方的码位。
inline constexpr char32_t 不是字符 = 0xFFFFFFFF;

struct 码与长 {
  char32_t 码;
  std::size_t 长;
};

// 位 处字符的码位与字节数（合法序列长度 认的序列）。不是合规序列时为（不是字符, 1），
// 已过串尾时为（不是字符, 0）。
constexpr 码与长 读码位(std::string_view 串, std::size_t 位) noexcept {
  const std::size_t 长 = 合法序列长度(串, 位);
  // A bad byte still has length 1, so a caller that advances by 长 gets past it; length 0 is left
  // to mean the end.
  if (长 == 0) return {不是字符, 位 < 串.size() ? std::size_t{1} : std::size_t{0}};
  // Indexed by sequence length; each mask strips the length marker from the first byte. Entry 0 is
  // a filler, since length 0 has returned above.
  constexpr unsigned char 首位掩码[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t 码 = static_cast<unsigned char>(串[位]) & 首位掩码[长];
  // Each continuation byte adds six low bits. E4 B8 AD starts as 0x4, becomes 0x138, then 0x4E2D,
  // which is "中".
  for (std::size_t 后 = 1; 后 < 长; ++后) 码 = 码 << 6 | (static_cast<unsigned char>(串[位 + 后]) & 0x3Fu);
  return {码, 长};
}

namespace 细节 {
// 合规的多字节字符里仍要逐字节转义的：C1 控制字符（有的终端当 CSI），改得了一行显示次序的双向格式字符
// U+061C、U+200E、U+200F、U+202A–U+202E、U+2066–U+2069，和在有的查看器里断行的 U+2028、U+2029。
// 字符 是一个完整的合规序列。
constexpr bool 显示时要转义(std::string_view 字符) noexcept {
  // char may be signed, in which case a byte such as 0xC2 would be negative and never equal the
  // constants below.
  auto 字节 = [&](std::size_t 处) { return static_cast<unsigned char>(字符[处]); };
  // C2 80 to C2 9F are U+0080–U+009F, and D8 9C is U+061C.
  if (字符.size() == 2) return (字节(0) == 0xC2 && 字节(1) <= 0x9F) || (字节(0) == 0xD8 && 字节(1) == 0x9C);
  if (字符.size() != 3 || 字节(0) != 0xE2) return false;
  // A8 to AE covers U+2028–U+202E in one range: both separators and the five direction marks that
  // follow them.
  if (字节(1) == 0x80) return 字节(2) == 0x8E || 字节(2) == 0x8F || (字节(2) >= 0xA8 && 字节(2) <= 0xAE);
  return 字节(1) == 0x81 && 字节(2) >= 0xA6 && 字节(2) <= 0xA9;
}

// This pair of overloads lets the templates below walk sequences of views and of 字符串 with the same
// code.
inline std::string_view 视图(std::string_view 段) noexcept { return 段; }
inline std::string_view 视图(const 字符串& 段) noexcept { return 段.视图(); }

template <class 段序列>
char* 写各段(char* 处, const 段序列& 各段) noexcept {
  for (const auto& 段 : 各段) {
    const std::string_view 字节 = 视图(段);
    if (!字节.empty()) std::memcpy(处, 字节.data(), 字节.size());  // 空段的指针可以是空的
    处 += 字节.size();
  }
  return 处;
}

template <class 值, class 段序列>
值 连成(const 段序列& 各段) {
  std::uint64_t 总 = 0;
  // The pieces are walked twice, here for the size and below for the copy, so their lengths must
  // not change in between.
  for (const auto& 段 : 各段) 总 += 视图(段).size();
  串缓冲 缓冲(总);
  写各段(缓冲.数据(), 各段);
  if constexpr (std::is_same_v<值, 字节串>)
    return std::move(缓冲).成字节串(总);
  else
    return std::move(缓冲).成字符串(总);
}
}  // namespace 细节

// 把外来的 文字 接在 出 后面，好写到日志或终端上：合规的 UTF-8 字符照原样（中文、表情都在）；
// C0 控制字节与 0x7F、C1 控制字符（U+0080–U+009F）、双向格式字符（U+061C、U+200E、U+200F、
// U+202A–U+202E、U+2066–U+2069）、U+2028、U+2029 和不成合规序列的字节，逐字节写成 \xHH（小写），
// 免得外来的字节伪造一行、改它的显示次序或操纵终端（有的终端把 C1 的 \xc2\x9b 当 CSI）。
inline void 写可见(std::string& 出, std::string_view 文字) {
  static constexpr char 数字[] = "0123456789abcdef";
  for (std::size_t 位 = 0; 位 < 文字.size();) {
    const auto 字节 = static_cast<unsigned char>(文字[位]);
    // Printable ASCII counts as 1, bytes from 0x80 up get their valid sequence length, and control
    // bytes get 0, which means escape. A newline therefore comes out as \x0a.
    std::size_t 个数 = 字节 >= 0x20 && 字节 < 0x7F ? 1 : 字节 >= 0x80 ? 合法序列长度(文字, 位) : 0;
    if (个数 >= 2 && 细节::显示时要转义(文字.substr(位, 个数))) 个数 = 0;
    if (个数 == 0) {
      // Only one byte is consumed here. The remaining bytes of an escaped character are
      // continuation bytes, which start no valid sequence, so they are escaped in turn: C2 9B
      // becomes \xc2\x9b.
      出 += "\\x";
      出 += 数字[字节 >> 4];
      出 += 数字[字节 & 15];
      位 += 1;
    } else {
      出 += 文字.substr(位, 个数);
      位 += 个数;
    }
  }
}

// 把各段依次写到 处（那里须有各段总长那么多字节），给出写完之后的位置。
inline char* 写各段(char* 处, std::initializer_list<std::string_view> 各段) noexcept {
  return 细节::写各段(处, 各段);
}

// 各段依次连成一个新值（字符串 或 字节串），只分配一次。
// 总长超过串的长度上限时以“字节串长度超过运行时上限”中止。
template <class 值 = 字符串>
值 连成(std::initializer_list<std::string_view> 各段) {
  return 细节::连成<值>(各段);
}
template <class 值 = 字符串>
值 连成(std::span<const 字符串> 各段) {
  return 细节::连成<值>(各段);
}

}  // namespace 字节文字
