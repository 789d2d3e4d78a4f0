// 怎么答一个请求：请求行、请求目标、找文件与文件夹、目录页，到编好的答复为止；不碰套接字。
#include "简易网页服务器/答复.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <string_view>

#include "简易网页服务器/入口.hpp"
#include "标准库/操作系统/文件系统.hpp"
#include "标准库/操作系统/路径.hpp"
#include "标准库/输入输出/笔.hpp"
#include "运行时支持库/原生/字节文字.hpp"

namespace 简易网页服务器::答复 {

// ——— 读请求头 ———

std::optional<std::pair<整数, 字符串>> 请求头累积::结果() {
  // An empty 累积_ means at most one piece has arrived and 已有_ holds it all, so a head that came in
  // one read is returned as the same value without another copy.
  const bool 用累积 = !累积_.empty();
  const std::string_view 视 = 用累积 ? std::string_view(累积_) : 已有_.视图();
  // 跨两段的标记也要找到，所以退回三个字节再找
  if (视.find("\r\n\r\n", 已查_ >= 3 ? 已查_ - 3 : 0) != std::string_view::npos)
    return std::pair<整数, 字符串>{0, 用累积 ? 字符串::复制(累积_) : 已有_};
  // The next call resumes from here less three: after 100 bytes ending in "\r\n\r" it searches
  // from index 97 and finds the marker once the final "\n" arrives.
  已查_ = 视.size();
  // The limit is tested after the search, so a head whose end has arrived is accepted even if the
  // gathered bytes exceed the limit, and exactly 65536 bytes without an end still wait for more.
  if (视.size() > 请求头上限) return std::pair<整数, 字符串>{413, 字符串("请求头过大")};
  return std::nullopt;
}

void 请求头累积::加上(const 字符串& 新内容) {
  if (已有_.为空()) {
    已有_ = 新内容;
    return;
  }
  // The second piece moves the text into 累积_, and from then on 已有_ is out of date; 结果 tells the
  // two states apart by whether 累积_ is empty.
  if (累积_.empty()) {
    累积_.reserve(2 * 每次读取上限);
    累积_.assign(已有_.视图());
  }
  累积_ += 新内容.视图();
}

// ——— 答复 ———

打开的文件& 打开的文件::operator=(打开的文件&& 另) noexcept {
  // Without this test, assigning an object to itself would close its own descriptor. Otherwise the
  // old descriptor is closed before the new one is taken, and the source is left with -1, so one
  // object owns each descriptor.
  if (this != &另) {
    标准库::操作系统::文件系统::关闭待读文件(描述符_);
    描述符_ = std::exchange(另.描述符_, -1);
  }
  return *this;
}

打开的文件::~打开的文件() { 标准库::操作系统::文件系统::关闭待读文件(描述符_); }

namespace {

namespace 文件系统 = 标准库::操作系统::文件系统;
namespace 路径 = 标准库::操作系统::路径;
using namespace 简易网页服务器::入口;

// 系统的路径上限（Linux 的 PATH_MAX），含结尾的零字节：更长的路径 open 一律 ENAMETOOLONG。
constexpr 整数 路径上限 = 4096;

constexpr 字符串 纯文本 = "text/plain; charset=utf-8";
constexpr 字符串 网页 = "text/html; charset=utf-8";

// 头和体编进一块：体由 写体(处) 写进去（只在 仅头 为假时调）。这一块不中止地要：要不到时答空，
// 由调用者答一个错误。
template <class 写体类>
std::optional<字节串> 编成(整数 状态, std::string_view 原因, std::string_view 种类, std::uint64_t 体长,
                           写体类&& 写体, bool 仅头) {
  // The length text always carries the full body length, even for a head alone: a HEAD for 5000
  // bytes allocates just the head but still states 5000.
  const 细节::十进制 状态文字(状态), 长度文字(static_cast<整数>(体长));
  const std::size_t 头长 = 细节::响应头长度(状态文字, 原因, 种类, 长度文字);
  const std::uint64_t 总 = 头长 + (仅头 ? 0 : 体长);
  // This must come before the buffer is made: the nothrow form of 串缓冲 still ends the process when
  // the size is over the limit, and only a shortage of memory gives an invalid buffer.
  if (总 > 运行时::串长度上限) return std::nullopt;
  串缓冲 缓冲(总, std::nothrow);
  if (!缓冲.有效()) return std::nullopt;
  char* 尾 = 细节::写响应头(缓冲.数据(), 状态文字, 原因, 种类, 长度文字);
  // The writer must fill exactly 体长 bytes from here, because the finished value takes 总 as its
  // length whatever was written.
  if (!仅头) 写体(尾);
  return std::move(缓冲).成字节串(总);
}

// 头与一段小的体（错误的一句话、小文件）：要不到这点内存是别处的失败，照常中止。
答复 字节答复(整数 状态, std::string_view 原因, std::string_view 种类, std::string_view 体, bool 仅头) {
  auto 编好 = 编成(状态, 原因, 种类, 体.size(), [&](char* 处) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!体.empty()) std::memcpy(处, 体.data(), 体.size());
  }, 仅头);
  if (!编好) 报错并中止("内存不足：无法分配字节串");
  return {std::move(*编好), {}, 0};
}

