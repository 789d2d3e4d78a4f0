/*
 * Acts as an HTTP/1.1 client over plain connections: composes a request, connects, writes it and
 * reads the reply. 答复读法 is a resumable state machine that takes bytes from a 字节源 and passes body
 * pieces to a 正文去处, so one parser serves live connections and ready strings, and bodies can go to
 * memory, callbacks or files. The free functions use a fresh connection through 交换; 会话 goes
 * through 跟着请求 and 池交换, which follow redirects and reuse idle connections. Failures leave by 中止为,
 * and owners such as 连接守卫 and 文件去处 clean up in their destructors.
 */
#include "标准库/网络/超文本传输协议.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"
#include "标准库/数据结构/整数操作.hpp"
#include "标准库/网络/内部/超文本读写.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "运行时支持库/原生/字符串.hpp"
#include "运行时支持库/原生/文件系统.hpp"

namespace 标准库::网络::超文本传输协议 {

// Read anew on each 收集去处::收下 and combined by minimum with the runtime limit, so raising it beyond
// that limit changes nothing.
std::uint64_t 细节::正文长度上限 = 运行时::串长度上限;

using namespace 细节;

namespace {

namespace 网 = 传输控制协议;
namespace 术 = 数据结构::字符串术;
using 网::操作结果情况;

constexpr 字符串 明文前缀 = "http://";
constexpr 整数 默认端口 = 80;
constexpr 整数 默认超时毫秒 = 30000;
constexpr std::string_view 头结束标记 = "\r\n\r\n";
constexpr 字符串 超过串上限 = "字节串长度超过运行时上限";

// 从连接上读时，不论调用者给了什么限制，头与分块的框架行都有固定的上限：
// 不然一个没完没了地发标头行（或块大小行）的服务器能让客户端的内存一直长下去。
constexpr std::size_t 头上限 = 256 * 1024;
constexpr std::size_t 框架行上限 = 64 * 1024;
constexpr 字符串 头过长 = "响应头超过 262144 字节";
constexpr 字符串 框架行过长 = "分块正文的框架行超过 65536 字节";

// 收到的字节起初放进这么大的一块；一次接收填满了整块时加大（到 1 MiB 为止，同时在路上的多时更小）。
constexpr std::uint64_t 起初缓冲字节 = 64 * 1024;
constexpr std::uint64_t 收缓冲合计 = 16 * 1024 * 1024;

字符串 连(std::initializer_list<字符串> 各段) {
  return Tovra_通字符拼接({各段.begin(), 各段.size()});
}

[[noreturn]] void 中止于状态(const 字符串& 前缀, 整数 状态) {
  中止为(连({前缀, 网::错误消息(状态)}));
}

// Both codes mean the peer has dropped the connection, which is what 该重试 needs to know about a
// reused one.
bool 是断开(整数 状态) { return 状态 == -ECONNRESET || 状态 == -EPIPE; }

// 一条连接的主人：离开作用域时关上它（正常返回或失败逃出都是），交出 之后就不管了。
class 连接守卫 {
 public:
  explicit 连接守卫(传输连接 连接) noexcept : 连接_(连接) {}
  连接守卫(const 连接守卫&) = delete;
  连接守卫& operator=(const 连接守卫&) = delete;
  ~连接守卫() {
    if (连接_ >= 0) (void)网::关闭(连接_);
  }
  传输连接 号() const noexcept { return 连接_; }
  // Leaves −1 behind, so the destructor does nothing and the receiver must close or store the
  // connection.
  传输连接 交出() noexcept { return std::exchange(连接_, -1); }

 private:
  传输连接 连接_;
};

// ——— 阻塞地连上、写完、收 ———

传输连接 等连上(传输连接 连接值, const 时限& 限) {
  for (;;) {
    // Writability signals that the attempt has ended one way or the other; 完成连接 then tells which.
    限.等(连接值, true);
    const auto 完成 = 网::完成连接(连接值);
    switch (完成.情况()) {
      case 操作结果情况::操作成功: return 完成.值();
      case 操作结果情况::暂需等待:  // 还在进行：再等一次完整的时限
        连接值 = 完成.值();
        continue;
      case 操作结果情况::连接已关闭: 中止为("连接建立期间被关闭");
      case 操作结果情况::操作失败: break;
    }
    中止于状态("完成连接失败：", 完成.状态());
  }
}

传输连接 连上(const 字符串& 主机, 整数 端口, const 时限& 限) {
  const auto 开始 = 网::开始连接(连接地址(主机), 端口);
  switch (开始.情况()) {
    case 操作结果情况::操作成功: return 开始.值();
    case 操作结果情况::暂需等待: {
      连接守卫 守(开始.值());  // 等的时候出了事就关上它
      (void)等连上(守.号(), 限);
      return 守.交出();
    }
    case 操作结果情况::连接已关闭: 中止为("连接建立期间被关闭");
    case 操作结果情况::操作失败: break;
  }
  中止于状态("开始连接失败：", 开始.状态());
}

void 写全(传输连接 连接, const 字符串& 内容, const 时限& 限, 交换痕迹* 痕迹) {
  // 写一次 advances this across partial writes, so after each wait sending resumes at the first
  // unsent byte.
  整数 位置 = 0;
  while (!写一次(连接, 内容, 位置, 痕迹)) 限.等(连接, true);
}

class 定串源 final : public 字节源 {
 public:
  explicit 定串源(std::string_view 全部) {
    数据_ = 全部.data();
    止_ = 全部.size();
    // Nothing more can arrive, so the parser reports a truncated reply instead of asking for more
    // bytes. The source only views the string, which must outlive it.
    尽了_ = true;
  }
};

// 阻塞地收：要等就在连接上等（每次等待与总时间都由 时限 管）。
class 连接源 final : public 收缓冲 {
 public:
  连接源(传输连接 连接, const 时限& 限, 整数 最多字节数, 交换痕迹* 痕迹 = nullptr,
         std::uint64_t 加大上限 = 1024 * 1024)
      : 收缓冲(最多字节数, 痕迹, 加大上限), 连接_(连接), 限_(限) {}

  void 补充() {
    for (;;) {
      // A peer that has data ready every time would keep 收一次 succeeding and never reach the wait
      // below, so the total time is checked here as well.
      限_.确认没过期();
      if (收一次(连接_)) return;
      限_.等(连接_, false);
    }
  }

 private:
  传输连接 连接_;
  // Held by reference: the 时限 must outlive this source.
  const 时限& 限_;
};

// 阻塞地读完一个答复。
void 读完(答复读法& 读法, 连接源& 源) {
  while (!读法.推进(源)) 源.补充();
}

// 正文来自一个现成的串：各段首尾相接时正文就是串里的一段，不先收集；大的、到串尾的那段与串共用一块。
class 原串去处 final : public 正文去处 {
 public:
  explicit 原串去处(const 字符串& 原始) : 原始_(原始) {}
  void 收下(std::string_view 段) override {
    // Pieces count as contiguous when the next pointer is where the last piece ended. Chunk
    // framing between pieces breaks this, and collecting starts.
    if (连续_ && (起_ == nullptr || 段.data() == 起_ + 长_)) {
      if (起_ == nullptr) 起_ = 段.data();
      长_ += 段.size();
      return;
    }
    if (连续_) {
      连续_ = false;
      收集_.预备(-1);
      // The run seen so far goes in first, so the body keeps its order.
      收集_.收下({起_, 长_});
    }
    收集_.收下(段);
  }
  字符串 成字符串() && {
    if (!连续_) return std::move(收集_).成字符串();
    if (长_ == 0) return 字符串();
    const std::size_t 偏移 = static_cast<std::size_t>(起_ - 原始_.数据());
    // Sharing keeps the whole original alive, so it is done only when the body is at least half of
    // it: of 1000 bytes a final 600 are shared, a final 300 copied.
    if (偏移 + 长_ == 原始_.大小() && 长_ >= 原始_.大小() / 2) return 原始_.尾段(偏移);
    return 字符串::复制({起_, 长_});
  }

