// GCC 12 把写在 ?: 的分支里、或 && / || 的运算数里的 co_await 编错（恢复时落到非法指令上，或几个分支都执行）。
// 这里查整棵源码树：产品、示例、测试、基准、模糊测试里都不许这样写；先把 co_await 的结果放进变量再判断。
// 查法只看词：去掉注释与字面量，对每个 co_await，从它所在的那一段（逗号、分号隔开，括号一层层往外）里
// 找同一层的 ?、&&、||，直到语句的边界（分号、花括号：lambda 的体是另一个函数，不往外找）。
// “auto&&”、后面紧跟 ) , > ... = 的 && 当作引用的声明，不算。
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct 词 {
  std::string 文;
  int 行;
};

// Bytes from 0x80 up count as word bytes, so a Chinese identifier in UTF-8 stays one word. The
// parameter is unsigned because a plain char may be negative there.
bool 是字(unsigned char 字) {
  return (字 >= 'a' && 字 <= 'z') || (字 >= 'A' && 字 <= 'Z') || (字 >= '0' && 字 <= '9') || 字 == '_' || 字 >= 0x80;
}

// 切成词：注释、字符串与字符字面量（含原始字符串）都去掉；标识符（UTF-8 的字节也算字）、数、&&、||、单个的符号。
std::vector<词> 切词(std::string_view 源) {
  std::vector<词> 词们;
  int 行 = 1;
  std::size_t 处 = 0;
  // Stops at the end of the source even if 到 lies beyond it, and counts newlines on the way, so
  // words after a long comment or raw string keep their line numbers.
  auto 跳过到 = [&](std::size_t 到) {
    for (; 处 < 到 && 处 < 源.size(); ++处)
      if (源[处] == '\n') ++行;
  };
  while (处 < 源.size()) {
    const char 字 = 源[处];
    if (字 == '\n') {
      ++行;
      ++处;
    } else if (源.substr(处, 2) == "//") {
      // Stops before the newline, which the first branch then counts.
      跳过到(源.find('\n', 处) == std::string_view::npos ? 源.size() : 源.find('\n', 处));
    } else if (源.substr(处, 2) == "/*") {
      const auto 止 = 源.find("*/", 处 + 2);
      跳过到(止 == std::string_view::npos ? 源.size() : 止 + 2);
    } else if (字 == 'R' && 源.substr(处, 2) == "R\"") {
      const auto 括 = 源.find('(', 处 + 2);
      // The closing mark repeats the delimiter: for R"ab(...)ab" it is )ab", so a quote inside the
      // raw string does not end it.
      const std::string 尾 = ")" + std::string(源.substr(处 + 2, 括 - 处 - 2)) + "\"";
      const auto 止 = 源.find(尾, 括);
      跳过到(止 == std::string_view::npos ? 源.size() : 止 + 尾.size());
    } else if (字 == '"' || (字 == '\'' && !(处 > 0 && 是字(static_cast<unsigned char>(源[处 - 1]))))) {
      std::size_t 到 = 处 + 1;  // 字符字面量；数里的 ' 是分隔符，不在这里
      while (到 < 源.size() && 源[到] != 字 && 源[到] != '\n') 到 += 源[到] == '\\' ? 2 : 1;
      // The loop above steps two bytes over a backslash, so an escaped quote does not end the
      // literal. A literal left open ends at its newline, and this call also counts that newline.
      跳过到(到 + 1);
    } else if (是字(static_cast<unsigned char>(字))) {
      // The digit separator is taken along, so 1'000 is one word and its quote opens no character
      // literal.
      std::size_t 到 = 处;
      while (到 < 源.size() && (是字(static_cast<unsigned char>(源[到])) || 源[到] == '\'')) ++到;
      词们.push_back({std::string(源.substr(处, 到 - 处)), 行});
      处 = 到;
    } else if (源.substr(处, 2) == "&&" || 源.substr(处, 2) == "||" || 源.substr(处, 3) == "...") {
      const std::size_t 长 = 源.substr(处, 3) == "..." ? 3 : 2;
      词们.push_back({std::string(源.substr(处, 长)), 行});
      处 += 长;
    } else if (字 == ' ' || 字 == '\t' || 字 == '\r') {
      ++处;
    } else {
      词们.push_back({std::string(1, 字), 行});
      ++处;
    }
  }
  return 词们;
}

