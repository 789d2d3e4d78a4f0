// 入口模块里不碰套接字、不碰文件系统的纯文字函数：请求目标的解码与检查、请求行、日志行、
// 响应头与目录页。只在这里的帮手放在无名命名空间里。
#include "简易网页服务器/入口.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "标准库/数据结构/字符串术.hpp"
#include "运行时支持库/原生/字节文字.hpp"

namespace 简易网页服务器::入口 {

namespace {

// Empty text counts as not ASCII, so 截断于 sends an empty separator to the library search instead of
// the byte search.
bool 全是阿斯基(std::string_view 串) {
  for (char 字节 : 串)
    if (static_cast<unsigned char>(字节) >= 0x80) return false;
  return !串.empty();
}

}  // namespace

namespace 细节 {

std::size_t 找阿斯基分隔(std::string_view 分隔符, std::string_view 内容, std::size_t 起) {
  // A byte match counts only if its end is a boundary; otherwise the search resumes one byte
  // later, so overlapping matches are tried too.
  for (std::size_t 位 = 内容.find(分隔符, 起); 位 != std::string_view::npos;
       位 = 内容.find(分隔符, 位 + 1)) {
    const std::size_t 尾 = 位 + 分隔符.size();
    if (字节文字::是边界(内容, 尾)) return 位;
  }
  return std::string_view::npos;
}

}  // namespace 细节

// ——— 请求目标的解码与检查 ———

字符串 截断于(const 字符串& 分隔符, const 字符串& 内容) {
  namespace 术 = 标准库::数据结构::字符串术;
  if (!全是阿斯基(分隔符.视图())) {  // 少见的分隔符照库的按字符算法
    auto 位 = 术::串从左搜索单个(分隔符, 内容);
    return 位 ? 术::获取子字符串(0, *位, 内容) : 内容;
  }
  const std::size_t 位 = 细节::找阿斯基分隔(分隔符.视图(), 内容.视图());
  if (位 == std::string_view::npos) return 内容;
  return 字符串::复制(内容.视图().substr(0, 位));
}

爻 在闭区间(整数 值, 整数 下界, 整数 上界) { return 爻(!(值 < 下界) && !(值 > 上界)); }

整数 十六进制数字值(整数 字节) {
  // These ranges are '0' to '9', 'A' to 'F' and 'a' to 'f': byte 70 gives 70 - 65 + 10 = 15. Other
  // bytes give -1, which 网址百分号解码 detects by sign.
  if (在闭区间(字节, 48, 57)) return 字节 - 48;
  if (在闭区间(字节, 65, 70)) return 字节 - 65 + 10;
  if (在闭区间(字节, 97, 102)) return 字节 - 97 + 10;
  return -1;
}

std::pair<整数, 字符串> 网址百分号解码(const 字符串& 文字) {
  const std::string_view 入 = 文字.视图();
  const std::size_t 长 = 入.size();
  // A raw zero byte also sends the text into the loop, which is where it gets refused with 400.
  if (入.find('%') == std::string_view::npos && std::memchr(入.data(), 0, 长) == nullptr)
    return {0, 文字};  // 没什么可解，原样交回不复制
  // Decoding never lengthens the text, as three bytes become one, so the input length is enough
  // room.
  串缓冲 缓冲(长);
  char* 出 = 缓冲.数据();
  std::size_t 写数 = 0;
  for (std::size_t 位 = 0; 位 < 长;) {
    const auto 字节 = static_cast<unsigned char>(入[位]);
    if (字节 == '%') {
      // Both digits must exist: for "%4" 位 + 2 is 2 and 长 is 2, so it is refused, while "%41"
      // passes and yields 4 * 16 + 1 = 65, 'A'.
      if (位 + 2 >= 长) return {400, 字符串("网址中有不完整的百分号编码")};
      const 整数 高 = 十六进制数字值(static_cast<unsigned char>(入[位 + 1]));
      const 整数 低 = 十六进制数字值(static_cast<unsigned char>(入[位 + 2]));
      if (高 < 0 || 低 < 0) return {400, 字符串("网址中有无效的百分号编码")};
      const 整数 值 = 高 * 16 + 低;
      if (值 == 0) return {400, 字符串("网址路径不可含有零字节")};
      出[写数++] = static_cast<char>(值);
      // Skipping all three bytes means the result is not decoded a second time: "%2541" becomes
      // "%41", not "A".
      位 += 3;
    } else if (字节 == 0) {
      return {400, 字符串("网址路径不可含有零字节")};
    } else {
      出[写数++] = static_cast<char>(字节);
      位 += 1;
    }
  }
  return {0, std::move(缓冲).成字符串(写数)};
}

爻 是后续字节(整数 字节) { return 在闭区间(字节, 128, 191); }

爻 是合法八位统一码(const 字符串& 文字) {
  const std::string_view 串 = 文字.视图();
  for (std::size_t 位 = 0; 位 < 串.size();) {
    const std::size_t 个数 = 串[位] == '\0' ? 0 : 字节文字::合法序列长度(串, 位);  // 零字节合规，这里不收
    if (个数 == 0) return 阴;
    位 += 个数;
  }
  return 阳;
}

// Matches literal bytes, so it expects decoded text: "/%2e%2e" would pass where "/.." is refused.
// A name such as "/a..b" is refused too.
爻 请求目标安全(const 字符串& 路径) {
  const std::string_view 串 = 路径.视图();
  return 爻(字节文字::开头是(串, "/") && 串.find("..") == std::string_view::npos &&
           串.find('\\') == std::string_view::npos);
}

字符串 请求目标转相对路径(const 字符串& 路径) {
  const std::string_view 串 = 路径.视图();
  if (串 == "/") return 字符串();
  if (字节文字::开头是(串, "/")) return 路径.尾段(1);
  return 路径;
}

// ——— 命令行 ———

爻 端口文字有效(const 字符串& 文字) {
  const std::string_view 串 = 文字.视图();
  if (串.empty()) return 阴;
  for (char 字节 : 串)
    if (字节 < '0' || 字节 > '9') return 阴;
  return 阳;
}

// ——— 请求行 ———

std::string_view 取请求行(std::string_view 头) {
  const std::size_t 位 = 细节::找阿斯基分隔("\r\n", 头);
  return 位 == std::string_view::npos ? 头 : 头.substr(0, 位);
}

请求行各段 切分请求行(std::string_view 行) {
  请求行各段 结果;
  if (行.empty()) return 结果;
  std::size_t 段起 = 0;
  // The loop runs one step past the last byte so that the final segment is closed too. Adjacent
  // spaces produce an empty segment: "a", two spaces and "b" give "a", "" and "b".
  for (std::size_t 位 = 0;; ++位) {
    const bool 到尾 = 位 == 行.size();
    if (到尾 || 字节文字::字符是(行, 位, ' ')) {
      // Only three segments are stored, but 段数 keeps counting, so "a b c d" reports 4 and a caller
      // can tell it from a three-part line.
      if (结果.段数 < 3) 结果.段[结果.段数] = 行.substr(段起, 位 - 段起);
      ++结果.段数;
      段起 = 位 + 1;
      if (到尾) break;
    }
  }
  return 结果;
}

字符串 日志行(std::string_view 方法, std::string_view 目标) {
  std::string 行;
  行.reserve(方法.size() + 1 + 目标.size() + 16);
  行 += 方法;
  行 += ' ';
  字节文字::写可见(行, 目标);
  return 字符串::复制(行);
}

// ——— 接受连接 ———

接受失败处置 接受失败怎么办(整数 状态) {
  // Statuses are negated errno values. Network errors allow an immediate retry; exhausted
  // descriptors or memory would likely fail again at once, hence the wait; anything else, such as
  // -EBADF, stops the service.
  switch (状态) {
    case -ENETDOWN: case -EPROTO: case -ENOPROTOOPT: case -EHOSTDOWN: case -ENONET:
    case -EHOSTUNREACH: case -EOPNOTSUPP: case -ENETUNREACH: case -ECONNABORTED:
      return 接受失败处置::再接受;
    case -EMFILE: case -ENFILE: case -ENOBUFS: case -ENOMEM:
      return 接受失败处置::稍候再接受;
    default:
      return 接受失败处置::停止服务;
  }
}

// ——— 响应 ———

字符串 失败原因(整数 状态) {
  if (状态 == 408) return "Request Timeout";
  if (状态 == 413) return "Content Too Large";
  return "Bad Request";
}

namespace {
constexpr std::string_view 头第二至四行前 =
    "\r\nServer: tovra-simple-http-server\r\nContent-Type: ";
constexpr std::string_view 长度行前 = "\r\nContent-Length: ";
constexpr std::string_view 头尾 = "\r\nConnection: close\r\n\r\n";
}  // namespace

namespace 细节 {

十进制::十进制(整数 数) {
  auto 结果 = std::to_chars(字, 字 + sizeof 字, 数);
  长 = static_cast<std::size_t>(结果.ptr - 字);
}

// The view points into this object's own 字, so it must not outlive the object.
std::string_view 十进制::视图() const { return {字, 长}; }

std::size_t 响应头长度(const 十进制& 状态, std::string_view 原因, std::string_view 种类,
                       const 十进制& 长度) {
  // 9 is the length of "HTTP/1.1 " and 1 the space after the status. The sum must match the pieces
  // in 写响应头 exactly: 200, "OK", "image/svg+xml" and length 5 give 9 + 3 + 1 + 2 + 50 + 13 + 18 + 1
  // + 23 = 120.
  return 9 + 状态.长 + 1 + 原因.size() + 头第二至四行前.size() + 种类.size() +
         长度行前.size() + 长度.长 + 头尾.size();
}

char* 写响应头(char* 处, const 十进制& 状态, std::string_view 原因, std::string_view 种类,
               const 十进制& 长度) {
  return 字节文字::写各段(
      处, {"HTTP/1.1 ", 状态.视图(), " ", 原因, 头第二至四行前, 种类, 长度行前, 长度.视图(), 头尾});
}
}  // namespace 细节

字符串 编制响应头(整数 状态, const 字符串& 原因, const 字符串& 内容种类, 整数 长度) {
  const 细节::十进制 状态文字(状态), 长度文字(长度);
  const std::size_t 总 = 细节::响应头长度(状态文字, 原因.视图(), 内容种类.视图(), 长度文字);
  串缓冲 缓冲(总);
  细节::写响应头(缓冲.数据(), 状态文字, 原因.视图(), 内容种类.视图(), 长度文字);
  return std::move(缓冲).成字符串(总);
}

字符串 资源种类(const 字符串& 文件路径) {
  // 后缀全是阿斯基，按字节比与按字符比相同
  const std::string_view 路径 = 文件路径.视图();
  // Matching is case-sensitive, so "A.HTML" gets the fallback type. No suffix here is the ending
  // of another, so the order of the tests does not matter.
  if (路径.ends_with(".html")) return "text/html; charset=utf-8";
  if (路径.ends_with(".htm")) return "text/html; charset=utf-8";
  if (路径.ends_with(".css")) return "text/css; charset=utf-8";
  if (路径.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (路径.ends_with(".json")) return "application/json; charset=utf-8";
  if (路径.ends_with(".svg")) return "image/svg+xml";
  if (路径.ends_with(".xml")) return "application/xml; charset=utf-8";
  if (路径.ends_with(".txt")) return "text/plain; charset=utf-8";
  if (路径.ends_with(".md")) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// ——— 目录页 ———

namespace {
// 网页文字里要换成实体的四个字节；别的字节给空。
std::string_view 网页实体(char 符) {
  switch (符) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
  }
}
// 链接目标里要百分号编码的字节："%"、"?"、"#" 本有别的意思；浏览器丢掉网址里的制表、回车、换行，
// 去掉首尾的控制字节与空格，把反斜杠当 "/"，所以这些字节（小于等于 0x20 的、0x7F、反斜杠）也编码，
// 每个链接才取回它自己的条目。
constexpr bool 链接要编码(unsigned char 字节) {
  return 字节 <= 0x20 || 字节 == 0x7F || 字节 == '%' || 字节 == '?' || 字节 == '#' || 字节 == '\\';
}
// 每个字节的 "%XX"（大写十六进制），三个字符一格。
constexpr auto 百分号编码表 = [] {
  std::array<char, 256 * 3> 表{};
  constexpr char 数字[] = "0123456789ABCDEF";
  for (std::size_t 字节 = 0; 字节 < 256; ++字节) {
    // Byte 0x20 starts at 3 * 32 = 96, where "%20" is stored; 链接编码 returns a view straight into
    // this table.
    表[3 * 字节] = '%';
    表[3 * 字节 + 1] = 数字[字节 >> 4];
    表[3 * 字节 + 2] = 数字[字节 & 15];
  }
  return 表;
}();
// 链接目标里要编码的字节给它的 "%XX"；别的字节给空。
std::string_view 链接编码(char 符) {
  const auto 字节 = static_cast<unsigned char>(符);
  if (!链接要编码(字节)) return {};
  return {百分号编码表.data() + 3 * 字节, 3};
}
// 目录页写到哪里：std::string，只数字节的 计数，或一块已分配够大的内存 写到。三者都认 += 一段与 += 一字节。
struct 计数 {
  std::size_t 数 = 0;
  计数& operator+=(std::string_view 段) {
    数 += 段.size();
    return *this;
  }
  计数& operator+=(char) {
    ++数;
    return *this;
  }
};
// Does no bounds check: 处 must have room for as many bytes as 计数 reports for the same input.
struct 写到 {
  char* 处;
  写到& operator+=(std::string_view 段) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!段.empty()) std::memcpy(处, 段.data(), 段.size());
    处 += 段.size();
    return *this;
  }
  写到& operator+=(char 符) {
    *处++ = 符;
    return *this;
  }
};
// 转义后的字节追加到 出。
template <class 出类>
void 追加转义(出类& 出, std::string_view 文字) {
  for (char 符 : 文字) {
    const std::string_view 实体 = 网页实体(符);
    if (实体.empty()) 出 += 符;
    else 出 += 实体;
  }
}
// 链接目标：先百分号编码，再做网页转义（两者不相交）。
template <class 出类>
void 追加链接(出类& 出, std::string_view 文字) {
  for (char 符 : 文字) {
    // "a&b?" becomes "a&amp;b%3F": the browser undoes the entity while parsing the page, and
    // percent decoding of the request undoes the rest.
    std::string_view 换 = 链接编码(符);
    if (换.empty()) 换 = 网页实体(符);
    if (换.empty()) 出 += 符;
    else 出 += 换;
  }
}
template <class 出类>
void 追加目录条目网页(出类& 出, std::string_view 请求目标, const 列<目录条目>& 条目) {
  // 链接的基只留开头的一个 "/"：目标是 "//名/" 时链接若写成 "//名/x"，浏览器当作另一台主机
  std::string_view 基 = 请求目标;
  while (基.starts_with("//")) 基.remove_prefix(1);
  // Tested after the trimming: "/docs" with folder "a b" gives "/docs/a%20b/", while "/docs/" gets
  // no second slash.
  const bool 目标有尾斜杠 = 基.ends_with('/');
  for (const 目录条目& 项 : 条目) {
    const std::string_view 名 = 项.first.视图();
    if (名 == "." || 名 == "..") continue;
    const bool 是文件夹 = static_cast<bool>(项.second);
    出 += "<li><a href=\"";
    追加链接(出, 基);
    if (!目标有尾斜杠) 出 += '/';
    追加链接(出, 名);
    if (是文件夹) 出 += '/';
    出 += "\">";
    追加转义(出, 名);
    if (是文件夹) 出 += '/';
    出 += "</a></li>";
  }
}
// Counting and writing share this one template, so a change to the page's text alters the measured
// length and the written bytes together.
template <class 出类>
void 追加目录网页(出类& 出, std::string_view 请求目标, const 列<目录条目>& 条目) {
  出 += "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 ";
  追加转义(出, 请求目标);
  出 += "</title></head><body><h1>目录 ";
  追加转义(出, 请求目标);
  出 += "</h1><ul>";
  追加目录条目网页(出, 请求目标, 条目);
  出 += "</ul></body></html>";
}
}  // namespace

