// 解析响应（状态行、标头行、折行、1xx 的中间答复、Content-Length、分块的框架）对照字面定义的参照。
// 参照把头切成字符，按字符找回车换行、空格与冒号；以空格或制表符字节开头的行接到上一行（一个空格）；
// 101 以外的 1xx 之后接着读下一个头；正文照划定：没有、定长、分块（十六进制的块大小、扩展、尾部标头）、
// 到末尾。两边给出同样的状态码、原因短语、标头与正文，或同一条失败消息。
// 输入里第一次出现的 "\r\n\r\n" 之前常常短：libFuzzer 从 fuzz/语料/响应头 的种子起步。
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/公用.hpp"
#include "标准库/网络/超文本传输协议.hpp"

using namespace 模糊测试;
namespace 超文本 = 标准库::网络::超文本传输协议;

namespace {

struct 结论 {
  long 状态码 = 0;
  std::string 原因;
  std::vector<std::pair<std::string, std::string>> 标头;
  std::string 正文;
  std::string 消息;  // 非空即失败
  bool operator==(const 结论&) const = default;
};

结论 失败(std::string 消息) {
  结论 出;
  出.消息 = std::move(消息);
  return 出;
}

using 字符们 = std::vector<std::string>;

std::string 连起(const 字符们& 字, std::size_t 起, std::size_t 止) {
  std::string 出;
  for (std::size_t 序 = 起; 序 < 止 && 序 < 字.size(); ++序) 出 += 字[序];
  return 出;
}

// 按字符在 "\r" "\n" 两个相邻字符处切开（"\n" 后跟续字节时那是另一个字符，不切）。
std::vector<std::string> 切行(std::string_view 头) {
  const 字符们 字 = 参照切字符(头);
  std::vector<std::string> 行们;
  std::size_t 起 = 0;
  for (std::size_t 序 = 0; 序 + 1 < 字.size(); ++序)
    if (字[序] == "\r" && 字[序 + 1] == "\n") {
      行们.push_back(连起(字, 起, 序));
      起 = 序 + 2;
      ++序;
    }
  行们.push_back(连起(字, 起, 字.size()));
  return 行们;
}

std::optional<std::size_t> 首个(const 字符们& 字, std::string_view 要, std::size_t 起 = 0) {
  for (std::size_t 序 = 起; 序 < 字.size(); ++序)
    if (字[序] == 要) return 序;
  return std::nullopt;
}

bool 同名(std::string_view 甲, std::string_view 乙) {
  if (甲.size() != 乙.size()) return false;
  for (std::size_t 序 = 0; 序 < 甲.size(); ++序) {
    char 一 = 甲[序], 二 = 乙[序];
    if (一 >= 'A' && 一 <= 'Z') 一 = static_cast<char>(一 + 32);
    if (二 >= 'A' && 二 <= 'Z') 二 = static_cast<char>(二 + 32);
    if (一 != 二) return false;
  }
  return true;
}

std::string_view 去空白(std::string_view 文) {
  while (!文.empty() && (文.front() == ' ' || 文.front() == '\t')) 文.remove_prefix(1);
  while (!文.empty() && (文.back() == ' ' || 文.back() == '\t')) 文.remove_suffix(1);
  return 文;
}

// 值 = 值 × 基 + 位，结果超过 63 位时答假。先比再乘：乘过了头再比，64 位里绕回来的就漏过去了。
bool 再添一位(unsigned long long& 值, unsigned 基, int 位) {
  constexpr unsigned long long 上限 = 9223372036854775807ull;
  if (值 > (上限 - static_cast<unsigned>(位)) / 基) return false;
  值 = 值 * 基 + static_cast<unsigned>(位);
  return true;
}

// 十进制的长度；不是（或放不下 63 位）为空。
std::optional<long long> 十进制(std::string_view 文) {
  文 = 去空白(文);
  if (文.empty()) return std::nullopt;
  unsigned long long 值 = 0;
  for (char 字 : 文) {
    if (字 < '0' || 字 > '9') return std::nullopt;
    if (!再添一位(值, 10, 字 - '0')) return std::nullopt;
  }
  return static_cast<long long>(值);
}

std::optional<long long> 十六进制(std::string_view 行) {
  std::string_view 数 = 行.substr(0, 行.find(';'));
  while (!数.empty() && (数.back() == ' ' || 数.back() == '\t')) 数.remove_suffix(1);
  if (数.empty()) return std::nullopt;
  unsigned long long 值 = 0;
  for (char 字 : 数) {
    const int 位 = 十六进制值(字);
    if (位 < 0) return std::nullopt;
    if (!再添一位(值, 16, 位)) return std::nullopt;
  }
  return static_cast<long long>(值);
}

// 分块的正文；失败时是消息。
std::pair<std::string, std::string> 解开分块(std::string_view 余) {
  std::string 正文;
  for (;;) {
    const std::size_t 行尾 = 余.find("\r\n");
    if (行尾 == std::string_view::npos) return {{}, "分块正文不完整"};
    const auto 大小 = 十六进制(余.substr(0, 行尾));
    if (!大小) return {{}, "分块正文格式错误"};
    余.remove_prefix(行尾 + 2);
    if (*大小 == 0) break;
    if (余.size() < static_cast<unsigned long long>(*大小)) return {{}, "分块正文不完整"};
    正文 += 余.substr(0, static_cast<std::size_t>(*大小));
    余.remove_prefix(static_cast<std::size_t>(*大小));
    if (余.size() < 2) return {{}, "分块正文不完整"};
    if (!余.starts_with("\r\n")) return {{}, "分块正文格式错误"};
    余.remove_prefix(2);
  }
  for (;;) {
    const std::size_t 行尾 = 余.find("\r\n");
    if (行尾 == std::string_view::npos) return {{}, "分块正文不完整"};
    余.remove_prefix(行尾 + 2);
    if (行尾 == 0) return {正文, {}};
  }
}

// 一个头：状态行与各标头（折行已接上），以及接好的各行（Content-Length 的消息用）；失败时 出 里是消息。
struct 读到的头 {
  结论 出;
  std::vector<std::string> 逻辑行;
};

读到的头 参照读头(std::string_view 头) {
  const std::vector<std::string> 行们 = 切行(头);
  读到的头 读;
  结论& 出 = 读.出;
  auto 坏了 = [&](std::string 消息) {
    读.出 = 失败(std::move(消息));
    return 读;
  };
  const 字符们 状态 = 参照切字符(行们[0]);
  static const char* 协议[] = {"H", "T", "T", "P", "/"};
  for (std::size_t 序 = 0; 序 < 5; ++序)
    if (序 >= 状态.size() || 状态[序] != 协议[序]) return 坏了("响应状态行缺少协议版本");
  const auto 空格 = 首个(状态, " ");
  if (!空格) return 坏了("响应状态行缺少状态码");
  const auto 又空格 = 首个(状态, " ", *空格 + 1);
  if (!又空格) return 坏了("响应状态行缺少原因短语");
  const std::string 码 = 连起(状态, *空格 + 1, *又空格);
  if (码.size() != 3 || 码.find_first_not_of("0123456789") != std::string::npos) return 坏了("响应状态码超出范围");
  出.状态码 = std::stol(码);
  if (出.状态码 < 100 || 出.状态码 > 599) return 坏了("响应状态码超出范围");
  出.原因 = 连起(状态, *又空格 + 1, 状态.size());

  std::vector<std::string>& 逻辑行 = 读.逻辑行;
  for (std::size_t 第 = 1; 第 < 行们.size(); ++第) {
    const std::string& 行 = 行们[第];
    if (行.empty() || (行[0] != ' ' && 行[0] != '\t')) {
      逻辑行.push_back(行);
      continue;
    }
    if (逻辑行.empty()) return 坏了("无效响应标头：" + 行);
    const std::size_t 起 = 行.find_first_not_of(" \t");
    逻辑行.back() += " " + 行.substr(起 == std::string::npos ? 行.size() : 起);
  }
  for (const std::string& 行 : 逻辑行) {
    const 字符们 字 = 参照切字符(行);
    const auto 冒号 = 首个(字, ":");
    if (!冒号 || 行.find_first_of("\r\n") != std::string::npos) return 坏了("无效响应标头：" + 行);
    std::size_t 值起 = *冒号 + 1;
    while (值起 < 字.size() && 字[值起] == " ") ++值起;  // 只去单独的空格字符
    出.标头.emplace_back(连起(字, 0, *冒号), 连起(字, 值起, 字.size()));
  }
  return 读;
}

结论 参照解析(std::string_view 原始) {
  for (;;) {
    const std::size_t 结束 = 原始.find("\r\n\r\n");
    if (结束 == std::string_view::npos) return 失败("响应中没有标头结束标记");
    auto [出, 逻辑行] = 参照读头(原始.substr(0, 结束));
    原始.remove_prefix(结束 + 4);
    if (!出.消息.empty()) return 出;

    bool 有传输编码 = false, 分块 = false;
    std::optional<long long> 长度;
    for (std::size_t 第 = 0; 第 < 出.标头.size(); ++第) {
      const auto& [名, 值] = 出.标头[第];
      if (同名(名, "Transfer-Encoding")) {
        有传输编码 = true;
        const std::size_t 逗号 = 值.rfind(',');
        分块 = 同名(去空白(逗号 == std::string::npos ? std::string_view(值) : std::string_view(值).substr(逗号 + 1)),
                    "chunked");
      } else if (同名(名, "Content-Length")) {
        const auto 这个 = 十进制(值);
        if (!这个 || (长度 && *这个 != *长度)) return 失败("无效响应标头：" + 逻辑行[第]);
        长度 = 这个;
      }
    }
    if (出.状态码 >= 100 && 出.状态码 < 200 && 出.状态码 != 101) continue;  // 中间答复
    if (出.状态码 == 101 || 出.状态码 == 204 || 出.状态码 == 304) return 出;
    const std::string_view 余 = 原始;
    if (有传输编码 && 分块) {
      auto [正文, 消息] = 解开分块(余);
      if (!消息.empty()) return 失败(消息);
      出.正文 = 正文;
    } else if (!有传输编码 && 长度) {
      if (余.size() < static_cast<unsigned long long>(*长度))
        return 失败("响应正文不完整：收到 " + std::to_string(余.size()) + " 字节，应为 " + std::to_string(*长度) +
                    " 字节");
      出.正文 = std::string(余.substr(0, static_cast<std::size_t>(*长度)));
    } else {
      出.正文 = std::string(余);
    }
    return 出;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  初始化库();
  const std::string_view 原始 = 视图(数据, 大小);
  const 结论 参照 = 参照解析(原始);
  const 结论 实际 = 标准库::语言核心::异常::尝试运行(
      [&] {
        const 超文本::响应 答 = 超文本::解析响应(字符串::复制(原始));
        结论 出;
        出.状态码 = static_cast<long>(答.状态码);
        出.原因 = std::string(答.原因短语.视图());
        for (const 超文本::标头& 一个 : 答.标头们) 出.标头.emplace_back(一个.名称.视图(), 一个.值.视图());
        出.正文 = std::string(答.正文.视图());
        return 出;
      },
      [](const 字符串& 消息) { return 失败(std::string(消息.视图())); });
  必须(实际 == 参照, "解析响应与参照不同", 原始);
  return 0;
}
