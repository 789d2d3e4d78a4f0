/*
 * Checks UTF-8 decoding, character boundaries, character-aware comparison and joining over raw
 * byte strings that may be malformed. A byte that starts no valid sequence decodes to 不是字符 and is
 * stepped over alone, while boundary walking attaches continuation bytes to whatever precedes
 * them. The two views of a string can therefore differ on bad input.
 */
#include "运行时支持库/原生/字节文字.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

using namespace 字节文字;

// 每种首字节的第二字节上下界都在表里：过长形式、代理与超出 U+10FFFF 的恰在界外。
TEST(字节文字, 合法序列长度与码位) {
  // The rows sit on either side of each limit: E0 A0 80 is the lowest three-byte form, 0x800,
  // while E0 9F BF would spell 0x7FF in too many bytes.
  struct { std::string_view 串; std::size_t 长; char32_t 码; } 用例[] = {
      {"\0"sv, 1, 0},            {"A", 1, 'A'},
      {"\x7F", 1, 0x7F},         {"\x80", 0, 不是字符},        // 孤立的续字节
      {"\xC1\xBF", 0, 不是字符}, {"\xC2\x80", 2, 0x80},        // 0xC0、0xC1 只能写过长形式
      {"\xDF\xBF", 2, 0x7FF},    {"\xC2\x41", 0, 不是字符},
      {"\xE0\x9F\xBF", 0, 不是字符}, {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},   {"\xED\xA0\x80", 0, 不是字符},  // 代理
      {"\xEF\xBF\xBF", 3, 0xFFFF},   {"\xE4\xBD", 0, 不是字符},      // 被串尾截断
      {"\xE4\xBD\x41", 0, 不是字符}, {"\xF0\x8F\xBF\xBF", 0, 不是字符},
      {"\xF0\x90\x80\x80", 4, 0x10000}, {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xF4\x90\x80\x80", 0, 不是字符}, {"\xF5\x80\x80\x80", 0, 不是字符},
      {"\xFF", 0, 不是字符},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(std::string(例.串)));
    EXPECT_EQ(合法序列长度(例.串, 0), 例.长);
    const 码与长 读 = 读码位(例.串, 0);
    EXPECT_EQ(读.码, 例.码);
    EXPECT_EQ(读.长, 例.长 == 0 ? 1u : 例.长);  // 不成字符的地方只跨一个字节
  }
  // 从中间的位置读，过了串尾什么也不是。
  EXPECT_EQ(读码位("a你", 1).码, U'你');
  EXPECT_EQ(读码位("a你", 1).长, 3u);
  EXPECT_EQ(合法序列长度("a", 1), 0u);
  EXPECT_EQ(读码位("a", 1).码, 不是字符);
  EXPECT_EQ(读码位("a", 1).长, 0u);
}

// 开头的一串续字节自成一个字符；往前走与往后走切出同样的字符。
TEST(字节文字, 字符边界前后一致) {
  // Characters start at 0, 2, 3, 6, 7 and 8. The literal is broken before "b" so that it is not
  // taken as a hex digit of \xE4.
  const std::string_view 串 = "\x80\x80" "a你\xE4" "b\xF0\x9F\x98\x80";
  const std::vector<std::string_view> 期望 = {"\x80\x80", "a", "你", "\xE4", "b", "\xF0\x9F\x98\x80"};
  std::vector<std::string_view> 向后, 向前;
  for (std::size_t 位 = 0; 位 < 串.size(); 位 = 下一边界(串, 位)) {
    EXPECT_TRUE(是边界(串, 位));
    向后.push_back(串.substr(位, 下一边界(串, 位) - 位));
  }
  for (std::size_t 位 = 串.size(); 位 > 0;) {
    const std::size_t 前 = 前一边界(串, 位);
    // Walking backward finds the last character first, so inserting at the front restores text
    // order.
    向前.insert(向前.begin(), 串.substr(前, 位 - 前));
    位 = 前;
  }
  EXPECT_EQ(向后, 期望);
  EXPECT_EQ(向前, 期望);
  EXPECT_FALSE(是边界(串, 1));
  EXPECT_FALSE(是边界(串, 4));
  // Positions past the end count as boundaries, and stepping on from the end stays there.
  EXPECT_TRUE(是边界(串, 串.size() + 5));
  EXPECT_EQ(下一边界(串, 串.size()), 串.size());
}

// 后面跟着续字节的 "/" 与前缀是另一个更长的字符的一部分。
TEST(字节文字, 单字节字符与开头按字符比) {
  EXPECT_TRUE(字符是("a/b", 1, '/'));
  EXPECT_TRUE(字符是("a/", 1, '/'));
  EXPECT_FALSE(字符是("a/\x80", 1, '/'));
  EXPECT_FALSE(字符是("a/", 2, '/'));
  EXPECT_FALSE(字符是("a/", 0, '/'));
  EXPECT_TRUE(开头是("/x", "/"));
  EXPECT_TRUE(开头是("/", "/"));
  EXPECT_TRUE(开头是("abc", ""));
  EXPECT_FALSE(开头是("/\x80x", "/"));
  EXPECT_FALSE(开头是("\xE4\xBD\xA0", "\xE4\xBD"));
  EXPECT_FALSE(开头是("/", "/x"));
}

TEST(字节文字, 连成一个新值) {
  const 字符串 原 = 字符串::复制("甲乙");
  const 字符串 连 = 连成({原.视图(), "", "\0丙"sv});
  EXPECT_EQ(连.视图(), "甲乙\0丙"sv);
  EXPECT_FALSE(连.是静态的());
  const 字节串 字节 = 连成<字节串>({"\xFF", "\x00"sv});
  EXPECT_EQ(字节.视图(), "\xFF\x00"sv);
  EXPECT_EQ(连成({}).视图(), "");
  const 字符串 各段[] = {原, 字符串("-"), 原};
  EXPECT_EQ(连成(各段).视图(), "甲乙-甲乙");
  char 处[8] = "xxxxxxx";
  // Returns the position after the last byte written and adds no terminator: the x's after "abc"
  // survive.
  EXPECT_EQ(写各段(处, {"ab", "", "c"}), 处 + 3);
  EXPECT_EQ(std::string_view(处), "abcxxxx");
}

}  // namespace