 private:
  const 字符串& 原始_;
  const char* 起_ = nullptr;
  std::size_t 长_ = 0;
  bool 连续_ = true;
  收集去处 收集_;
};

// ——— 头里的几样：名字不分大小写，逗号分开的各项 ———

bool 是空白(char 字节) { return 字节 == ' ' || 字节 == '\t'; }

std::string_view 去两头空白(std::string_view 文字) {
  while (!文字.empty() && 是空白(文字.front())) 文字.remove_prefix(1);
  while (!文字.empty() && 是空白(文字.back())) 文字.remove_suffix(1);
  return 文字;
}

// 不分 ASCII 字母大小写地相等：标头名与编码名都是这样比的。
bool 同名(std::string_view 甲, std::string_view 乙) {
  if (甲.size() != 乙.size()) return false;
  for (std::size_t 位 = 0; 位 < 甲.size(); ++位) {
    auto 小写 = [](char 字) { return 字 >= 'A' && 字 <= 'Z' ? static_cast<char>(字 - 'A' + 'a') : 字; };
    if (小写(甲[位]) != 小写(乙[位])) return false;
  }
  return true;
}

// 逗号分开的各项里有 项 吗（不分大小写，两头空白不算）："Connection: keep-alive, Close"。
bool 含项(std::string_view 值, std::string_view 项) {
  for (;;) {
    const std::size_t 逗号 = 值.find(',');
    // Without a comma 逗号 is npos and substr takes all that remains.
    if (同名(去两头空白(值.substr(0, 逗号)), 项)) return true;
    if (逗号 == std::string_view::npos) return false;
    值.remove_prefix(逗号 + 1);
  }
}

// 全是 ASCII 数字（两头可有空白）的十进制数；不是、或大到 整数 放不下时为 −1。
整数 十进制长度(std::string_view 文字) {
  文字 = 去两头空白(文字);
  if (文字.empty()) return -1;
  整数 值 = 0;
  for (const char 字 : 文字) {
    if (字 < '0' || 字 > '9') return -1;
    // Tested before multiplying, so the signed value cannot overflow: after 922337203685477580 a 7
    // is still accepted and an 8 gives −1.
    if (值 > (INT64_MAX - (字 - '0')) / 10) return -1;
    值 = 值 * 10 + (字 - '0');
  }
  return 值;
}

// 传输编码的最后一项是 chunked 吗（"gzip, chunked" 也是）。
bool 末项是分块(std::string_view 值) {
  const std::size_t 逗号 = 值.rfind(',');
  return 同名(去两头空白(逗号 == std::string_view::npos ? 值 : 值.substr(逗号 + 1)), "chunked");
}

// 以空格或制表符开头的行接着上一行（旧式的折行）：去掉开头的空白，以一个空格接上。
// 第一行就这样开头时没有可接的，是无效标头。答：合成的各行。
std::vector<字符串> 接上折行(const 列<字符串>& 行们) {
  std::vector<字符串> 各行;
  for (const 字符串& 行 : 行们) {
    const std::string_view 字节 = 行.视图();
    if (字节.empty() || !是空白(字节.front())) {
      各行.push_back(行);
      continue;
    }
    if (各行.empty()) 中止为(连({"无效响应标头：", 行}));
    std::size_t 起 = 0;
    while (起 < 字节.size() && 是空白(字节[起])) ++起;
    // "A: b" followed by "  c" becomes "A: b c".
    各行.back() = 字节文字::连成({各行.back().视图(), " ", 字节.substr(起)});
  }
  return 各行;
}

// ——— 正文的划定 ———

// HEAD 的答复、1xx、204、304 没有正文；有传输编码时分块与否由它定（Content-Length 不算），
// 不是分块就读到关闭；否则有 Content-Length 就是定长。Content-Length 不是数字或前后不一是无效标头。
std::pair<划定方式, 整数> 定划定(const 字符串& 方法, 整数 状态码, const std::vector<字符串>& 行们, const 列<标头>& 标头们) {
  bool 有传输编码 = false;
  bool 分块 = false;
  整数 长度 = -1;
  // Moves in step with 标头们, which must hold exactly one header per merged line in the same order;
  // it supplies the original text for the error message.
  auto 行 = 行们.begin();
  for (const 标头& 一个 : 标头们) {
    if (同名(一个.名称.视图(), "Transfer-Encoding")) {
      有传输编码 = true;
      // With several such headers the last one decides.
      分块 = 末项是分块(一个.值.视图());
    } else if (同名(一个.名称.视图(), "Content-Length")) {
      const 整数 这个 = 十进制长度(一个.值.视图());
      // Repeated lengths are accepted while they agree: 5 and 5 pass, 5 and 6 fail.
      if (这个 < 0 || (长度 >= 0 && 这个 != 长度)) 中止为(连({"无效响应标头：", *行}));
      长度 = 这个;
    }
    ++行;
  }
  // Comes after the loop, so a malformed length is rejected even in a reply that has no body.
  if (方法.视图() == "HEAD" || (状态码 >= 100 && 状态码 < 200) || 状态码 == 204 || 状态码 == 304)
    return {划定方式::没有, 0};
  if (有传输编码) return {分块 ? 划定方式::分块 : 划定方式::到关闭, -1};
  if (长度 >= 0) return {划定方式::定长, 长度};
  return {划定方式::到关闭, -1};
}

// 块大小行：十六进制数字，可有空白，再可有 ";" 起的扩展（不管它）。不合格式为 −1。
整数 块大小(std::string_view 行) {
  const std::size_t 分号 = 行.find(';');
  std::string_view 数 = 行.substr(0, 分号);
  while (!数.empty() && 是空白(数.back())) 数.remove_suffix(1);
  if (数.empty()) return -1;
  整数 值 = 0;
  for (const char 字 : 数) {
    int 位值;
    if (字 >= '0' && 字 <= '9') 位值 = 字 - '0';
    else if (字 >= 'a' && 字 <= 'f') 位值 = 字 - 'a' + 10;
    else if (字 >= 'A' && 字 <= 'F') 位值 = 字 - 'A' + 10;
    else return -1;
    // Checked before the shift so the top bits cannot be lost. "1A;x" gives 1, then 1 × 16 + 10 =
    // 26.
    if (值 > (INT64_MAX >> 4)) return -1;
    值 = (值 << 4) | 位值;
  }
  return 值;
}

constexpr 字符串 分块不完整 = "分块正文不完整";
constexpr 字符串 分块格式错误 = "分块正文格式错误";

// ——— 请求的目标与重定向的去向 ———

bool 目标里要编码(unsigned char 字节) {
  if (字节 <= 0x20 || 字节 >= 0x7F) return true;  // 控制字节（回车换行在前面就拒绝了）、空格、0x7F 与非 ASCII
  // "%" is not listed, so a target that is already encoded, such as "/a%20b", is not encoded
  // twice.
  switch (字节) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}': return true;
    default: return false;
  }
}

字符串 送出的目标(const 字符串& 目标) {
  std::string_view 字节 = 目标.视图();
  字节 = 字节.substr(0, 字节.find('#'));  // 片段只属于客户端
  std::size_t 要编码 = 0;
  for (const char 字 : 字节) 要编码 += 目标里要编码(static_cast<unsigned char>(字));
  // Without bytes to encode, the original string is reused unless a fragment was cut off.
  if (要编码 == 0) return 字节.size() == 目标.大小() ? 目标 : 字符串::复制(字节);
  static constexpr char 数字[] = "0123456789ABCDEF";
  std::string 出;
  // Each encoded byte grows from one to three, hence two extra per byte.
  出.reserve(字节.size() + 2 * 要编码);
  for (const char 字 : 字节) {
    const auto 值 = static_cast<unsigned char>(字);
    if (!目标里要编码(值)) {
      出 += 字;
      continue;
    }
    出 += '%';
    // High half first, then low: a space, 0x20, becomes "%20".
    出 += 数字[值 >> 4];
    出 += 数字[值 & 15];
  }
  return 字符串::复制(出);
}