答复 错误(整数 状态, std::string_view 原因, std::string_view 体, bool 仅头) {
  return 字节答复(状态, 原因, 纯文本.视图(), 体, 仅头);
}

// 读一个文件失败的几类；哪个状态（见 尝试打开待读文件于）归哪一类只写在这里。
enum class 读取失败 { 是文件夹, 不是普通文件, 不存在, 无权限, 过大, 别的 };

读取失败 归类(整数 状态) {
  switch (状态) {
    case 1: return 读取失败::是文件夹;
    case 2: case -ENXIO: case -ENODEV: return 读取失败::不是普通文件;
    case -ENOENT: case -ENOTDIR: case -ELOOP: case -ENAMETOOLONG:  // 路径本身找不到，同 stat 失败
      return 读取失败::不存在;
    case -EACCES: case -EPERM: return 读取失败::无权限;
    case -EFBIG: return 读取失败::过大;
    default: return 读取失败::别的;
  }
}

// 打开失败之后怎么答：前五种是错误答复（次序同 错误答复表），后三种转去别处或先查一查。
enum class 答法 { 没有找到, 无权读取, 索引不是普通文件, 过大, 读取失败, 提供文件夹, 提供目录页, 查权限 };

struct 错误答复 {
  整数 状态;
  std::string_view 原因, 体;
};
constexpr 错误答复 错误答复表[] = {
    {404, "Not Found", "没有找到请求的资源"},
    {403, "Forbidden", "没有权限读取请求的资源"},
    {500, "Internal Server Error", "目录的 index.html 不是普通文件"},
    {500, "Internal Server Error", "请求的资源过大，无法读取"},
    {500, "Internal Server Error", "读取请求的资源失败"},
};

// 每类失败的答法（次序同 读取失败）：打开请求的目标时，打开文件夹的 index.html 时。
struct 两种答法 {
  答法 读目标, 读索引;
};
constexpr 两种答法 失败答法表[] = {
    {答法::提供文件夹, 答法::索引不是普通文件},  // 是文件夹
    {答法::没有找到, 答法::索引不是普通文件},    // 不是普通文件：管道、套接字、设备和不存在的一样
    {答法::没有找到, 答法::提供目录页},          // 不存在
    {答法::查权限, 答法::查权限},                // 无权限
    {答法::过大, 答法::过大},                    // 过大
    {答法::读取失败, 答法::读取失败},            // 别的
};

// These checks compare only the number of rows. Two rows swapped in a table still compile and give
// wrong answers, so the order has to be kept by hand.
static_assert(std::size(错误答复表) == static_cast<std::size_t>(答法::提供文件夹));
static_assert(std::size(失败答法表) == static_cast<std::size_t>(读取失败::别的) + 1);

// For example -ENOENT becomes 不存在, row 2: as the requested target it gives a 404, as a folder's
// index.html it leads to the directory page.
const 两种答法& 失败答法(整数 状态) { return 失败答法表[static_cast<std::size_t>(归类(状态))]; }

// 法 须是前五种之一。
答复 答错误(答法 法, bool 仅头) {
  const 错误答复& 答 = 错误答复表[static_cast<std::size_t>(法)];
  return 错误(答.状态, 答.原因, 答.体, 仅头);
}

