// 目录页的每个链接，照浏览器解析网址的规矩变成请求之后，都取回它自己的条目；服务器按自己的安全规矩
// 拒绝的名字照样列出、照样拒绝。
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace 网页服务器测试;

namespace {

// 按 UTF-8 网页读进来时，不合法的字节序列各成一个 U+FFFD（只处理这里用到的单个坏字节）。
std::string 按统一码读入(std::string_view 字节) {
  std::string 出;
  for (std::size_t 位 = 0; 位 < 字节.size();) {
    const auto 首 = static_cast<unsigned char>(字节[位]);
    // The lead byte gives the sequence length: 0xE4 means 3. Bytes 0x80 to 0xC1 give 0, as they
    // are continuation bytes or overlong leads. 0xFF passes as 4 here, but at the end of a name
    // like "bad\xff" the length check on the next line rejects it.
    std::size_t 长 = 首 < 0x80 ? 1 : 首 >= 0xF0 ? 4 : 首 >= 0xE0 ? 3 : 首 >= 0xC2 ? 2 : 0;
    bool 好 = 长 > 0 && 位 + 长 <= 字节.size();
    for (std::size_t 后 = 1; 好 && 后 < 长; ++后) 好 = (static_cast<unsigned char>(字节[位 + 后]) & 0xC0) == 0x80;
    if (!好) {
      出 += "\xEF\xBF\xBD";
      // Only the bad byte is skipped, so the bytes after it are examined again as possible starts
      // of valid characters.
      位 += 1;
    } else {
      出.append(字节.substr(位, 长));
      位 += 长;
    }
  }
  return 出;
}

// 浏览器把以 "/" 开头的 href 变成请求目标的那几步：去掉首尾的控制字节与空格，删去所有制表、换行、
// 回车，反斜杠当 "/"，路径到 "?" 或 "#" 为止，再按路径的规矩百分号编码（控制字节、空格、
// 0x7F 以上和 " < > ` { }）。
std::string 浏览器请求目标(const std::string& 属性值) {
  std::string 网址 = 按统一码读入(属性值);
  const auto 是空白 = [](char 符) { return static_cast<unsigned char>(符) <= 0x20; };
  while (!网址.empty() && 是空白(网址.back())) 网址.pop_back();
  std::size_t 起 = 0;
  while (起 < 网址.size() && 是空白(网址[起])) ++起;
  std::string 路径;
  // Trimming came first and only touched the two ends; tabs and line breaks in the middle are
  // dropped here. A name whose raw tab reached the href would therefore ask for a different file.
  for (char 符 : 网址.substr(起)) {
    if (符 == '\t' || 符 == '\n' || 符 == '\r') continue;
    if (符 == '?' || 符 == '#') break;
    路径 += 符 == '\\' ? '/' : 符;
  }
  std::string 目标;
  for (char 符 : 路径) {
    const auto 字节 = static_cast<unsigned char>(符);
    // '%' is not in the set, so escapes already in the link stay as they are, while 中 becomes
    // %E4%B8%AD. The range test must come before strchr, which would also match a zero byte
    // against the string's terminator.
    if (字节 < 0x21 || 字节 > 0x7E || std::strchr("\"<>`{}", 符)) {
      char 编[4];
      std::snprintf(编, sizeof 编, "%%%02X", 字节);
      目标 += 编;
    } else {
      目标 += 符;
    }
  }
  return 目标;
}

// 答复的状态行与体。
std::pair<std::string, std::string> 拆答复(const std::string& 答复) {
  const std::size_t 头尾 = 答复.find("\r\n\r\n");
  // Without a blank line the whole text is returned as the status line, so a failed comparison
  // shows what really arrived.
  if (头尾 == std::string::npos) return {答复, ""};
  return {答复.substr(0, 答复.find("\r\n")), 答复.substr(头尾 + 4)};
}

}  // namespace

