// 请求目标的整条管线：日志行的转义、截断查询与片段、百分号解码、UTF-8 检查、安全检查、转相对路径。
// 每一步与参照实现比；过了安全检查的路径里永远没有 ".."、反斜杠和零字节，接到根目录下仍在根目录里。
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/公用.hpp"
#include "简易网页服务器/入口.hpp"
#include "标准库/操作系统/路径.hpp"

using namespace 模糊测试;
using namespace 简易网页服务器::入口;

namespace {

// 第一个恰好是 分隔 这一个字符的地方之前的部分（后面跟着续字节的不算，那是个更长的字符）。
std::string 参照截断(std::string_view 串, char 分隔) {
  // When the separator does not occur, the whole string is returned.
  std::string 出;
  for (const std::string& 字 : 参照切字符(串)) {
    if (字.size() == 1 && 字[0] == 分隔) return 出;
    出 += 字;
  }
  return 出;
}

// 解码失败时的消息：从左扫，第一处毛病定消息。
std::string_view 参照解码消息(std::string_view 串) {
  for (std::size_t 位 = 0; 位 < 串.size(); ++位) {
    if (串[位] == '\0') return "网址路径不可含有零字节";
    if (串[位] != '%') continue;
    // Both digits must exist before they are read below. For "%4" at position 0 the test is 0 + 2
    // >= 2, so it is reported as incomplete rather than invalid.
    if (位 + 2 >= 串.size()) return "网址中有不完整的百分号编码";
    if (十六进制值(串[位 + 1]) < 0 || 十六进制值(串[位 + 2]) < 0) return "网址中有无效的百分号编码";
    if (十六进制值(串[位 + 1]) == 0 && 十六进制值(串[位 + 2]) == 0) return "网址路径不可含有零字节";
    // Together with the loop's own step this passes three bytes, so the digits are not scanned
    // again: in "%2541" the "41" after "%25" is plain text.
    位 += 2;
  }
  // An empty view means that no fault was found; the caller uses this to choose between the two
  // outcomes.
  return {};
}

// 日志里照原样的码点：可见的阿斯基，和合规多字节字符里除去 C1 控制字符、双向格式字符与 U+2028、U+2029 的。
bool 日志照原样(std::uint32_t 码点) {
  if (码点 < 0x80) return 码点 >= 0x20 && 码点 < 0x7F;
  if (码点 <= 0x9F || 码点 == 0x061C || 码点 == 0x200E || 码点 == 0x200F) return false;
  return !(码点 >= 0x2028 && 码点 <= 0x202E) && !(码点 >= 0x2066 && 码点 <= 0x2069);
}

// 按码点解着走：照原样的字符整个抄下，别的字节逐个写成 \xHH。
std::string 参照日志行(std::string_view 目标) {
  std::string 行 = "GET ";
  for (std::size_t 位 = 0; 位 < 目标.size();) {
    // A character that may not be shown is not skipped as a whole. U+009F is the bytes C2 9F: the
    // first is written as \xc2, then the lone continuation byte does not decode and becomes \x9f.
    const auto 解 = 参照读码位(目标, 位);
    if (解 && 日志照原样(解->first)) {
      行 += 目标.substr(位, 解->second);
      位 += 解->second;
      continue;
    }
    // Five bytes hold the backslash, the x, two digits and the closing zero. The unsigned char
    // cast below keeps a high byte at two digits instead of sign-extending it.
    char 写法[5];
    std::snprintf(写法, sizeof 写法, "\\x%02x", static_cast<unsigned char>(目标[位++]));
    行 += 写法;
  }
  return 行;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  初始化库();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  const std::string_view 输入 = 视图(数据, 大小);
  必须(日志行("GET", 输入).视图() == 参照日志行(输入), "日志行与按码点的参照不同", 输入);
  const 字符串 去查询 = 截断于("?", 字符串::复制(输入));
  必须(去查询.视图() == 参照截断(输入, '?'), "截断于 \"?\" 与参照不同", 输入);
  // The second cut works on the result of the first, and so does its reference. "/a#b?c" becomes
  // "/a#b" and then "/a".
  const 字符串 目标 = 截断于("#", 去查询);
  必须(目标.视图() == 参照截断(去查询.视图(), '#'), "截断于 \"#\" 与参照不同", 输入);

  const auto [状态, 解码] = 网址百分号解码(目标);
  const std::string_view 消息 = 参照解码消息(目标.视图());
  // On failure 解码 carries the message instead of a path, so the later steps must not run on it.
  if (!消息.empty()) {
    必须(状态 == 400 && 解码.视图() == 消息, "解码失败的状态或消息与参照不同", 目标.视图());
    return 0;
  }
  必须(状态 == 0, "参照解得开而解码报了失败", 目标.视图());
  const auto 参照 = 参照百分号解码(目标.视图());
  必须(参照 && 解码.视图() == *参照, "解码结果与参照不同", 目标.视图());

  const bool 合法 = static_cast<bool>(是合法八位统一码(解码));
  必须(合法 == 参照合法八位统一码(解码.视图()), "UTF-8 检查与按码点解码的参照不同", 解码.视图());
  if (!合法) return 0;

  const std::string_view 路 = 解码.视图();
  const bool 安全 = static_cast<bool>(请求目标安全(解码));
  // The rule is about the text and not about path segments, so "/a..b" is refused as well.
  必须(安全 == (路.starts_with('/') && 路.find("..") == std::string_view::npos &&
                路.find('\\') == std::string_view::npos),
       "安全检查与定义不同", 路);
  if (!安全) return 0;

  const 字符串 相对 = 请求目标转相对路径(解码);
  const std::string_view 相 = 相对.视图();
  // Just one slash is removed: "//a" gives "/a", which still looks absolute. The join below
  // therefore has to keep such a result under the root too.
  必须(相 == 路.substr(1), "相对路径不是去掉开头一个 \"/\" 的解码路径", 路);
  必须(相.find("..") == std::string_view::npos && 相.find('\\') == std::string_view::npos &&
           相.find('\0') == std::string_view::npos,
       "安全的相对路径里有 \"..\"、反斜杠或零字节", 相);
  // The prefix is tested with its slash so that a sibling such as "/根x" would not pass. An empty
  // relative path may give the root itself.
  const 字符串 文件路径 = 标准库::操作系统::路径::路径合并("/根", 相对);
  必须(文件路径.视图() == "/根" || 文件路径.视图().starts_with("/根/"), "接上根目录后不在根目录下", 相);
  return 0;
}