// 打开了的普通文件（大小 是打开时的）：HEAD 只要头，不读；小的读进来与头拼成一块；大的留着文件分块送。
答复 文件答复(打开的文件 文件, 整数 大小, std::string_view 种类, bool 仅头) {
  // A file of exactly 整读上限 is still read whole. Only the large-file return hands the open
  // descriptor on to the caller; on the other paths it is closed when 文件 goes out of scope.
  if (仅头 || 大小 > 整读上限) {
    auto 头 = 编成(200, "OK", 种类, static_cast<std::uint64_t>(大小), [](char*) {}, true);
    if (!头) 报错并中止("内存不足：无法分配字节串");
    if (仅头) return {std::move(*头), {}, 0};
    return {std::move(*头), std::move(文件), 大小};
  }
  // 直接读进要送的那一块，头的后面
  std::optional<std::pair<整数, 整数>> 读;
  auto 编好 = 编成(200, "OK", 种类, static_cast<std::uint64_t>(大小), [&](char* 处) {
    读 = 文件系统::尝试读满(文件.描述符(), std::span<char>(处, static_cast<std::size_t>(大小)));
  }, false);
  // Test 编好 before using 读: when the block could not be had, the lambda never ran and 读 is still
  // empty.
  if (!编好) 报错并中止("内存不足：无法分配字节串");
  if (读->first != 0) return 答错误(答法::读取失败, 仅头);
  if (读->second == 大小) return {std::move(*编好), {}, 0};
  // 打开之后变短了：照读到的重编（头里的长度变了）
  const std::string_view 读到 = 编好->视图().substr(编好->视图().size() - static_cast<std::size_t>(大小),
                                                   static_cast<std::size_t>(读->second));
  // If 1000 bytes were expected and 600 read, 读到 starts 1000 bytes before the end and spans 600,
  // and the new head says 600. It points into 编好, which must stay alive through this call.
  return 字节答复(200, "OK", 种类, 读到, false);
}

答复 目录页答复(const 服务根& 根, const 字符串& 相对文件夹, const 字符串& 解码路径, bool 仅头) {
  const auto 读到 = 文件系统::尝试读文件夹条目于(根.描述符, 定位(根, 相对文件夹));
  const 整数 状态 = 读到.first;
  const 列<目录条目>& 条目 = 读到.second;  // 下面的 lambda 要用它：Clang 14 不让 lambda 捕获结构化绑定
  if (状态 != 0) {
    // The folder is opened anew here, so it can fail in its own way; the table of answers for
    // targets and index files is not used because the wording differs for a listing.
    const 读取失败 类 = 归类(状态);
    if (类 == 读取失败::不存在) return 答错误(答法::没有找到, 仅头);  // 刚刚被删掉了
    if (类 == 读取失败::无权限) return 错误(403, "Forbidden", "没有权限列出请求的目录", 仅头);
    return 错误(500, "Internal Server Error", "列出请求的目录失败", 仅头);
  }
  // 解码出的 "?" 留在路径里：链接已把它编码，截掉的话名字带 "?" 的文件夹里每个链接都指错
  const std::string_view 目标 = 解码路径.视图();
  // 页可能很大（几万个长名字）：数好长度一次要一块，要不到时只这一个请求答错误
  auto 编好 = 编成(200, "OK", 网页.视图(), 目录网页长度(目标, 条目),
                   [&](char* 处) { 写目录网页(处, 目标, 条目); }, 仅头);
  if (!编好) return 错误(500, "Internal Server Error", "列出请求的目录失败", 仅头);
  return {std::move(*编好), {}, 0};
}

答复 文件夹答复(const 服务根& 根, const 字符串& 相对文件夹, const 字符串& 解码路径, bool 仅头) {
  const 字符串 索引 = 定位(根, 路径::路径合并(相对文件夹, "index.html"));
  auto [状态, 开] = 文件系统::尝试打开待读文件于(根.描述符, 索引);
  if (状态 == 0) return 文件答复(打开的文件(开.first), 开.second, 网页.视图(), 仅头);
  答法 法 = 失败答法(状态).读索引;
  if (法 == 答法::查权限)  // 查不到状态的 index.html 算没有
    法 = static_cast<bool>(文件系统::路径存在于(根.描述符, 索引)) ? 答法::无权读取 : 答法::提供目录页;
  // This has to be handled before 答错误, whose table has no row for 提供目录页.
  if (法 == 答法::提供目录页) return 目录页答复(根, 相对文件夹, 解码路径, 仅头);
  return 答错误(法, 仅头);
}