// && 是引用的声明（auto&&、T&&) 之类），不是运算符。
bool 是引用声明(const std::vector<词>& 词们, std::size_t 位) {
  if (位 > 0 && 词们[位 - 1].文 == "auto") return true;
  // With nothing after it, && has no right operand and cannot be an operator.
  if (位 + 1 >= 词们.size()) return true;
  const std::string& 后 = 词们[位 + 1].文;
  return 后 == ")" || 后 == "," || 后 == ">" || 后 == "..." || 后 == "=";
}

// 每个词在哪一组括号里（那个开括号的位置，顶层为 −1），以及每个开括号配对的闭括号在哪（没配上为末尾）。
struct 括号 {
  std::vector<long> 组;
  std::vector<long> 配对;
};
括号 配括号(const std::vector<词>& 词们) {
  // The defaults describe a word outside all brackets and a bracket that is never closed.
  括号 括{std::vector<long>(词们.size(), -1), std::vector<long>(词们.size(), static_cast<long>(词们.size()))};
  std::vector<long> 栈;
  for (std::size_t 位 = 0; 位 < 词们.size(); ++位) {
    const std::string& 文 = 词们[位].文;
    if ((文 == ")" || 文 == "]" || 文 == "}") && !栈.empty()) {
      括.配对[static_cast<std::size_t>(栈.back())] = static_cast<long>(位);
      栈.pop_back();
    }
    // This stands after the pop and before the push, so both brackets of a pair belong to the
    // group outside them. For the words f ( a ) the groups are -1, -1, 1, -1, and 配对[1] is 3.
    括.组[位] = 栈.empty() ? -1 : 栈.back();  // 闭括号算在外面那一组
    if (文 == "(" || 文 == "[" || 文 == "{") 栈.push_back(static_cast<long>(位));
  }
  return 括;
}

// 源码里写错了的 co_await 的行号。
std::vector<int> 写错的行(std::string_view 源) {
  const std::vector<词> 词们 = 切词(源);
  const 括号 括 = 配括号(词们);
  auto 组 = [&](long 处) { return 括.组[static_cast<std::size_t>(处)]; };
  auto 文 = [&](long 处) -> const std::string& { return 词们[static_cast<std::size_t>(处)].文; };
  std::vector<int> 行们;
  for (long 位 = 0; 位 < static_cast<long>(词们.size()); ++位) {
    if (文(位) != "co_await" || (位 > 0 && 文(位 - 1) == "operator")) continue;  // operator co_await 的声明不是式子
    // Each round checks one bracket level and then moves outward. In "if (!(co_await
    // 连.全写(x)).成功了吗() || 停) break;" the first round sees only the inner parentheses and finds
    // nothing; the second sees the whole condition and finds ||.
    for (long 当前 = 位;;) {
      const long 这组 = 组(当前);
      // 语句这一层（花括号里或文件顶层）以分号与花括号分段；括号里以逗号与分号分段。
      const bool 语句层 = 这组 < 0 || 文(这组) == "{";
      auto 是边界 = [&](long 处) {
        // Only separators of this same group end the segment, so the comma inside f(a, b) does not
        // cut the expression around that call.
        return 组(处) == 这组 && (文(处) == ";" || (语句层 ? 文(处) == "{" || 文(处) == "}" : 文(处) == ","));
      };
      const long 下限 = 这组 + 1;
      // The last word before the closing bracket. An unclosed bracket has the word count as its
      // partner, so the limit becomes the last word of the source.
      const long 上限 = 这组 < 0 ? static_cast<long>(词们.size()) - 1 : 括.配对[static_cast<std::size_t>(这组)] - 1;
      long 起 = 当前, 止 = 当前;
      while (起 - 1 >= 下限 && !是边界(起 - 1)) --起;
      while (止 + 1 <= 上限 && !是边界(止 + 1)) ++止;
      bool 错 = false;
      for (long 处 = 起; 处 <= 止; ++处) {
        if (组(处) != 这组) continue;  // 更里层的括号里的不是这个 co_await 所在式子的运算数
        if (文(处) == "?" || 文(处) == "||" || (文(处) == "&&" && !是引用声明(词们, static_cast<std::size_t>(处))))
          错 = true;
      }
      if (错) {
        // Reports the line of the co_await, not of the operator; the break then keeps one co_await
        // from being listed again at an outer level.
        行们.push_back(词们[static_cast<std::size_t>(位)].行);
        break;
      }
      if (语句层) break;  // 到了语句的边界：lambda 的体不往外找
      当前 = 这组;         // 往外一层：那个开括号所在的段
    }
  }
  return 行们;
}