bool 是重定向(整数 状态码) {
  // Other 3xx codes, 304 among them, are delivered as ordinary replies.
  return 状态码 == 301 || 状态码 == 302 || 状态码 == 303 || 状态码 == 307 || 状态码 == 308;
}

// 路径里的 "." 与 ".." 段照规矩消掉："/a/b/../c" 成 "/a/c"，"/a/./" 成 "/a/"，越过根的 ".." 不算。
std::string 消掉点段(std::string_view 路径) {
  // Finished segments collect here, each with its leading slash, while every branch shortens 路径,
  // so the loop ends. "/a/b/../c" builds "/a", then "/a/b", falls back to "/a" and ends as "/a/c".
  std::string 出;
  while (!路径.empty()) {
    if (路径.starts_with("../")) 路径.remove_prefix(3);
    else if (路径.starts_with("./")) 路径.remove_prefix(2);
    else if (路径.starts_with("/./")) 路径.remove_prefix(2);
    else if (路径 == "/.") 路径 = "/";
    else if (路径.starts_with("/../") || 路径 == "/..") {
      // A trailing "/.." leaves "/", so "/a/b/.." becomes "/a/" and keeps its final slash.
      路径 = 路径.size() == 3 ? std::string_view("/") : 路径.substr(3);
      const std::size_t 斜线 = 出.rfind('/');
      出.erase(斜线 == std::string::npos ? 0 : 斜线);
    } else if (路径 == "." || 路径 == "..") {
      路径 = {};
    } else {
      // The search starts at 1 because a leading slash belongs to the segment being taken.
      const std::size_t 下一个 = 路径.find('/', 1);
      出 += 路径.substr(0, 下一个);
      路径 = 下一个 == std::string_view::npos ? std::string_view() : 路径.substr(下一个);
    }
  }
  return 出;
}

// 目标的路径部分（查询与片段之前）消掉点段，其余照旧。
std::string 规整目标(std::string_view 目标) {
  // npos is the largest value, so the minimum is the earlier of the two marks, or npos when
  // neither occurs.
  const std::size_t 止 = std::min(目标.find('?'), 目标.find('#'));
  const std::string_view 路径 = 目标.substr(0, 止);
  std::string 出 = 消掉点段(路径);
  if (出.empty() || 出.front() != '/') 出.insert(出.begin(), '/');
  if (止 != std::string_view::npos) 出 += 目标.substr(止);
  return 出;
}

// Location 相对于 基 指的 http:// 网址；指向别的协议（https: 之类）或是空的时为空，不跟随。
std::optional<字符串> 重定向去向(const 网址信息& 基, std::string_view 位置) {
  位置 = 去两头空白(位置);
  if (位置.empty()) return std::nullopt;
  // 协议名：字母开头，字母、数字、"+"、"-"、"." 组成，后面是冒号
  std::size_t 名长 = 0;
  auto 协议字 = [](char 字) {
    return (字 >= 'a' && 字 <= 'z') || (字 >= 'A' && 字 <= 'Z') || (字 >= '0' && 字 <= '9') || 字 == '+' ||
           字 == '-' || 字 == '.';
  };
  while (名长 < 位置.size() && 协议字(位置[名长])) ++名长;
  // The first character must be a letter, so a relative path such as "1:x" is not mistaken for a
  // scheme.
  const bool 有协议 = 名长 > 0 && 名长 < 位置.size() && 位置[名长] == ':' &&
                      !(位置[0] >= '0' && 位置[0] <= '9') && 位置[0] != '+' && 位置[0] != '-' && 位置[0] != '.';
  if (有协议) {
    if (!同名(位置.substr(0, 名长), "http") || !位置.substr(名长 + 1).starts_with("//")) return std::nullopt;
    // What is left starts with "//", so an absolute address continues into the next branch.
    位置.remove_prefix(名长 + 1);
  }
  if (位置.starts_with("//")) {  // 带主机：目标照规矩整理
    // Parsing again checks host and port, and a bad address aborts rather than being followed.
    const 网址信息 址 = 解析明文网址(字节文字::连成({"http:", 位置}));
    return 字节文字::连成({"http://", 主机标头值(址.主机, 址.端口).视图(), 规整目标(址.目标.视图())});
  }
  const std::string_view 基目标 = 基.目标.视图();
  const std::string_view 基路径 = 基目标.substr(0, std::min(基目标.find('?'), 基目标.find('#')));
  std::string 目标;
  // Resolves against the base. With "/a/b?x=1", "/c" gives "/c", "?y" gives "/a/b?y", "#f" gives
  // "/a/b?x=1#f" and "c" gives "/a/c".
  if (位置.front() == '/') 目标 = 规整目标(位置);
  else if (位置.front() == '?') 目标 = std::string(基路径) + std::string(位置);
  else if (位置.front() == '#') 目标 = std::string(基目标.substr(0, 基目标.find('#'))) + std::string(位置);
  else 目标 = 规整目标(std::string(基路径.substr(0, 基路径.rfind('/') + 1)) + std::string(位置));
  return 字节文字::连成({"http://", 主机标头值(基.主机, 基.端口).视图(), 目标});
}

// 换了主机或端口：凭据与 Cookie 只属于原来那台。
列<标头> 去掉凭据(const 列<标头>& 标头们) {
  std::vector<标头> 留下;
  for (const 标头& 一个 : 标头们) {
    const std::string_view 名 = 一个.名称.视图();
    if (!同名(名, "Authorization") && !同名(名, "Proxy-Authorization") && !同名(名, "Cookie")) 留下.push_back(一个);
  }
  return 列<标头>::从向量(std::move(留下));
}

bool 同一台(const 网址信息& 甲, const 网址信息& 乙) {
  // Names are compared as text, so another name for the same server counts as a different one.
  return 甲.端口 == 乙.端口 && 同名(甲.主机.视图(), 乙.主机.视图());
}

// 端口文字须全是 ASCII 数字；否则与超出范围一样为 0。
整数 端口值(std::string_view 文字) {
  if (文字.empty()) return 0;
  整数 值 = 0;
  for (const char 字 : 文字) {
    if (字 < '0' || 字 > '9') return 0;
    // Capping at 65536 keeps long digit strings from overflowing yet still fails the range check
    // in 带端口.
    值 = std::min<整数>(值 * 10 + (字 - '0'), 65536);
  }
  return 值;
}

网址信息 带端口(const 字符串& 主机, std::string_view 端口文字, const 字符串& 目标) {
  const 整数 端口 = 端口值(端口文字);
  if (!(端口 > 0 && 端口 < 65536)) 中止为("网址端口超出范围");
  return {主机, 端口, 目标};
}

}  // namespace

// ——— 两种形式共用的内部件 ———

时限 细节::选项的时限(const 请求选项& 选项) {
  return {选项.每次等待.count() < 0 ? -1 : 选项.每次等待.count(), 选项.总时间.count()};
}

bool 细节::该重试(bool 重用, const 字符串& 方法, const 交换痕迹& 痕迹) {
  // A request is repeated only if the connection was reused and dropped before a byte came back,
  // and the method is GET or HEAD. Anything else might already have taken effect on the server and
  // would happen twice.
  return 重用 && 痕迹.断开 && 痕迹.已收 == 0 && (方法.视图() == "GET" || 方法.视图() == "HEAD");
}

字符串 细节::连接地址(const 字符串& 主机) {
  const std::string_view 名 = 主机.视图();
  // Brackets around an IPv6 host belong to the address notation and the Host header, not to the
  // connection: "[::1]" connects to "::1".
  if (名.size() >= 2 && 名.front() == '[' && 名.back() == ']') return 字符串::复制(名.substr(1, 名.size() - 2));
  return 主机;
}

