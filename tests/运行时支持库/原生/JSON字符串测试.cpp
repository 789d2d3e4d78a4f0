/*
 * Checks the decoder that takes a text and the index of an opening quote and returns the decoded
 * string with the number of bytes the literal took. Tables hold the ordinary cases and the
 * aborting ones, and a sweep moves two escapes through many positions. Aborting inputs run in a
 * child process, so each can end with its own message.
 */
#include "运行时支持库/原生/JSON字符串.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

}  // namespace

TEST(JSON字符串, 解码并给出字面量所占字节数) {
  // 占 counts both quotes and the escapes as written: in the first row, from index 1, quote, a,
  // backslash, n, b, quote make 6 bytes for 3 decoded ones.
  struct { std::string_view 文字; 整数 起; std::string_view 期望; 整数 占; } 用例[] = {
      {"x\"a\\nb\"y", 1, "a\nb", 6},
      {"\"\"", 0, "", 2},
      {"\"a\\\"b\" tail\"", 0, "a\"b", 6},  // 转义的引号不收尾
      {R"("\"\\\/\b\f\n\r\t")", 0, "\"\\/\b\f\n\r\t", 18},
      {R"("ab\\")", 0, "ab\\", 6},           // 转义的反斜杠之后的引号收尾
      {R"("\\\"x")", 0, "\\\"x", 7},
      {"[\"\\\\\\\\\",1]", 1, "\\\\", 6},     // 两对反斜杠之后收尾，后面的不读
      {"\"你好\x01\t\xFF\"", 0, "你好\x01\t\xFF", 11},  // 控制字节与多字节原样照抄
      {"\"a\0b\"z"sv, 0, "a\0b"sv, 5},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    const auto [解码, 占] = Tovra_字符串获取JSON字符串(串(例.文字), 例.起);
    EXPECT_EQ(解码.视图(), 例.期望);
    EXPECT_EQ(占, 例.占);
    EXPECT_FALSE(解码.是静态的());
    EXPECT_EQ(解码.数据()[解码.大小()], '\0');
  }
}

// 解码按八字节一块照抄：转义落在块里的每个位置、块的边界上和最后不满一块的尾巴里都要对。
TEST(JSON字符串, 转义在任何位置都解对) {
  // Counted from the byte after the opening quote, offsets 0 to 17 cover two whole blocks and the
  // start of a third.
  for (std::size_t 前 = 0; 前 <= 17; ++前) {
    for (std::size_t 后 = 0; 后 <= 9; ++后) {
      SCOPED_TRACE(std::to_string(前) + "+" + std::to_string(后));
      std::string 文字 = "\"";  // 逐段接上：GCC 12 在 -O3 下对“字面量 + 临时串”误报 -Wrestrict
      文字.append(前, 'a').append("\\t\\\\").append(后, 'b').append("\"!");
      const auto [解码, 占] = Tovra_字符串获取JSON字符串(串(文字), 0);
      EXPECT_EQ(解码.视图(), std::string(前, 'a') + "\t\\" + std::string(后, 'b'));
      // Everything but the trailing exclamation mark: with 前 and 后 both 0 the text has 7 bytes and
      // 6 are taken.
      EXPECT_EQ(占, static_cast<整数>(文字.size() - 1));
    }
  }
}

TEST(JSON字符串死亡, 四种中止各有其消息) {
  // The text with index 3 is three bytes long, so an index equal to the length is already out of
  // range.
  struct { std::string_view 文字; 整数 起; const char* 消息; } 用例[] = {
      {"\"a\"", -1, "^JSON 字符串开始序数越界\n$"},
      {"\"a\"", 3, "^JSON 字符串开始序数越界\n$"},
      {"\"a\"", 4, "^JSON 字符串开始序数越界\n$"},
      {"", 0, "^JSON 字符串开始序数越界\n$"},
      {"x\"a\"", 0, "^JSON字符串必须以引号开始\n$"},
      {"\"abc", 0, "^JSON字符串必须以引号结束\n$"},
      {"\"", 0, "^JSON字符串必须以引号结束\n$"},
      {"\"ab\\", 0, "^JSON字符串必须以引号结束\n$"},    // 最后一个字节是单独的反斜杠
      {"\"ab\\\"", 0, "^JSON字符串必须以引号结束\n$"},  // 唯一的后引号被转义
      {"\"\\x\"", 0, "^JSON字符串中的转义字符不合法\n$"},
      {"\"\\u0041\"", 0, "^JSON字符串中的转义字符不合法\n$"},
      {"\"ok\\'\"", 0, "^JSON字符串中的转义字符不合法\n$"},
      {"\"\\x", 0, "^JSON字符串必须以引号结束\n$"},  // 先找收尾的引号，再解码
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字) + " @" + std::to_string(例.起));
    // The pattern is anchored at both ends, so the message must be the whole of standard error.
    EXPECT_EXIT((void)Tovra_字符串获取JSON字符串(串(例.文字), 例.起), testing::ExitedWithCode(1), 例.消息);
  }
}