// The snippets that must be caught come first, followed by near misses such as operators in
// another argument, another statement, a literal or a comment.
TEST(协程写法, 认得出写在问号冒号与且或里的co_await) {
  struct {
    std::string_view 源;
    bool 错;
  } 用例[] = {
      {"x = a ? co_await b : c;", true},
      {"co_return 好 ? co_await x : y;", true},
      {"if (co_await a && b) {}", true},
      {"while (n < 3 && (co_await r).成功了吗()) {}", true},
      {"return f(co_await a) || b;", true},
      {"auto v = (co_await a).ok() ? 1 : 2;", true},
      {"if (!(co_await 连.全写(x)).成功了吗() || 停) break;", true},
      {"g(a, b ? co_await c : d);", true},
      {"auto 结果 = co_await a; if (结果 && b) {}", false},
      {"f(a && b, co_await c);", false},
      {"auto&& 结果 = co_await a;", false},
      {"[&](T&& x) -> 协程<void> { co_await x; }", false},
      {"if (a && b) { co_await c; }", false},
      {"x = \"a ? b && c\" + co_await d; // ? && ||", false},
      {"/* co_await a && b */ y = 1;", false},
      {"for (auto 读 = co_await a; i < n && 好; ++i) {}", false},
      {"const bool 好 = (co_await f(a && b)).成功了吗();", false},
      {"x = 1'000 ? 2 : 3; co_await y;", false},
      {"s = R\"(co_await a && b)\"; t = 'a';", false},
      {"if (a ? b : c) g([] () -> 协程<void> { co_await d; }());", false},
      {"auto operator co_await() && noexcept { return x; }", false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.源);
    EXPECT_EQ(!写错的行(例.源).empty(), 例.错);
  }
  EXPECT_EQ(写错的行("a;\n\nif (b ||\n    co_await c) {}\nd;"), std::vector<int>{4});
}

TEST(协程写法, 源码树里没有写在问号冒号与且或里的co_await) {
  const fs::path 根(TOVRA_SOURCE_DIR);
  std::vector<std::string> 错处;
  int 查过 = 0;
  for (auto 项 = fs::recursive_directory_iterator(根); 项 != fs::recursive_directory_iterator(); ++项) {
    const std::string 名 = 项->path().filename().string();
    // Prunes build output and dot directories at any depth. This needs the iterator itself, which
    // is why the loop is not a range-for.
    if (项->is_directory() && (名.starts_with("build") || 名.starts_with("."))) {
      项.disable_recursion_pending();
      continue;
    }
    const std::string 后缀 = 项->path().extension().string();
    if (!项->is_regular_file() || (后缀 != ".cpp" && 后缀 != ".hpp" && 后缀 != ".h" && 后缀 != ".c")) continue;
    std::ifstream 流(项->path(), std::ios::binary);
    std::ostringstream 全;
    全 << 流.rdbuf();
    ++查过;
    // The sample snippets in this test are scanned too, and stay unreported because 切词 drops
    // string literals.
    for (const int 行 : 写错的行(全.str()))
      错处.push_back(fs::relative(项->path(), 根).string() + ":" + std::to_string(行));
  }
  // A wrong root directory would yield no findings and look like success, so a minimum number of
  // files is required.
  EXPECT_GT(查过, 100);
  std::string 列出;
  for (const std::string& 处 : 错处) 列出 += "\n  " + 处;
  EXPECT_TRUE(错处.empty()) << "co_await 写在了 ?: 或 && / || 里（GCC 12 会编错，先放进变量）：" << 列出;
}

}  // namespace
