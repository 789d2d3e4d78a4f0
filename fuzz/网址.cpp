// 解析明文网址对照字面定义的参照：参照先把网址切成字符（首字节加紧随的续字节），主机与端口到第一个
// "/"、"?" 或 "#" 字符为止（目标不以 "/" 起时补上），再找 "]" 与最后一个 ":"，端口只收 ASCII 数字。
// 两边给出同样的 (主机, 端口, 目标) 或同一条失败消息；成功时再编制一次请求：主机里的零字节在那里被拒绝，
// 否则 Host 标头照 主机标头值 写出，请求行里的目标到第一个 "#" 字节为止、不许有的字节写成 %XX。
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/公用.hpp"
#include "标准库/网络/超文本传输协议.hpp"

using namespace 模糊测试;
namespace 超文本 = 标准库::网络::超文本传输协议;

namespace {

// Both parsers are brought to this form so that one comparison covers success and failure. A
// failure leaves the other fields at their defaults, so two failures are equal exactly when their
// messages are.
struct 结论 {
  std::string 主机;
  long 端口 = 0;
  std::string 目标;
  std::string 消息;  // 非空即失败
  bool operator==(const 结论&) const = default;
};

结论 失败(std::string 消息) { return {{}, 0, {}, std::move(消息)}; }

std::string 连起(const std::vector<std::string>& 字, std::size_t 起, std::size_t 止) {
  std::string 出;
  for (std::size_t 序 = 起; 序 < 止 && 序 < 字.size(); ++序) 出 += 字[序];
  return 出;
}

std::optional<std::size_t> 首个(const std::vector<std::string>& 字, std::string_view 要, std::size_t 起 = 0) {
  for (std::size_t 序 = 起; 序 < 字.size(); ++序)
    if (字[序] == 要) return 序;
  return std::nullopt;
}

// An empty port, a non-digit, zero and a value above 65535 all give the same message. Leading
// zeros are accepted, so "00080" is 80.
结论 带端口(std::string 主机, std::string_view 端口, std::string 目标) {
  long 值 = 0;
  for (char 字 : 端口) {
    if (字 < '0' || 字 > '9') return 失败("网址端口超出范围");
    值 = 值 * 10 + (字 - '0');
    // Testing after each digit also prevents overflow: 值 is at most 65535 before a step, so it is
    // at most 655359 after it, however long the digits run.
    if (值 > 65535) return 失败("网址端口超出范围");
  }
  if (端口.empty() || 值 == 0) return 失败("网址端口超出范围");
  return {std::move(主机), 值, std::move(目标), {}};
}

结论 参照解析(std::string_view 网址) {
  const std::vector<std::string> 全 = 参照切字符(网址);
  static const char* 前缀[] = {"h", "t", "t", "p", ":", "/", "/"};
  // The prefix is compared by characters and not by bytes. If a continuation byte follows the last
  // slash, that character is no longer "/" and the address is refused.
  for (std::size_t 序 = 0; 序 < 7; ++序)
    if (序 >= 全.size() || 全[序] != 前缀[序]) return 失败("目前只支持以 http:// 开头的明文网址");
  const std::vector<std::string> 余(全.begin() + 7, 全.end());
  std::size_t 主机止 = 0;
  while (主机止 < 余.size() && 余[主机止] != "/" && 余[主机止] != "?" && 余[主机止] != "#") ++主机止;
  const std::string 目标 = 主机止 == 余.size()  ? "/"
                           : 余[主机止] == "/" ? 连起(余, 主机止, 余.size())
                                               : "/" + 连起(余, 主机止, 余.size());
  const std::vector<std::string> 主机端口(余.begin(), 余.begin() + static_cast<long>(主机止));
  if (主机端口.empty()) return 失败("网址缺少主机");
  if (主机端口[0] == "[") {
    const auto 右 = 首个(主机端口, "]");
    if (!右) return 失败("网址中的方括号不成对");
    // The bracket at index 1 means "[]", which has nothing inside.
    if (*右 == 1) return 失败("网址缺少主机");
    // The brackets stay part of the host, and colons inside them are not taken for the port
    // separator. "[::1]:8080" gives host "[::1]" and port 8080, read from two characters after the
    // index of "]".
    const std::string 主机 = 连起(主机端口, 0, *右 + 1);
    if (*右 + 1 == 主机端口.size()) return {主机, 80, 目标, {}};
    if (主机端口[*右 + 1] != ":") return 失败("网址端口超出范围");
    return 带端口(主机, 连起(主机端口, *右 + 2, 主机端口.size()), 目标);
  }
  // The last colon wins, so "a:b:80" has host "a:b" and port 80. A trailing colon, as in "a:",
  // leaves an empty port, which 带端口 refuses.
  std::optional<std::size_t> 冒号;
  for (std::size_t 序 = 0; 序 < 主机端口.size(); ++序)
    if (主机端口[序] == ":") 冒号 = 序;
  if (!冒号) return {连起(主机端口, 0, 主机端口.size()), 80, 目标, {}};
  if (*冒号 == 0) return 失败("网址缺少主机");
  return 带端口(连起(主机端口, 0, *冒号), 连起(主机端口, *冒号 + 1, 主机端口.size()), 目标);
}

// 请求行里的目标：片段（第一个 "#" 字节起）去掉，逐字节看要不要写成 %XX。
std::string 参照送出(std::string_view 目标) {
  // Without a "#", find returns npos and substr keeps the whole target.
  目标 = 目标.substr(0, 目标.find('#'));
  std::string 出;
  for (const unsigned char 字节 : 目标) {
    // The percent sign is not in the list, so escapes already present pass through and are not
    // encoded twice: "a b%20" becomes "a%20b%20".
    const bool 要 = 字节 < 0x21 || 字节 > 0x7E || std::string_view("\"<>\\^`{|}").find(static_cast<char>(字节)) !=
                                                       std::string_view::npos;
    if (!要) {
      出 += static_cast<char>(字节);
      continue;
    }
    char 写[4];
    std::snprintf(写, sizeof 写, "%%%02X", 字节);
    出 += 写;
  }
  return 出;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  初始化库();
  const std::string_view 网址 = 视图(数据, 大小);
  const 结论 参照 = 参照解析(网址);
  // The failure handler turns the message into a 结论 as well, so both paths end in the same
  // comparison.
  const 结论 实际 = 标准库::语言核心::异常::尝试运行(
      [&] {
        const 超文本::网址信息 信息 = 超文本::解析明文网址(字符串::复制(网址));
        return 结论{std::string(信息.主机.视图()), static_cast<long>(信息.端口), std::string(信息.目标.视图()), {}};
      },
      [](const 字符串& 消息) { return 失败(std::string(消息.视图())); });
  必须(实际 == 参照, "解析明文网址与参照不同", 网址);
  if (!参照.消息.empty()) return 0;

  // 编制请求：换行先于零字节被拒；都没有时 Host 是主机（端口 80）或 主机:端口
  const bool 有换行 = 参照.主机.find_first_of("\r\n") != std::string::npos ||
                      参照.目标.find_first_of("\r\n") != std::string::npos;
  // The leading "!" marks a refusal. A request that was built starts with "GET", so the two cannot
  // be confused.
  const std::string 请求 = 标准库::语言核心::异常::尝试运行(
      [&] {
        return std::string(超文本::编制请求("GET", 字符串::复制(参照.主机), 参照.端口, 字符串::复制(参照.目标), {}, "")
                               .视图());
      },
      [](const 字符串& 消息) { return "!" + std::string(消息.视图()); });
  // The order of the branches is the expected order of refusal. A host with a zero byte together
  // with a target with a line break must give the zero byte message, because the target comes
  // last.
  if (参照.主机.find_first_of("\r\n") != std::string::npos)
    必须(请求 == "!请求方法和主机中不可含有换行符", "主机里的换行没被拒绝", 网址);
  else if (参照.主机.find('\0') != std::string::npos)
    必须(请求 == "!主机中不可含有零字节", "主机里的零字节没被拒绝", 网址);
  else if (有换行)
    必须(请求 == "!请求目标中不可含有换行符", "目标里的换行没被拒绝", 网址);
  else
    必须(请求 == "GET " + 参照送出(参照.目标) + " HTTP/1.1\r\nHost: " + 参照.主机 +
                     (参照.端口 == 80 ? "" : ":" + std::to_string(参照.端口)) +
                     "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
         "编制的请求不对", 网址);
  return 0;
}