bool 细节::写一次(传输连接 连接, const 字符串& 内容, 整数& 位置, 交换痕迹* 痕迹) {
  const 整数 长度 = 术::字节长度(内容);
  // Returns true once everything is written and false when the caller must wait; 位置 carries the
  // progress between calls.
  while (位置 != 长度) {
    const auto 写 = 网::从字节序数写入(连接, 内容, 位置);
    switch (写.情况()) {
      case 操作结果情况::操作成功:
        // Zero progress would repeat this loop forever.
        if (写.值() <= 0) 中止为("写入没有取得进展");
        位置 += 写.值();
        continue;
      case 操作结果情况::暂需等待: return false;
      case 操作结果情况::连接已关闭:
        // Set before aborting, since the failure handler in 池交换 reads the trace afterwards.
        if (痕迹) 痕迹->断开 = true;
        中止为("写入期间连接被关闭");
      case 操作结果情况::操作失败: break;
    }
    if (痕迹 && 是断开(写.状态())) 痕迹->断开 = true;
    中止于状态("写入失败：", 写.状态());
  }
  return true;
}

字符串 细节::编制请求于(const 字符串& 方法, const 字符串& 主机, 整数 端口, const 字符串& 目标,
                        const 列<标头>& 标头们, const 字符串& 正文, const 字符串& 连接值) {
  // A line break inside these would end the line early and begin another one.
  if (含换行吗(方法) || 含换行吗(主机)) 中止为("请求方法和主机中不可含有换行符");
  // 零字节之后的部分连接时看不见，却会进 Host：连的与说的就不是同一台主机了
  if (主机.视图().find('\0') != std::string_view::npos) 中止为("主机中不可含有零字节");
  if (含换行吗(目标)) 中止为("请求目标中不可含有换行符");
  // The length is in bytes, not characters: a body of "中" is announced as 3.
  const 字符串 长度 = 数据结构::整数操作::表示(术::字节长度(正文));
  return 连({方法, " ", 送出的目标(目标), " HTTP/1.1", 术::回车换行,
            编制标头({"Host", 主机标头值(主机, 端口)}), 编制标头({"Connection", 连接值}),
            编制标头({"Content-Length", 长度}), 编制标头们(标头们), 术::回车换行, 正文});
}

细节::收缓冲::收缓冲(整数 最多字节数, 交换痕迹* 痕迹, std::uint64_t 加大上限)
    : 上限_(最多字节数), 痕迹_(痕迹), 加大上限_(加大上限), 缓冲_(起初缓冲字节, std::nothrow) {
  if (!缓冲_.有效()) 中止为(内存不足);
  数据_ = 缓冲_.数据();
}

// The unread window is [起_, 止_). Returns true when bytes or the end of the stream arrived, false
// when the caller must wait.
bool 细节::收缓冲::收一次(传输连接 连接) {
  // 用掉的地方先腾出来；满了再加大
  if (起_ == 止_) {
    起_ = 止_ = 0;
  } else if (止_ == 缓冲_.容量()) {
    if (起_ > 0) {
      // The ranges may overlap, which memmove permits and memcpy does not.
      std::memmove(缓冲_.数据(), 缓冲_.数据() + 起_, 止_ - 起_);
      止_ -= 起_;
      起_ = 0;
    } else {
      if (缓冲_.容量() >= 运行时::串长度上限) 中止为(超过串上限);
      if (!缓冲_.试扩大(std::min<std::uint64_t>(2 * 缓冲_.容量(), 运行时::串长度上限))) 中止为(内存不足);
      数据_ = 缓冲_.数据();
    }
  }
  整数 可收 = static_cast<整数>(缓冲_.容量() - 止_);
  // With a limit of 100 and 100 received, one more byte is requested: its arrival proves the
  // excess, while a close lets a reply of exactly 100 through.
  if (上限_ > 0) 可收 = std::min(可收, 上限_ - 已收_ + 1);  // 多收一个字节就知道超了
  const auto 读 = 网::读入缓冲(连接, 缓冲_, static_cast<整数>(止_), 可收);
  switch (读.情况()) {
    case 操作结果情况::操作成功: {
      const 整数 收到 = 读.值();
      已收_ += 收到;
      if (痕迹_) 痕迹_->已收 += 收到;
      if (上限_ > 0 && 已收_ > 上限_) 中止为("响应超过字节数限制");
      // One receive filling an empty block suggests more is waiting, so the block is doubled for
      // the next round.
      const bool 填满整块 = 起_ == 0 && 止_ == 0 && 收到 == 可收;
      止_ += static_cast<std::size_t>(收到);
      if (填满整块 && 缓冲_.容量() < 加大上限_) {
        (void)缓冲_.试扩大(2 * 缓冲_.容量());  // 扩不了就照旧用这一块
        // Growing may move the block, so the window's base pointer is taken again.
        数据_ = 缓冲_.数据();
      }
      return true;
    }
    case 操作结果情况::暂需等待: return false;
    case 操作结果情况::连接已关闭:
      // A close is not an error at this level; the parser decides whether the reply was complete.
      尽了_ = true;
      if (痕迹_) 痕迹_->断开 = true;
      return true;
    case 操作结果情况::操作失败: break;
  }
  if (痕迹_ && 是断开(读.状态())) 痕迹_->断开 = true;
  中止于状态("读取失败：", 读.状态());
}

void 收集去处::预备(整数 应有字节数) {
  // 说的长度只当作起初的容量，且不超过 64 MiB：说得多、来得少的答复不占那么多内存
  const std::uint64_t 起初 = 应有字节数 >= 0 ? std::min<std::uint64_t>(应有字节数, 64u << 20) : 4096;
  // The minimum of 16 gives even an announced length of 0 a real block.
  缓冲_.emplace(std::max<std::uint64_t>(起初, 16), std::nothrow);
  长度_ = 0;
  if (!缓冲_->有效()) {
    缓冲_.reset();
    中止为(内存不足);
  }
}

// 预备 must have run first, since the buffer is used without a check.
void 收集去处::收下(std::string_view 段) {
  const std::uint64_t 要 = 长度_ + 段.size();
  const std::uint64_t 上限 = std::min(细节::正文长度上限, 运行时::串长度上限);
  if (要 > 上限) 中止为(超过串上限);
  if (要 > 缓冲_->容量()) {
    // Takes the larger of the need and double the capacity, cut to the limit: from 4096 with 10000
    // needed it grows to 10000, with 5000 needed to 8192.
    if (!缓冲_->试扩大(std::min(std::max(要, 2 * 缓冲_->容量()), 上限))) 中止为(内存不足);
  }
  std::memcpy(缓冲_->数据() + 长度_, 段.data(), 段.size());
  长度_ = 要;
}

字符串 收集去处::成字符串() && {
  if (!缓冲_ || 长度_ == 0) return 字符串();
  // 小的正文复制成刚好的大小，不留住大半空着的一块
  if (长度_ <= 起初缓冲字节 && 长度_ < 缓冲_->容量() / 2)
    return 字符串::复制(std::string_view(缓冲_->数据(), 长度_));
  return std::move(*缓冲_).成字符串(长度_);
}

// After a failure this closes the descriptor and deletes the temporary file; 结束 clears both on
// success, leaving nothing to do.
文件去处::~文件去处() {
  if (描述符_ >= 0) (void)Tovra_尝试关闭文件(描述符_);
  if (!临时_.为空()) (void)Tovra_文件系统_删除(临时_);
}

void 文件去处::开始(const 响应& 头, 整数 应有字节数) {
  // 描述符_ stays −1, which turns 收下 and 结束 into no-ops.
  if (头.状态码 < 200 || 头.状态码 > 299) return;  // 正文丢掉，目标不动
  const auto [查到, 状态] = Tovra_文件系统_取状态(路径_);
  // An existing path that is not a regular file, such as a device, is written directly, because a
  // rename would replace it. Otherwise the data goes to a temporary file beside the target, which
  // stays as it was until the download is complete.
  if (查到 == 0 && 状态.种类 != 运行时::文件种类号::普通文件) {
    const auto [开了, 描述符] = Tovra_尝试创建待写文件(路径_);
    if (开了 != 0) 无法创建(开了);
    描述符_ = 描述符;
  } else {
    const auto [开了, 新的] = Tovra_尝试创建新的待写文件(连({路径_, ".下载中-"}));
    if (开了 != 0) 无法创建(开了);
    描述符_ = 新的.first;
    临时_ = 新的.second;
  }
  应有_ = 应有字节数;
  // Announces 0 bytes before any data; the expected total is −1 when the reply gives no length.
  if (进度_) 进度_(0, 应有_);
}

