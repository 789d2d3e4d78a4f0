// 各模糊测试目标共用的：断言、把输入切成几段，以及与服务器的写法无关的参照实现
// （按码点解的 UTF-8、百分号解码、网页实体还原、按字符切分）。参照实现照定义直写，不求快。
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "运行时支持库/原生/程序入口.hpp"

namespace 模糊测试 {

// 性质不成立：写出说明并中止，libFuzzer 把这次输入记成崩溃。
[[noreturn]] inline void 不成立(const char* 说明, std::string_view 细节 = {}) {
  std::fprintf(stderr, "性质不成立：%s\n", 说明);
  if (!细节.empty()) {
    std::fprintf(stderr, "相关字节：");
    for (unsigned char 字节 : 细节.substr(0, 400)) std::fprintf(stderr, "%02x", 字节);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}
inline void 必须(bool 条件, const char* 说明, std::string_view 细节 = {}) {
  if (!条件) 不成立(说明, 细节);
}

// 库的各模块初始化一次（模块常量在这里做出）。
inline void 初始化库() {
  static bool 已 = false;
  if (!已) Tovra_初始化标准库模块();
  已 = true;
}

inline std::string_view 视图(const std::uint8_t* 数据, std::size_t 大小) {
  return {reinterpret_cast<const char*>(数据), 大小};
}

// 按 分隔 字节切成各段（空段照留）。
inline std::vector<std::string_view> 切段(std::string_view 输入, char 分隔) {
  std::vector<std::string_view> 段;
  for (std::size_t 起 = 0;;) {
    const std::size_t 位 = 输入.find(分隔, 起);
    段.push_back(输入.substr(起, 位 == std::string_view::npos ? std::string_view::npos : 位 - 起));
    if (位 == std::string_view::npos) return 段;
    起 = 位 + 1;
  }
}

inline bool 是续字节(unsigned char 字节) { return (字节 & 0xC0) == 0x80; }

// 按字符切分：每个不是续字节的字节开始一个新字符；开头的一串续字节自成一个字符。
inline std::vector<std::string> 参照切字符(std::string_view 串) {
  std::vector<std::string> 字符;
  for (unsigned char 字节 : 串) {
    if (字符.empty() || !是续字节(字节)) 字符.emplace_back();
    字符.back() += static_cast<char>(字节);
  }
  return 字符;
}

// 位 处按码点解出的一个 UTF-8 字符：（码点, 字节数）；不是完整的最短形式、落在代理区或超过上限时
// 给 std::nullopt。零字节是码点 0。
inline std::optional<std::pair<std::uint32_t, std::size_t>> 参照读码位(std::string_view 串, std::size_t 位) {
  if (位 >= 串.size()) return std::nullopt;
  const auto 首 = static_cast<unsigned char>(串[位]);
  std::size_t 长;
  std::uint32_t 码点;
  if (首 < 0x80) 长 = 1, 码点 = 首;
  else if ((首 & 0xE0) == 0xC0) 长 = 2, 码点 = 首 & 0x1F;
  else if ((首 & 0xF0) == 0xE0) 长 = 3, 码点 = 首 & 0x0F;
  else if ((首 & 0xF8) == 0xF0) 长 = 4, 码点 = 首 & 0x07;
  else return std::nullopt;
  if (位 + 长 > 串.size()) return std::nullopt;
  for (std::size_t 后 = 1; 后 < 长; ++后) {
    const auto 字节 = static_cast<unsigned char>(串[位 + 后]);
    if (!是续字节(字节)) return std::nullopt;
    码点 = (码点 << 6) | (字节 & 0x3F);
  }
  constexpr std::uint32_t 最小[] = {0, 0, 0x80, 0x800, 0x10000};
  if (码点 < 最小[长] || 码点 > 0x10FFFF || (码点 >= 0xD800 && 码点 <= 0xDFFF)) return std::nullopt;
  return std::pair{码点, 长};
}

// 按码点解码的 UTF-8 检查：逐个码点解（查最短形式、代理区和上限）；零字节也不合规。
inline bool 参照合法八位统一码(std::string_view 串) {
  for (std::size_t 位 = 0; 位 < 串.size();) {
    const auto 解 = 参照读码位(串, 位);
    if (!解 || 解->first == 0) return false;
    位 += 解->second;
  }
  return true;
}

inline int 十六进制值(char 符) {
  if (符 >= '0' && 符 <= '9') return 符 - '0';
  if (符 >= 'a' && 符 <= 'f') return 符 - 'a' + 10;
  if (符 >= 'A' && 符 <= 'F') return 符 - 'A' + 10;
  return -1;
}

// 百分号解码；编码坏了给 std::nullopt（不管坏在哪）。
inline std::optional<std::string> 参照百分号解码(std::string_view 串) {
  std::string 出;
  for (std::size_t 位 = 0; 位 < 串.size(); ++位) {
    if (串[位] != '%') {
      出 += 串[位];
      continue;
    }
    if (位 + 2 >= 串.size()) return std::nullopt;
    const int 高 = 十六进制值(串[位 + 1]), 低 = 十六进制值(串[位 + 2]);
    if (高 < 0 || 低 < 0) return std::nullopt;
    出 += static_cast<char>(高 * 16 + 低);
    位 += 2;
  }
  return 出;
}

// 网页文字里的四个实体还原成字节；别的 "&" 开头的东西原样留着。
inline std::string 还原网页实体(std::string_view 串) {
  static constexpr std::pair<std::string_view, char> 实体[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string 出;
  for (std::size_t 位 = 0; 位 < 串.size();) {
    bool 换了 = false;
    for (auto [名, 字] : 实体)
      if (串.substr(位).starts_with(名)) {
        出 += 字;
        位 += 名.size();
        换了 = true;
        break;
      }
    if (!换了) 出 += 串[位++];
  }
  return 出;
}

}  // namespace 模糊测试