字符串 转义网页文字(const 字符串& 文字) {
  const std::string_view 串 = 文字.视图();
  if (串.find_first_of("&<>\"") == std::string_view::npos) return 文字;
  std::string 出;
  出.reserve(串.size() + 16);
  追加转义(出, 串);
  return 字符串::复制(出);
}

// 链接目标的百分号编码：只编 链接要编码 的那些字节，使每个链接取回它自己的条目；别的字节原样。
字符串 链接百分号编码(const 字符串& 文字) {
  std::string 出;
  for (char 符 : 文字.视图()) {
    const std::string_view 编码 = 链接编码(符);
    if (编码.empty()) 出 += 符;
    else 出 += 编码;
  }
  return 字符串::复制(出);
}

字符串 目录条目网页(const 字符串& 请求目标, const 列<目录条目>& 条目) {
  std::string 出;
  追加目录条目网页(出, 请求目标.视图(), 条目);
  return 字符串::复制(出);
}

std::size_t 目录网页长度(std::string_view 请求目标, const 列<目录条目>& 条目) {
  计数 数;
  追加目录网页(数, 请求目标, 条目);
  return 数.数;
}

char* 写目录网页(char* 处, std::string_view 请求目标, const 列<目录条目>& 条目) {
  写到 出{处};
  追加目录网页(出, 请求目标, 条目);
  return 出.处;
}

字符串 编制目录网页(const 字符串& 请求目标, const 列<目录条目>& 条目) {
  // Two passes over the entries: the first sizes the buffer exactly, the second fills it, so 条目
  // must stay unchanged between them.
  const std::size_t 长 = 目录网页长度(请求目标.视图(), 条目);
  串缓冲 缓冲(长);
  写目录网页(缓冲.数据(), 请求目标.视图(), 条目);
  return std::move(缓冲).成字符串(长);
}

}  // namespace 简易网页服务器::入口