void 文件去处::收下(std::string_view 段) {
  if (描述符_ < 0) return;
  const auto [状态, 无] = Tovra_尝试写入文件(描述符_, 段);
  if (状态 != 0) 中止于状态("写入文件失败：", 状态);
  已写_ += static_cast<整数>(段.size());
  if (进度_) 进度_(已写_, 应有_);
}

void 文件去处::结束() {
  if (描述符_ < 0) return;
  // The member becomes −1 before the status is examined, so a failed close is not repeated by the
  // destructor. The status matters because a write error may surface only on closing.
  const auto [状态, 无] = Tovra_尝试关闭文件(std::exchange(描述符_, -1));
  if (状态 != 0) 中止于状态("写入文件失败：", 状态);
  if (临时_.为空()) return;
  // Renaming comes after a successful close, so the target name receives only a fully written
  // file.
  const 整数 改了 = Tovra_文件系统_改名(临时_, 路径_);
  if (改了 != 0) 中止为(连({"无法替换文件：", 路径_, "：", 网::错误消息(改了)}));
  临时_ = 字符串();
}

void 文件去处::无法创建(整数 状态) { 中止为(连({"无法创建文件：", 路径_, "：", 网::错误消息(状态)})); }

// Returns true when the reply is complete and false when more bytes are needed; phase and counters
// stay in members, so the next call resumes in place. A chunked body cycles through 块大小, 块数据 and
// 块尾 until a zero size leads to 尾部.
bool 答复读法::推进(字节源& 源) {
  for (;;) {
    // Fetched again every round, because 用掉 shifts the window.
    const std::string_view 窗 = 源.窗口();
    switch (阶段_) {
      case 阶段::头: {
        const std::size_t 处 = 窗.find(头结束标记, 已查_);
        const std::size_t 头长 = 处 == std::string_view::npos ? 窗.size() : 处 + 头结束标记.size();
        // Earlier interim heads are included in the sum, so an endless series of 1xx replies also
        // hits the limit.
        if (有上限_ && 已读头字节_ + 头长 > 头上限) 中止为(头过长);
        if (处 == std::string_view::npos) {
          if (源.尽了吗()) 中止为("响应中没有标头结束标记");
          // Bytes already searched are skipped, except the last three, which may be the beginning
          // of a marker still arriving.
          已查_ = 窗.size() >= 头结束标记.size() ? 窗.size() - (头结束标记.size() - 1) : 0;
          return false;
        }
        const 字符串 头 = 字符串::复制(窗.substr(0, 处));
        源.用掉(头长);
        已读头字节_ += 头长;
        已查_ = 0;
        读头(头);
        continue;
      }
      case 阶段::定长:
      case 阶段::块数据: {
        // Tested before looking at the window, so a body of length 0 completes without waiting for
        // a byte.
        if (剩下_ == 0) {
          阶段_ = 阶段_ == 阶段::定长 ? 阶段::完了 : 阶段::块尾;
          continue;
        }
        if (窗.empty()) {
          if (!源.尽了吗()) return false;
          if (阶段_ == 阶段::块数据) 中止为(分块不完整);
          中止为(连({"响应正文不完整：收到 ", 数据结构::整数操作::表示(长度_ - 剩下_), " 字节，应为 ",
                     数据结构::整数操作::表示(长度_), " 字节"}));
        }
        // Takes no more than the body still needs; the rest belongs to the framing or to whatever
        // follows.
        const std::size_t 个数 = static_cast<std::size_t>(std::min<std::uint64_t>(窗.size(), 剩下_));
        交出(源, 个数);
        剩下_ -= static_cast<整数>(个数);
        continue;
      }
      case 阶段::到关闭:
        if (!窗.empty()) {
          交出(源, 窗.size());
          continue;
        }
        // Here the close itself marks the end of the body, so it counts as success.
        if (!源.尽了吗()) return false;
        阶段_ = 阶段::完了;
        continue;
      case 阶段::块大小:
      case 阶段::尾部: {
        const std::size_t 处 = 窗.find("\r\n", 已查_);
        // 行（不含回车换行）比上限长：找到时直接看长度；没找到时窗里除了可能的一个回车都属于这一行
        const std::size_t 行长 = 处 == std::string_view::npos ? (窗.empty() ? 0 : 窗.size() - 1) : 处;
        if (有上限_ && 行长 > 框架行上限) 中止为(框架行过长);
        if (处 == std::string_view::npos) {
          if (源.尽了吗()) 中止为(分块不完整);
          // Steps back one byte, since a final carriage return may be half of the line end.
          已查_ = 窗.empty() ? 0 : 窗.size() - 1;
          return false;
        }
        const std::string_view 行 = 窗.substr(0, 处);
        已查_ = 0;
        if (阶段_ == 阶段::尾部) {  // 尾部的标头到空行为止，都丢掉
          源.用掉(处 + 2);
          if (行.empty()) 阶段_ = 阶段::完了;
          continue;
        }
        const 整数 大小 = 块大小(行);
        if (大小 < 0) 中止为(分块格式错误);
        源.用掉(处 + 2);
        剩下_ = 大小;
        // A size of 0 is the last chunk and has no data or line end of its own.
        阶段_ = 大小 == 0 ? 阶段::尾部 : 阶段::块数据;
        continue;
      }
      case 阶段::块尾:
        if (窗.size() < 2) {
          if (源.尽了吗()) 中止为(分块不完整);
          return false;
        }
        if (!窗.starts_with("\r\n")) 中止为(分块格式错误);
        源.用掉(2);
        阶段_ = 阶段::块大小;
        continue;
      case 阶段::完了: return true;
    }
  }
}


void 答复读法::读头(const 字符串& 头) {
  const 列<字符串> 行们 = 按字符串分隔(术::回车换行, 头);
  const auto [状态码, 原因短语] = 解析状态行(行们.头());
  const std::vector<字符串> 各行 = 接上折行(行们.尾());
  std::vector<标头> 各个;
  各个.reserve(各行.size());
  for (const 字符串& 行 : 各行) 各个.push_back(解析标头行(行));
  const 列<标头> 标头们 = 列<标头>::从向量(std::move(各个));
  std::tie(方式_, 长度_) = 定划定(方法_, 状态码, 各行, 标头们);
  // 阶段_ is still 头, so the loop in 推进 goes on to the next head, and the destination hears nothing
  // of this one. 101 is excluded because it is the final answer.
  if (状态码 >= 100 && 状态码 < 200 && 状态码 != 101) return;  // 中间答复：再读下一个头
  bool 说关闭 = false;
  for (const 标头& 一个 : 标头们)
    if (同名(一个.名称.视图(), "Connection") && 含项(一个.值.视图(), "close")) 说关闭 = true;
  // Reuse requires knowing where the body ends; a body that runs until the close uses up the
  // connection.
  可复用_ = 行们.头().视图().starts_with("HTTP/1.1 ") && !说关闭 && 状态码 != 101 &&
            方式_ != 划定方式::到关闭;
  头_ = {状态码, 原因短语, 标头们, 字符串()};
  // The destination learns the exact length, 0 for no body, or −1 when it is unknown.
  去处_.开始(头_, 方式_ == 划定方式::定长 ? 长度_ : 方式_ == 划定方式::没有 ? 0 : -1);
  switch (方式_) {
    case 划定方式::没有: 阶段_ = 阶段::完了; break;
    case 划定方式::定长: 阶段_ = 阶段::定长, 剩下_ = 长度_; break;
    case 划定方式::分块: 阶段_ = 阶段::块大小; break;
    case 划定方式::到关闭: 阶段_ = 阶段::到关闭; break;
  }
}