TEST_P(网页服务器, 怪名字的每个链接照浏览器的规矩取回它自己的条目) {
  const fs::path 夹 = 根_ / "怪名";
  // 名字 → 内容
  const std::map<std::string, std::string> 文件 = {
      {"tab\tname.txt", "制表"},   {"line\nbreak.txt", "换行"}, {"cr\rname", "回车"},
      {"\x01" "start", "开头控制"}, {"end\x1f", "结尾控制"},     {"del\x7f", "删除符"},
      {"esc\x1b[31mred", "转义序列"}, {"trailing ", "结尾空格"}, {"  two", "开头空格"},
      {"50% a?b#c", "百分问号井号"}, {"q\"<>`{}&'", "引号尖括号"}, {"中文 名", "中文"},
  };
  for (const auto& [名, 内容] : 文件) 写文件(夹 / 名, 内容);
  写文件(夹 / "sub\tdir" / "inner.txt", "里面");
  // 按安全规矩拒绝的名字：照样列出，链接答 400，而不是取到别的文件（back/slash 是另一个文件）
  const std::map<std::string, std::string> 被拒 = {
      {"a..b", "无效请求目标"}, {"back\\slash", "无效请求目标"}, {"bad\xff", "网址路径不是合法的 UTF-8"}};
  for (const auto& [名, 消息] : 被拒) 写文件(夹 / 名, "不该送出");
  写文件(夹 / "back" / "slash", "别的文件");

  // The target is 怪名 in percent-encoded UTF-8.
  const auto [状态行, 页] = 拆答复(取("GET", "/%E6%80%AA%E5%90%8D/"));
  ASSERT_EQ(状态行, "HTTP/1.1 200 OK");
  std::size_t 链接数 = 0;
  for (std::size_t 位 = 页.find("<li><a href=\""); 位 != std::string::npos; 位 = 页.find("<li><a href=\"", 位 + 1)) {
    const std::size_t 链起 = 位 + std::strlen("<li><a href=\"");
    const std::size_t 链止 = 页.find("\">", 链起);
    const std::string 链 = 去实体(页.substr(链起, 链止 - 链起));
    // The shown name, not the link, selects the expectation below. A link that leads to another
    // entry's content then fails, since each file in the table has its own content.
    const std::string 名 = 去实体(页.substr(链止 + 2, 页.find("</a></li>", 链止) - 链止 - 2));
    SCOPED_TRACE("名字 " + 名 + "，链接 " + 链);
    ++链接数;
    ASSERT_TRUE(链.starts_with("/怪名/"));
    const std::string 目标 = 浏览器请求目标(链);
    if (auto 项 = 文件.find(名); 项 != 文件.end()) {
      EXPECT_EQ(拆答复(取("GET", 目标)), std::pair("HTTP/1.1 200 OK"s, 项->second));
    } else if (名 == "sub\tdir/" || 名 == "back/") {
      const auto [子状态, 子页] = 拆答复(取("GET", 目标));
      EXPECT_EQ(子状态, "HTTP/1.1 200 OK");
      // The two folders are told apart by the one entry each holds, which shows that the link
      // opened the right one.
      EXPECT_NE(子页.find(名 == "back/" ? ">slash</a>" : ">inner.txt</a>"), std::string::npos) << 子页;
    } else if (auto 拒 = 被拒.find(名); 拒 != 被拒.end()) {
      // 浏览器把坏字节读成 U+FFFD，请求的是另一个名字；原样送出链接时服务器按 UTF-8 规矩拒绝
      EXPECT_EQ(取("GET", 名 == "bad\xff" ? 链 : 目标), 错("400 Bad Request", 拒->second));
    } else {
      ADD_FAILURE() << "列出了不存在的条目";
    }
  }
  // 12 files, 3 refused names and the 2 folders make 17; a missing or doubled entry breaks the sum
  // even when the links that were listed all work.
  EXPECT_EQ(链接数, 文件.size() + 被拒.size() + 2);
}

对每个服务器(网页服务器);
