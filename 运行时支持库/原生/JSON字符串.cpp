#include "运行时支持库/原生/JSON字符串.hpp"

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
    if (反斜杠 % 2 == 0) return 引号;
    位 = 引号 + 1;
  }
  return std::string_view::npos;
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
  串缓冲 缓冲(内容.size());
  char* 写处 = 缓冲.数据();
  for (std::size_t 位 = 0; 位 < 内容.size();) {
    const void* 处 = std::memchr(内容.data() + 位, '\\', 内容.size() - 位);
    const std::size_t 段尾 =
        处 ? static_cast<std::size_t>(static_cast<const char*>(处) - 内容.data()) : 内容.size();
    std::memcpy(写处, 内容.data() + 位, 段尾 - 位);
    写处 += 段尾 - 位;
    if (段尾 == 内容.size()) break;
    // 收尾引号已找到，反斜杠后面总还有一个字节
    const int 成 = 转义成(内容[段尾 + 1]);
    if (成 < 0) 报错并中止("JSON字符串中的转义字符不合法");
    *写处++ = static_cast<char>(成);
    位 = 段尾 + 2;
  }
  const auto 长度 = static_cast<std::uint64_t>(写处 - 缓冲.数据());
  return {std::move(缓冲).成字符串(长度), static_cast<整数>(收 - 开 + 1)};
}