void 答复读法::交出(字节源& 源, std::size_t 个数) {
  // The piece points into the window, so it must be consumed by the destination before 用掉 releases
  // it.
  去处_.收下(源.窗口().substr(0, 个数));
  源.用掉(个数);
}

// 址 is parsed from the member through this->, because the parameter of the same name has already
// been moved from.
细节::一路请求::一路请求(字符串 方法, 字符串 网址, 列<标头> 标头们, 字符串 正文)
    : 方法(std::move(方法)), 网址(std::move(网址)), 标头们(std::move(标头们)), 正文(std::move(正文)),
      址(解析明文网址(this->网址)) {}

整数 细节::一路请求::剩下字节(const 请求选项& 选项) const {
  return 选项.最多字节数 > 0 ? 选项.最多字节数 - 已收 : 0;
}

void 细节::一路请求::转向(整数 状态码, const 字符串& 去向) {
  网址信息 新址 = 解析明文网址(去向);
  // Compared before 址 is overwritten. Headers removed here stay removed for later hops, even if
  // one leads back to the first host.
  if (!同一台(址, 新址)) 标头们 = 去掉凭据(标头们);
  网址 = 去向;
  址 = std::move(新址);
  ++已跟;
  // The other redirect codes keep method and body, so a POST answered by 307 is sent again as a
  // POST.
  if (状态码 == 303) {  // 去看另一个资源：不再带正文
    if (方法.视图() != "HEAD") 方法 = "GET";
    正文 = 字符串();
  }
}

void 细节::重定向筛::开始(const 响应& 头, 整数 应有字节数) {
  // Holds back 开始 for a reply that will be followed, so the real destination starts on the final
  // one. Only the first Location counts; if it cannot be followed, or the maximum is 0, the
  // redirect reply itself is delivered.
  if (最多_ > 0 && 是重定向(头.状态码)) {
    for (const 标头& 一个 : 头.标头们) {
      if (!同名(一个.名称.视图(), "Location")) continue;
      去向_ = 重定向去向(路_.址, 一个.值.视图());
      break;
    }
    // With a maximum of 5, five redirects are followed and the sixth aborts.
    if (去向_ && 路_.已跟 >= 最多_) 中止为(连({"重定向超过 ", 数据结构::整数操作::表示(最多_), " 次"}));
  }
  if (!去向_) 去处_.开始(头, 应有字节数);
}

// ——— 会话的连接池 ———

namespace {
std::pair<std::string, 整数> 池键(const 网址信息& 址) { return {std::string(址.主机.视图()), 址.端口}; }
}  // namespace

传输连接 细节::连接池::取空闲(const 网址信息& 址) {
  关掉过期的();
  const auto 处 = 各主机_.find(池键(址));
  if (处 == 各主机_.end()) return -1;
  auto& 这台 = 处->second;
  while (!这台.empty()) {
    const 传输连接 连接 = 这台.back().号;  // 最近放回的最不会被对端关掉
    这台.pop_back();
    const auto 看 = 网::等待可读(连接, 0);
    // An idle connection should have nothing to read: readable means the peer closed it or sent
    // stray bytes, so only a poll with no event qualifies.
    if (看.情况() == 操作结果情况::操作成功 && 看.值() == 0) return 连接;
    (void)网::关闭(连接);
  }
  return -1;
}

void 细节::连接池::放回(const 网址信息& 址, 传输连接 连接) {
  // A limit of 0 or less turns pooling off.
  if (设置_.每主机最多空闲连接数 <= 0) {
    (void)网::关闭(连接);
    return;
  }
  auto& 这台 = 各主机_[池键(址)];
  // When full, the oldest makes room. Appending at the back keeps each list ordered by time, which
  // 关掉过期的 relies on.
  if (static_cast<整数>(这台.size()) >= 设置_.每主机最多空闲连接数) {
    (void)网::关闭(这台.front().号);
    这台.erase(这台.begin());
  }
  这台.push_back({连接, 操作系统::进程::单调毫秒数()});
}

整数 细节::连接池::空闲数() const {
  整数 数 = 0;
  for (const auto& [键, 这台] : 各主机_) 数 += static_cast<整数>(这台.size());
  return 数;
}

std::uint64_t 细节::连接池::在路上::收缓冲加大上限() const {
  // Divides a shared 16 MiB among the exchanges under way: one alone is held to 1 MiB, 64 get 256
  // KiB each, and 1000 would get about 16 KiB but are raised to 64 KiB.
  const std::uint64_t 份 = 收缓冲合计 / static_cast<std::uint64_t>(std::max<整数>(1, 池_.在路上_));
  return std::clamp<std::uint64_t>(份, 起初缓冲字节, 1024 * 1024);
}

void 细节::连接池::全关() {
  // Connections in use were taken out of the lists by 取空闲, so they are not touched.
  for (auto& [键, 这台] : 各主机_)
    for (const 空闲& 一个 : 这台) (void)网::关闭(一个.号);
  各主机_.clear();
}

void 细节::连接池::关掉过期的() {
  const 整数 界 = 操作系统::进程::单调毫秒数() - 设置_.空闲上限.count();
  for (auto 处 = 各主机_.begin(); 处 != 各主机_.end();) {
    auto& 这台 = 处->second;
    // The front is the oldest, so the first one still fresh ends the search for this host.
    while (!这台.empty() && 这台.front().放回毫秒 <= 界) {
      (void)网::关闭(这台.front().号);
      这台.erase(这台.begin());
    }
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    处 = 这台.empty() ? 各主机_.erase(处) : std::next(处);
  }
}

