/*
 * Decodes one JSON string starting at a given byte and returns it with the number of source bytes
 * used, both quotes included. It first finds the closing quote, then goes over the content again,
 * copying stretches without a backslash and turning each two-byte escape into one byte. A bad
 * start, a missing end or an unsupported escape ends the process; other bytes are copied
 * unchecked.
 */
#include "运行时支持库/原生/JSON字符串.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// 从 起 往后找收尾的引号：反斜杠连同其后一个字节一起跳过。
// 一个引号前面紧挨着奇数个反斜杠时它被转义了；这些反斜杠都在开头的引号之后，所以只数到那里。
// 没有时给 npos。
std::size_t 找收尾引号(std::string_view 字节, std::size_t 起) {
  for (std::size_t 位 = 起; 位 < 字节.size();) {
    const void* 处 = std::memchr(字节.data() + 位, '"', 字节.size() - 位);
    if (!处) return std::string_view::npos;
    const std::size_t 引号 = static_cast<std::size_t>(static_cast<const char*>(处) - 字节.data());
    std::size_t 反斜杠 = 0;
    while (引号 - 反斜杠 > 起 && 字节[引号 - 反斜杠 - 1] == '\\') ++反斜杠;
    // In \" the single backslash escapes the quote and the search goes on; in \\" the two form a
    // pair, so the quote closes the string.
    if (反斜杠 % 2 == 0) return 引号;
    位 = 引号 + 1;
  }
  return std::string_view::npos;
}

// 八个字节（按内存次序）里第一个反斜杠的序数，没有时为 8：与 0x5C 异或后找第一个零字节。
// 这个找零字节的式子只会在真的零字节之后误报，所以最低的那一位是准的。
std::size_t 第一个反斜杠(std::uint64_t 字) {
  // The first byte in memory must be the lowest in the word for counting trailing zeros to find
  // it.
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t 异 = 字 ^ 0x5C5C5C5C5C5C5C5Cull;
  const std::uint64_t 零 = (异 - 0x0101010101010101ull) & ~异 & 0x8080808080808080ull;
  // A match in byte 3 sets bit 31, and 31 / 8 gives 3.
  return 零 ? static_cast<std::size_t>(std::countr_zero(零)) / 8 : 8;
}

// 反斜杠之后的字节代表的字节；不认的给 -1。
int 转义成(char 字节) {
  switch (字节) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return 0x08;
    case 'f': return 0x0C;
    case 'n': return 0x0A;
    case 'r': return 0x0D;
    case 't': return 0x09;
    default: return -1;  // \u 也在此：不支持四位十六进制的转义
  }
}

}  // namespace

std::pair<字符串, 整数> Tovra_字符串获取JSON字符串(const 字符串& 串, 整数 序数) {
  if (序数 < 0 || 序数 >= 串.字节长度()) 报错并中止("JSON 字符串开始序数越界");
  const std::string_view 字节 = 串.视图();
  const auto 开 = static_cast<std::size_t>(序数);
  if (字节[开] != '"') 报错并中止("JSON字符串必须以引号开始");
  const std::size_t 收 = 找收尾引号(字节, 开 + 1);
  if (收 == std::string_view::npos) 报错并中止("JSON字符串必须以引号结束");

  // 解码不会变长：直接写进一块字面量大小的新值，省掉暂存区与再复制一遍。
  const std::string_view 内容 = 字节.substr(开 + 1, 收 - 开 - 1);
  const std::size_t 长 = 内容.size();
  串缓冲 缓冲(长);
  char* 写处 = 缓冲.数据();
  std::size_t 位 = 0;
  while (位 < 长) {
    std::size_t 照抄 = 0;  // 下一个反斜杠之前的字节数
    // The whole-block load needs eight bytes left in the content; the last few are copied singly
    // so that neither side runs past its end.
    if (位 + 8 <= 长) {
      // 八个字节整块先写下（写处不会超过读处，写得下）；反斜杠及其后的会被覆盖
      std::uint64_t 字;
      std::memcpy(&字, 内容.data() + 位, 8);
      std::memcpy(写处, &字, 8);
      照抄 = 第一个反斜杠(字);
    } else {
      while (位 + 照抄 < 长 && 内容[位 + 照抄] != '\\') {
        写处[照抄] = 内容[位 + 照抄];
        ++照抄;
      }
    }
    写处 += 照抄;
    位 += 照抄;
    // Past this line 位 stands on a backslash: the content is not used up, and the copy stopped
    // before a full block.
    if (位 == 长 || 照抄 == 8) continue;
    // 收尾引号已找到，反斜杠后面总还有一个字节
    const int 成 = 转义成(内容[位 + 1]);
    if (成 < 0) 报错并中止("JSON字符串中的转义字符不合法");
    *写处++ = static_cast<char>(成);
    位 += 2;
  }
  const auto 长度 = static_cast<std::uint64_t>(写处 - 缓冲.数据());
  // The source "a\nb" with its escape takes 6 bytes, quotes included, and decodes to 3.
  return {std::move(缓冲).成字符串(长度), static_cast<整数>(收 - 开 + 1)};
}