答复 已解码路径答复(const 服务根& 根, bool 仅头, const 字符串& 解码路径) {
  // The check sees the decoded text, so percent escapes are judged as the bytes they stand for,
  // and it runs before a file path is built.
  if (!static_cast<bool>(请求目标安全(解码路径))) return 错误(400, "Bad Request", "无效请求目标", 仅头);
  const 字符串 相对 = 请求目标转相对路径(解码路径);
  const 字符串 文件路径 = 定位(根, 相对);
  // 只打开一次，类型和大小都问这个描述符：管道或半路换成管道的文件都卡不住服务器。
  auto [状态, 开] = 文件系统::尝试打开待读文件于(根.描述符, 文件路径);
  if (状态 == 0) return 文件答复(打开的文件(开.first), 开.second, 资源种类(文件路径).视图(), 仅头);
  答法 法 = 失败答法(状态).读目标;
  // A refusal has three outcomes: a path that cannot be found is a 404, one still found with "/"
  // added is a folder, and the rest are 403. A plain file fails the "/" test because only a
  // directory resolves that way.
  if (法 == 答法::查权限) {
    // 末尾加 "/" 还能查到状态的，是读不了条目的文件夹：照文件夹的规矩找 index.html。
    if (!static_cast<bool>(文件系统::路径存在于(根.描述符, 文件路径))) 法 = 答法::没有找到;
    else if (static_cast<bool>(文件系统::路径存在于(根.描述符, 字节文字::连成({文件路径.视图(), "/"}))))
      法 = 答法::提供文件夹;
    else 法 = 答法::无权读取;
  }
  if (法 == 答法::提供文件夹) return 文件夹答复(根, 相对, 解码路径, 仅头);
  return 答错误(法, 仅头);
}

答复 路径答复(const 服务根& 根, bool 仅头, std::string_view 请求目标) {
  std::string_view 目标 = 请求目标;
  // Query and fragment are cut before decoding, so an escaped question mark stays in the name:
  // "/a%3Fb?x#y" becomes "/a%3Fb", then "/a?b".
  目标 = 目标.substr(0, std::min(目标.size(), 细节::找阿斯基分隔("?", 目标)));
  目标 = 目标.substr(0, std::min(目标.size(), 细节::找阿斯基分隔("#", 目标)));
  auto [状态, 文字] = 网址百分号解码(字符串::复制(目标));
  // 文字 has two roles: the decoded path when 状态 is 0, otherwise the explanation sent as the body.
  if (状态 != 0) return 错误(400, "Bad Request", 文字.视图(), 仅头);
  // Only the decoded bytes can be judged, since escapes can form any byte: "%FF" is plain ASCII
  // before decoding and invalid UTF-8 after it.
  if (!static_cast<bool>(是合法八位统一码(文字))) return 错误(400, "Bad Request", "网址路径不是合法的 UTF-8", 仅头);
  return 已解码路径答复(根, 仅头, 文字);
}

}  // namespace

字符串 定位(const 服务根& 根, const 字符串& 相对路径) {
  const 字符串 绝对 = 路径::路径合并(根.路径, 相对路径);
  // A path of 4095 bytes still fits with its zero byte. A longer one is given relative to ".", so
  // it must be used together with 根.描述符, as the calls above do.
  if (绝对.字节长度() < 路径上限) return 绝对;
  return 路径::路径合并(".", 相对路径);
}

答复 答请求(const 服务根& 根, const 字符串& 头) {
  const 请求行各段 切 = 切分请求行(取请求行(头.视图()));
  if (切.段数 != 3) return 错误(400, "Bad Request", "无效请求行", false);
  const auto [方法, 目标, 版本] = 切.段;
  // Only the prefix is checked, so any text after "HTTP/" passes. Method names below are
  // case-sensitive: "get" is answered with 405.
  if (!字节文字::开头是(版本, "HTTP/")) return 错误(400, "Bad Request", "无效协议版本", false);
  if (方法 != "GET" && 方法 != "HEAD") return 错误(405, "Method Not Allowed", "仅支持 GET 与 HEAD", false);
  // Lines rejected above are answered without being logged.
  标准库::输入输出::笔::打印行(日志行(方法, 目标));
  return 路径答复(根, 方法 == "HEAD", 目标);
}

// The body is always included, because no request line has been parsed that could say HEAD.
答复 答读头失败(整数 状态, const 字符串& 说明) {
  return 错误(状态, 失败原因(状态).视图(), 说明.视图(), false);
}

}  // namespace 简易网页服务器::答复