namespace {

// ——— 一次请求，一条新连接，说 Connection: close ———

struct 内部限制 {
  整数 每次毫秒 = 默认超时毫秒;  // −1 为不限
  整数 最长毫秒 = 0;             // 0 为不限
  整数 最多字节数 = 0;           // 0 为不限
};

// 先编制（所有检查都在连接之前），连上，写完，读答复，关闭。给出的响应不带正文。
响应 交换(const 字符串& 方法, const 网址信息& 址, const 列<标头>& 标头们, const 字符串& 正文,
          const 内部限制& 限制, 正文去处& 去处) {
  const 字符串 请求 = 编制请求(方法, 址.主机, 址.端口, 址.目标, 标头们, 正文);
  // Created before connecting, so one total time covers connecting, writing and reading.
  const 时限 限(限制.每次毫秒, 限制.最长毫秒);
  const 连接守卫 守(连上(址.主机, 址.端口, 限));
  return 内存不够也是事故([&] {
    写全(守.号(), 请求, 限, nullptr);
    连接源 源(守.号(), 限, 限制.最多字节数);
    答复读法 读法(方法, 去处, true);
    读完(读法, 源);
    return 读法.头();
  });
}

响应 收下整个(const 字符串& 方法, const 网址信息& 址, const 列<标头>& 标头们, const 字符串& 正文,
              const 内部限制& 限制) {
  收集去处 收集;
  响应 答 = 交换(方法, 址, 标头们, 正文, 限制, 收集);
  答.正文 = std::move(收集).成字符串();
  return 答;
}

内部限制 换成内部(整数 超时毫秒数, const 请求限制& 限制) {
  return {超时毫秒数, 限制.最长毫秒数, 限制.最多字节数};
}

// ——— 会话上的请求 ———

// 会话上的一次交换：有空闲的连接就用，没有就连一条；说 Connection: keep-alive；答复之后连接能接着用就放回。
// 重用的连接上一个字节也没收到就断了：GET 与 HEAD 在一条新连接上再试一次。
响应 池交换(细节::连接池& 池, 一路请求& 路, const 时限& 限, 整数 最多字节数, 正文去处& 去处) {
  const 网址信息& 址 = 路.址;
  const 字符串 请求 = 编制请求于(路.方法, 址.主机, 址.端口, 址.目标, 路.标头们, 路.正文, "keep-alive");
  const 细节::连接池::在路上 路上(池);
  for (bool 头一次 = true;; 头一次 = false) {
    // The second round skips the pool, so 重用 is false there and 该重试 cannot ask for a third.
    const 传输连接 空闲的 = 头一次 ? 池.取空闲(址) : -1;
    const bool 重用 = 空闲的 >= 0;
    连接守卫 守(重用 ? 空闲的 : 连上(址.主机, 址.端口, 限));
    // Declared outside both closures, because the failure handler needs what the attempt recorded.
    交换痕迹 痕迹;
    bool 可复用 = false;
    std::optional<响应> 答 = 语言核心::异常::尝试运行(
        [&]() -> std::optional<响应> {
          return 内存不够也是事故([&] {
            写全(守.号(), 请求, 限, &痕迹);
            连接源 源(守.号(), 限, 最多字节数, &痕迹, 路上.收缓冲加大上限());
            答复读法 读法(路.方法, 去处, true);
            读完(读法, 源);
            // Leftover bytes after a complete reply would be taken for the start of the next one,
            // so such a connection is closed.
            可复用 = 读法.可复用吗() && 源.窗口().empty();
            return std::optional<响应>(读法.头());
          });
        },
        [&](const 字符串& 消息) -> std::optional<响应> {
          // Failed attempts count towards the request's received bytes as well.
          路.已收 += 痕迹.已收;
          if (该重试(重用, 路.方法, 痕迹)) return std::nullopt;  // 闲着时被关了：换新的再试
          中止为(消息);
        });
    // A retry happens only when no byte was received, so the destination has not been started and
    // can be used again.
    if (!答) continue;
    路.已收 += 痕迹.已收;
    if (可复用) 池.放回(址, 守.交出());
    return std::move(*答);
  }
}

// 会话上的一个请求，跟着重定向走到最终的答复。
最终响应 跟着请求(细节::连接池& 池, const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们,
                  const 字符串& 正文, const 请求选项& 选项, 正文去处& 去处) {
  // One 时限 spans all redirects, so the total time does not start over at each hop.
  const 时限 限 = 选项的时限(选项);
  一路请求 路(方法, 网址, 标头们, 正文);
  for (;;) {
    // A fresh filter for each hop, since it remembers the address it found.
    重定向筛 筛(去处, 路, 选项.最多重定向次数);
    响应 答 = 池交换(池, 路, 限, 路.剩下字节(选项), 筛);
    if (!筛.去向()) return {std::move(答), 路.网址};
    路.转向(答.状态码, *筛.去向());
  }
}

}  // namespace

会话::会话(会话设置 设置) : 池_(std::make_unique<细节::连接池>(设置)) {}
会话::~会话() = default;
会话::会话(会话&&) noexcept = default;
会话& 会话::operator=(会话&&) noexcept = default;

最终响应 会话::请求(const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们, const 字符串& 正文,
                    const 请求选项& 选项) {
  收集去处 收集;
  最终响应 答 = 跟着请求(*池_, 方法, 网址, 标头们, 正文, 选项, 收集);
  答.正文 = std::move(收集).成字符串();
  return 答;
}

最终响应 会话::获取(const 字符串& 网址, const 请求选项& 选项) { return 请求("GET", 网址, {}, "", 选项); }

最终响应 会话::逐段请求(const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们, const 字符串& 正文,
                        const std::function<void(std::string_view)>& 每段, const 请求选项& 选项) {
  回调去处 去处(每段);
  return 跟着请求(*池_, 方法, 网址, 标头们, 正文, 选项, 去处);
}

最终响应 会话::下载到文件(const 字符串& 网址, const 字符串& 路径, const 请求选项& 选项, const 下载进度& 进度) {
  文件去处 去处(路径, 进度);
  最终响应 答 = 跟着请求(*池_, "GET", 网址, {}, "", 选项, 去处);
  // Reached only after the whole reply was read; if the request fails, the destructor discards the
  // partial file.
  去处.结束();
  return 答;
}

// A session that was moved from has no pool and reports 0.
整数 会话::空闲连接数() const { return 池_ ? 池_->空闲数() : 0; }

void 会话::关闭空闲连接() {
  if (池_) 池_->全关();
}

void 初始化() {}

响应 获取(const 字符串& 网址) { return 请求网址("GET", 网址, {}, "", 默认超时毫秒); }

响应 提交(const 字符串& 网址, const 字符串& 正文) {
  return 请求网址("POST", 网址, {}, 正文, 默认超时毫秒);
}

响应 请求网址(const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们, const 字符串& 正文,
              整数 超时毫秒数) {
  const 网址信息 信息 = 解析明文网址(网址);
  return 发送请求(方法, 信息.主机, 信息.端口, 信息.目标, 标头们, 正文, 超时毫秒数);
}

响应 发送请求(const 字符串& 方法, const 字符串& 主机, 整数 端口, const 字符串& 目标,
              const 列<标头>& 标头们, const 字符串& 正文, 整数 超时毫秒数) {
  // The zeros mean no limit on total time or on bytes.
  return 收下整个(方法, {主机, 端口, 目标}, 标头们, 正文, {超时毫秒数, 0, 0});
}

响应 请求网址(const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们, const 字符串& 正文,
              整数 超时毫秒数, const 请求限制& 限制) {
  return 收下整个(方法, 解析明文网址(网址), 标头们, 正文, 换成内部(超时毫秒数, 限制));
}

响应 逐段请求网址(const 字符串& 方法, const 字符串& 网址, const 列<标头>& 标头们, const 字符串& 正文,
                  整数 超时毫秒数, const std::function<void(std::string_view 段)>& 每段,
                  const 请求限制& 限制) {
  回调去处 去处(每段);
  return 交换(方法, 解析明文网址(网址), 标头们, 正文, 换成内部(超时毫秒数, 限制), 去处);
}

响应 下载到文件(const 字符串& 网址, const 字符串& 路径, 整数 超时毫秒数) {
  return 下载到文件(网址, 路径, 超时毫秒数, {}, {});
}

响应 下载到文件(const 字符串& 网址, const 字符串& 路径, 整数 超时毫秒数, const 请求限制& 限制,
                const 下载进度& 进度) {
  const 网址信息 信息 = 解析明文网址(网址);
  文件去处 去处(路径, 进度);
  响应 答 = 交换("GET", 信息, {}, "", 换成内部(超时毫秒数, 限制), 去处);
  去处.结束();
  return 答;
}

网址信息 解析明文网址(const 字符串& 网址) {
  if (!术::串开头是它吗(明文前缀, 网址)) 中止为("目前只支持以 http:// 开头的明文网址");
  const 字符串 其余 = 术::去除串开头(明文前缀, 网址);
  // 主机与端口到第一个 "/"、"?" 或 "#" 为止；目标从那里起，不以 "/" 起的前面补上 "/"
  const std::string_view 字节 = 其余.视图();
  std::size_t 止 = 0;
  while (止 < 字节.size() && !字节文字::字符是(字节, 止, '/') && !字节文字::字符是(字节, 止, '?') &&
         !字节文字::字符是(字节, 止, '#'))
    ++止;
  const 字符串 主机端口 = 字符串::复制(字节.substr(0, 止));
  const 字符串 目标 = 止 == 字节.size()  ? 字符串("/")
                      : 字节[止] == '/' ? 字符串::复制(字节.substr(止))
                                         : 字节文字::连成({"/", 字节.substr(止)});
  if (主机端口.为空()) 中止为("网址缺少主机");
  if (术::串开头是它吗("[", 主机端口)) {
    // 方括号里是 IPv6 地址，其中的冒号不分端口
    const 可选值<整数> 右括号 = 术::串从左搜索单个("]", 主机端口);
    if (!右括号) 中止为("网址中的方括号不成对");
    // A closing bracket at index 1 means nothing stands between the two.
    if (*右括号 == 1) 中止为("网址缺少主机");
    const 整数 主机端口长 = 术::串长度(主机端口);
    const 字符串 主机 = 术::获取子字符串(0, *右括号 + 1, 主机端口);
    const 字符串 之后 = 术::获取子字符串(*右括号 + 1, 主机端口长, 主机端口);
    if (之后.为空()) return {主机, 默认端口, 目标};
    // Text directly after the bracket must begin a port, so "[::1]x" is refused.
    if (!术::串开头是它吗(":", 之后)) 中止为("网址端口超出范围");
    return 带端口(主机, 之后.视图().substr(1), 目标);
  }
  const 可选值<整数> 冒号 = 术::串从右搜索单个(":", 主机端口);
  if (!冒号) return {主机端口, 默认端口, 目标};
  const 字符串 主机 = 术::获取子字符串(0, *冒号, 主机端口);
  // 冒号前什么也没有（"http://:80/"）也是缺了主机
  if (主机.为空()) 中止为("网址缺少主机");
  // A colon with nothing after it yields an empty port text, which 端口值 turns into 0 and 带端口
  // rejects.
  return 带端口(主机, 术::获取子字符串(*冒号 + 1, 术::串长度(主机端口), 主机端口).视图(), 目标);
}

字符串 编制请求(const 字符串& 方法, const 字符串& 主机, 整数 端口, const 字符串& 目标,
                const 列<标头>& 标头们, const 字符串& 正文) {
  return 编制请求于(方法, 主机, 端口, 目标, 标头们, 正文, "close");
}

字符串 编制标头(const 标头& 一个) {
  if (含换行吗(一个.名称) || 含换行吗(一个.值)) 中止为("标头中不可含有换行符");
  // The receiver ends the name at the first colon, so one inside the name would move part of it
  // into the value.
  if (术::是子字符串吗(":", 一个.名称)) 中止为("标头名称中不可含有冒号");
  return 连({一个.名称, ": ", 一个.值, 术::回车换行});
}

字符串 编制标头们(const 列<标头>& 标头们) {
  return 内存不够也是事故([&] {
    字符串数组 各行;
    for (const 标头& 一个 : 标头们) 各行.push_back(编制标头(一个));
    return Tovra_通字符拼接(各行);
  });
}

字符串 主机标头值(const 字符串& 主机, 整数 端口) {
  // The default port is left out: port 80 gives "a", port 8080 gives "a:8080".
  if (端口 == 默认端口) return 主机;
  return 连({主机, ":", 数据结构::整数操作::表示(端口)});
}

传输连接 建立连接(const 字符串& 主机, 整数 端口, 整数 超时毫秒数) {
  return 连上(主机, 端口, 时限(超时毫秒数, 0));
}

传输连接 等待连接完成(传输连接 连接值, 整数 超时毫秒数) {
  return 等连上(连接值, 时限(超时毫秒数, 0));
}

void 确认有事件(const 网::操作结果<整数>& 结果) {
  switch (结果.情况()) {
    case 操作结果情况::操作成功:
      // A successful wait with 0 events means the time ran out.
      if (结果.值() == 0) 中止为("网络操作超时");
      return;
    case 操作结果情况::暂需等待: 中止为("等待事件时意外要求再次等待");
    case 操作结果情况::连接已关闭: 中止为("等待事件时连接已经关闭");
    case 操作结果情况::操作失败: break;
  }
  中止于状态("等待网络事件失败：", 结果.状态());
}

void 写完整(传输连接 连接, const 字符串& 内容, 整数 超时毫秒数) {
  写全(连接, 内容, 时限(超时毫秒数, 0), nullptr);
}

字符串 读取完整(传输连接 连接, 整数 超时毫秒数) {
  return 内存不够也是事故([&] {
    const 时限 限(超时毫秒数, 0);
    连接源 源(连接, 限, 0);
    收集去处 收集;
    收集.预备(-1);
    for (;;) {
      // The window is emptied before the end is tested, so bytes that arrived before the close are
      // kept.
      if (!源.窗口().empty()) {
        收集.收下(源.窗口());
        源.用掉(源.窗口().size());
      }
      if (源.尽了吗()) break;
      源.补充();
    }
    return std::move(收集).成字符串();
  });
}

响应 解析响应(const 字符串& 原始响应) {
  return 内存不够也是事故([&] {
    定串源 源(原始响应.视图());
    原串去处 去处(原始响应);
    const 字符串 方法 = "GET";
    // The false switches off the head and framing limits, as the text is already in memory. With
    // an exhausted source 推进 either finishes or aborts, so its result needs no test.
    答复读法 读法(方法, 去处, false);
    (void)读法.推进(源);
    响应 答 = 读法.头();
    答.正文 = std::move(去处).成字符串();
    return 答;
  });
}

// "HTTP/1.1 200 OK" gives 200 and "OK". The second space is required even when the reason is
// empty.
std::pair<整数, 字符串> 解析状态行(const 字符串& 状态行) {
  if (!术::串开头是它吗("HTTP/", 状态行)) 中止为("响应状态行缺少协议版本");
  const 可选值<整数> 空格 = 术::串从左搜索单个(" ", 状态行);
  if (!空格) 中止为("响应状态行缺少状态码");
  const 字符串 其余 = 术::获取子字符串(*空格 + 1, 术::串长度(状态行), 状态行);
  const 可选值<整数> 又空格 = 术::串从左搜索单个(" ", 其余);
  if (!又空格) 中止为("响应状态行缺少原因短语");
  // 状态码恰好三个 ASCII 数字："200abc"、"+200" 都不是
  const 字符串 码文字 = 术::获取子字符串(0, *又空格, 其余);
  const std::string_view 码 = 码文字.视图();
  const bool 三个数字 = 码.size() == 3 && std::all_of(码.begin(), 码.end(), [](char 字) {
                          return 字 >= '0' && 字 <= '9';
                        });
  // Anything other than three digits becomes 0 and fails the range check below.
  const 整数 状态码 = 三个数字 ? (码[0] - '0') * 100 + (码[1] - '0') * 10 + (码[2] - '0') : 0;
  if (!(状态码 > 99 && 状态码 < 600)) 中止为("响应状态码超出范围");
  return {状态码, 术::获取子字符串(*又空格 + 1, 术::串长度(其余), 其余)};
}

列<标头> 解析标头行们(const 列<字符串>& 行们) {
  return 内存不够也是事故([&] {
    std::vector<标头> 各个;
    for (const 字符串& 行 : 接上折行(行们)) 各个.push_back(解析标头行(行));
    return 列<标头>::从向量(std::move(各个));
  });
}

标头 解析标头行(const 字符串& 标头行) {
  const 可选值<整数> 冒号 = 术::串从左搜索单个(":", 标头行);
  // 行里单独的回车或换行：照原样留在值里，显示出来就是服务器没发过的标头行
  if (!冒号 || 含换行吗(标头行)) 中止为(连({"无效响应标头：", 标头行}));
  return {术::获取子字符串(0, *冒号, 标头行),
          去除开头空白(术::获取子字符串(*冒号 + 1, 术::串长度(标头行), 标头行))};
}

列<字符串> 按字符串分隔(const 字符串& 分隔符, const 字符串& 内容) {
  if (分隔符.为空()) 中止为("分隔符不可为空");
  return 内存不够也是事故([&] { return 术::按分隔符拆分(分隔符, 内容); });
}

字符串 去除开头空白(const 字符串& 文字) {
  // 逐个去掉开头的 " " 字符：后面跟着续字节的空格是另一个字符，不去（四个空格的 制表 也就包括在内）
  const std::string_view 字节 = 文字.视图();
  std::size_t 起 = 0;
  while (字节文字::字符是(字节, 起, ' ')) ++起;
  return 起 == 0 ? 文字 : 字符串::复制(字节.substr(起));
}

爻 含换行吗(const 字符串& 文字) {
  // Either character alone is enough, since a lone one could also be taken for a line end.
  return 爻(术::是子字符串吗(术::回车, 文字) || 术::是子字符串吗(术::新行, 文字));
}


}  // namespace 标准库::网络::超文本传输协议
