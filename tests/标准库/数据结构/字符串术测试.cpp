/*
 * Checks string functions that mostly count in characters, where a character is a first byte
 * together with the continuation bytes after it. Tables fix the edge cases, such as half
 * characters, empty input and starts out of range. The nested namespace holds a slow reference
 * that splits text into a list of characters and works on that list. The random test compares the
 * library with it on valid and broken byte sequences, and the last test repeats part of this on
 * long strings around block boundaries.
 */
#include "标准库/数据结构/字符串术.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "标准库/数据结构/特殊字符.hpp"
#include "tests/工具/事故消息.hpp"

using namespace std::string_view_literals;
using namespace 标准库::数据结构::字符串术;

namespace {

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

using 测试工具::事故消息;

// 参照实现：先拆成字符列，再照字符列上的定义逐字符地做。快的实现必须与它处处相同。
namespace 参照 {

using 字符列 = std::vector<std::string>;

// Splits without checking that the bytes are valid UTF-8. "\x80\x81a" gives "\x80\x81" and "a",
// while "a\x80" is one character. Joining the result restores the input exactly.
字符列 拆(std::string_view 字节) {
  字符列 各字符;
  for (std::size_t 位 = 0; 位 < 字节.size(); ++位) {
    const bool 续 = (static_cast<unsigned char>(字节[位]) & 0xC0) == 0x80;
    // The test for position 0 also ensures that back() below has an element to append to, even
    // when the text starts with a continuation byte.
    if (位 == 0 || !续) 各字符.emplace_back();  // 开头的续字节自成一个字符
    各字符.back() += 字节[位];
  }
  return 各字符;
}

std::string 拼(const 字符列& 各字符, std::size_t 起, std::size_t 止) {
  std::string 全;
  for (std::size_t 第 = 起; 第 < 止; ++第) 全 += 各字符[第];
  return 全;
}

// 字符列 甲 从第 起 个起以 乙 的各字符开头。
bool 此处开头(const 字符列& 甲, std::size_t 起, const 字符列& 乙) {
  // An empty 乙 matches at any position. A pattern that sticks out past the end of 甲 fails on the
  // bound before the element is read.
  for (std::size_t 第 = 0; 第 < 乙.size(); ++第)
    if (起 + 第 >= 甲.size() || 甲[起 + 第] != 乙[第]) return false;
  return true;
}

可选值<std::string> 子串(整数 起, 整数 止, std::string_view 字节) {
  const 字符列 各 = 拆(字节);
  const 整数 个数 = static_cast<整数>(各.size());
  if (起 < 0 || 起 > 个数) return 可无;
  整数 取 = 止 - 起;
  // An end before the start, or past the text, means "to the end". For 2, 1 and "abcd" the
  // difference is -1, so the 2 characters "cd" are taken.
  if (取 < 0 || 取 > 个数 - 起) 取 = 个数 - 起;
  return 拼(各, 起, 起 + 取);
}

可选值<整数> 搜索(bool 从左, std::string_view 目标, std::string_view 内容) {
  const 字符列 里 = 拆(内容), 找 = 拆(目标);
  const 整数 个数 = static_cast<整数>(里.size());
  // Only positions inside the text are tried, so empty text never matches, not even an empty
  // target. In "éa" an empty target is found at 0 from the left and at 1 from the right.
  for (整数 步 = 0; 步 < 个数; ++步) {
    const 整数 第 = 从左 ? 步 : 个数 - 1 - 步;
    if (此处开头(里, 第, 找)) return 第;
  }
  return 可无;
}

bool 开头(std::string_view 前缀, std::string_view 字节) { return 此处开头(拆(字节), 0, 拆(前缀)); }

bool 结尾(std::string_view 后缀, std::string_view 字节) {
  const 字符列 各 = 拆(字节), 缀 = 拆(后缀);
  // The length is compared first, because the subtraction is unsigned and would wrap for a suffix
  // longer than the text.
  return 缀.size() <= 各.size() && 此处开头(各, 各.size() - 缀.size(), 缀);
}

可选值<std::string> 去开头(std::string_view 前缀, std::string_view 字节) {
  const 字符列 各 = 拆(字节);
  // Only the number of characters in the prefix matters, not whether it matches: "/" removed from
  // "éab" leaves "ab". Nothing is returned when the text is shorter than the prefix.
  const std::size_t 个数 = 拆(前缀).size();
  if (各.size() < 个数) return 可无;
  return 拼(各, 个数, 各.size());
}

可选值<std::string> 去结尾(std::string_view 后缀, std::string_view 字节) {
  const 字符列 各 = 拆(字节);
  const std::size_t 个数 = 拆(后缀).size();
  if (各.size() < 个数) return 可无;
  return 拼(各, 0, 各.size() - 个数);
}

std::string 替换(std::string_view 字节, std::string_view 查找, std::string_view 换成) {
  const 字符列 各 = 拆(字节), 找 = 拆(查找);
  std::string 全;
  for (std::size_t 第 = 0; 第 < 各.size();) {
    if (此处开头(各, 第, 找)) {
      全 += 换成;
      // Skips the whole match, so matches do not overlap: "aaa" with "aa" replaced by "b" gives
      // "ba". 查找 must not be empty, or this step would not advance and the loop would never end.
      第 += 找.size();
    } else {
      全 += 各[第++];
    }
  }
  return 全;
}

bool 模糊子序列(std::string_view 查询, std::string_view 目标) {
  const 字符列 问 = 拆(查询), 里 = 拆(目标);
  std::size_t 里位 = 0;
  for (const std::string& 要 : 问) {
    while (里位 < 里.size() && 里[里位] != 要) ++里位;
    if (里位 == 里.size()) return false;
    // Moves past the character just used, so one character cannot serve twice and "aa" is not
    // found in "a". Taking the earliest match each time is enough, as it leaves the most text for
    // the rest.
    ++里位;
  }
  return true;
}

// 在 分隔 的各字符从某处起依次出现的地方切开，切开的字符不进任何一段。
std::vector<std::string> 按分隔切(std::string_view 分隔, std::string_view 字节) {
  const 字符列 各 = 拆(字节), 隔 = 拆(分隔);
  // Starts with one empty segment, so text without a separator gives a single segment, and empty
  // text gives one empty segment. As in the replacement above, 分隔 must not be empty.
  std::vector<std::string> 各段(1);
  for (std::size_t 第 = 0; 第 < 各.size();) {
    if (此处开头(各, 第, 隔)) {
      各段.emplace_back();
      第 += 隔.size();
    } else {
      各段.back() += 各[第++];
    }
  }
  return 各段;
}

// The size must be 1, because a space followed by a continuation byte is a different character and
// has to stay.
bool 空白字符(const std::string& 字) { return 字.size() == 1 && std::string_view(" \t\n\v\f\r").find(字[0]) != std::string_view::npos; }

std::string 去空白(std::string_view 字节, bool 开头, bool 结尾) {
  const 字符列 各 = 拆(字节);
  std::size_t 起 = 0, 止 = 各.size();
  while (开头 && 起 < 止 && 空白字符(各[起])) ++起;
  while (结尾 && 止 > 起 && 空白字符(各[止 - 1])) --止;
  // Both loops above keep 起 no greater than 止, so text made only of whitespace ends with an empty
  // range and gives "".
  return 拼(各, 起, 止);
}

// Looks at the first byte of each character only, so "a\x80" does not count as non-ASCII, while a
// leading "\x80" does.
bool 含非阿斯基(std::string_view 字节) {
  for (const std::string& 字 : 拆(字节))
    if (static_cast<unsigned char>(字[0]) > 127) return true;
  return false;
}

}  // namespace 参照

// Writes each byte as \x and two hex digits, so that broken sequences stay readable in failure
// messages: "é" becomes \xC3\xA9.
std::string 可见(std::string_view 字节) {
  static const char 十六[] = "0123456789ABCDEF";
  std::string 写法;
  for (const char 字 : 字节) {
    const auto 值 = static_cast<unsigned char>(字);
    写法 += "\\x";
    写法 += 十六[值 >> 4];
    写法 += 十六[值 & 15];
  }
  return 写法;
}

}  // namespace

// 别名只是同一个定义的另一个名字：行为由本名的测试管着。
TEST(字符串术, 别名指向同一个定义) {
  EXPECT_EQ(&串相等, &字符串相等吗);
  EXPECT_EQ(&字符串相等, &字符串相等吗);
  EXPECT_EQ(&获取字符, &串转通字符);
  EXPECT_EQ(&合并, &通字符转串);
  EXPECT_EQ(&串组合并, &通字符转串);
}

TEST(字符串术, 获取子字符串按字符计) {
  struct { 整数 起, 止; std::string_view 串, 期望; } 用例[] = {
      {0, 0, "abc", ""},      {0, 3, "abc", "abc"},    {3, 3, "abc", ""},
      {2, 1, "abcd", "cd"},   {1, 2, "éüx", "ü"},      {0, 99, "éü", "éü"},
      {1, -5, "中文字", "文字"}, {0, 1, "\x80\x81" "a", "\x80\x81"},
      {1, 2, "a\x80\x81" "b", "b"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::Message() << 例.起 << "," << 例.止 << " " << 可见(例.串));
    const 字符串 结果 = 获取子字符串(例.起, 例.止, 串(例.串));
    EXPECT_EQ(结果.视图(), 例.期望);
    // Holds for each row, including those whose result is empty or the whole text.
    EXPECT_FALSE(结果.是静态的());
  }
  // "abc" accepts starts 0 to 3, where 3 gives an empty string, so -1 and 4 are the nearest starts
  // that must fail.
  for (const 整数 起 : {整数{-1}, 整数{4}}) {
    SCOPED_TRACE(起);
    EXPECT_EQ(事故消息([&] { 获取子字符串(起, 起, "abc"); }), "索引异常");
  }
}

TEST(字符串术, 搜索按字符序数给出) {
  struct { std::string_view 目标, 内容; 可选值<整数> 从左, 从右; } 用例[] = {
      {"/", "abc", 可无, 可无},
      {"/", "/a/b", 0, 2},
      {"ab", "xa", 可无, 可无},          // 目标伸出内容之外
      {"", "éa", 0, 1},
      {"", "", 可无, 可无},
      {"/", "", 可无, 可无},
      {"b", "中a中b中b", 3, 5},          // 序数按字符，不按字节
      {"\xC3", "\xC3\xA9\xC3", 1, 1},    // 半个字符不算
      {"\xA9", "\xC3\xA9", 可无, 可无},  // 续字节只在开头自成一个字符
      {"\x80", "\x80" "a\x80", 0, 0},
      {"aa", "aaa", 0, 1},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(可见(例.目标) + " in " + 可见(例.内容));
    EXPECT_EQ(串从左搜索单个(串(例.目标), 串(例.内容)), 例.从左);
    EXPECT_EQ(串从右搜索单个(串(例.目标), 串(例.内容)), 例.从右);
    // The general form takes the direction as its first argument: 阳 searches from the left and 阴
    // from the right, so it must agree with the two calls above.
    EXPECT_EQ(搜索单个(阳, 串(例.目标), 串(例.内容)), 例.从左);
    EXPECT_EQ(搜索单个(阴, 串(例.目标), 串(例.内容)), 例.从右);
  }
}

TEST(字符串术, 开头结尾按整个字符比) {
  struct { std::string_view 缀, 串; bool 开头, 结尾; } 用例[] = {
      {"/", "/", true, true},
      {"/", "", false, false},
      {"", "", true, true},
      {"", "abc", true, true},
      {"ab", "abc", true, false},
      {"bc", "abc", false, true},
      {"abcd", "abc", false, false},
      {"\xC3", "\xC3\xA9", false, false},     // 半个字符既不是开头也不是结尾
      {"\xA9", "\xC3\xA9", false, false},
      {"\x80", "\x80" "a", true, false},      // 开头的续字节自成一个字符
      {"\x80" "a", "a\x80" "a", false, false},
      {"é", "éa", true, false},
      {"中", "a中", false, true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(可见(例.缀) + " / " + 可见(例.串));
    EXPECT_EQ(串开头是它吗(串(例.缀), 串(例.串)), 爻(例.开头));
    EXPECT_EQ(串结尾是它吗(串(例.缀), 串(例.串)), 爻(例.结尾));
  }
}

TEST(字符串术, 去除开头结尾只数字符个数) {
  EXPECT_EQ(去除串开头("/", "éab").视图(), "ab");
  EXPECT_EQ(去除串开头("中文", "abc").视图(), "c");
  EXPECT_EQ(去除串结尾("/", "abé").视图(), "ab");
  EXPECT_EQ(去除串结尾("", "ab").视图(), "ab");
  EXPECT_EQ(去除串结尾("ab", "ab").视图(), "");
  EXPECT_EQ(去除串开头("\x80", "\x80\x81" "a").视图(), "a");
  // "\x80\x81" is a single character, so removing one character leaves nothing although the text
  // has two bytes.
  EXPECT_EQ(去除串结尾("x", "\x80\x81").视图(), "");
  EXPECT_EQ(事故消息([] { 去除串开头("/", ""); }), "索引异常");
  // The suffix has 3 characters and the text only 2. Counted in bytes, the 6 bytes of text would
  // have been enough.
  EXPECT_EQ(事故消息([] { 去除串结尾("abc", "中文"); }), "索引异常");
}

TEST(字符串术, 查找替换从左不重叠也不重扫) {
  struct { std::string_view 串, 查找, 替换, 期望; } 用例[] = {
      {"a&b", "&", "&amp;", "a&amp;b"},
      {"aa", "a", "aa", "aaaa"},
      {"aaa", "aa", "b", "ba"},
      {"", "a", "b", ""},
      {"abab", "ab", "", ""},
      {"é\xC3", "\xC3", "x", "éx"},  // 只换整字符
      {"中文中", "中", "/", "/文/"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(可见(例.串) + " " + 可见(例.查找) + " " + 可见(例.替换));
    const 字符串 结果 = 串查找替换(串(例.串), 串(例.查找), 串(例.替换));
    EXPECT_EQ(结果.视图(), 例.期望);
    EXPECT_FALSE(结果.是静态的());
  }
}

TEST(字符串术, 空的查找原样交回) {
  const 字符串 原 = 串("abc");
  const 字符串 结果 = 串查找替换(原, "", "x");
  EXPECT_EQ(结果.视图(), "abc");
  // Stronger than equal content: the result must share the representation of the input instead of
  // being a copy.
  EXPECT_TRUE(结果.同一表示(原));
}

TEST(字符串术, 按分隔符拆分是间合的反面) {
  struct { std::string_view 分隔符, 串; std::vector<std::string> 各段; } 用例[] = {
      {",", "a,,b", {"a", "", "b"}}, {",", "", {""}}, {",", ",", {"", ""}}, {",", "abc", {"abc"}},
      {"、", "甲、乙、丙", {"甲", "乙", "丙"}}, {"ab", "xabyabz", {"x", "y", "z"}}, {"aa", "aaa", {"", "a"}},
      {"\xA9", "é", {"é"}},  // 半个字符配不上：只在字符边界上切
      {"\xC3", "é\xC3", {"é", ""}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.分隔符) + " in " + std::string(例.串));
    const 列<字符串> 各段 = 按分隔符拆分(串(例.分隔符), 串(例.串));
    std::vector<std::string> 得;
    for (const 字符串& 段 : 各段) 得.emplace_back(段.视图());
    EXPECT_EQ(得, 例.各段);
    // Joining the segments with the same separator must restore the text. This also catches lost
    // empty segments, as "a,,b" would come back as "a,b".
    EXPECT_EQ(间合(串(例.分隔符), 各段).视图(), 例.串);
  }
  EXPECT_EQ(事故消息([] { (void)按分隔符拆分("", "abc"); }), "分隔符不可为空");
}

TEST(字符串术, 去除空白与阿斯基大小写) {
  struct { std::string_view 串, 开头, 结尾, 两端; } 去[] = {
      {" \t\n\v\f\r a b \r\n", "a b \r\n", " \t\n\v\f\r a b", "a b"},
      {"", "", "", ""}, {"   ", "", "", ""}, {"中文", "中文", "中文", "中文"},
      {"　全角　", "　全角　", "　全角　", "　全角　"},  // 全角空格不是阿斯基空白
      {" \x80x ", " \x80x ", " \x80x", " \x80x"},  // 空格后跟续字节是另一个字符
  };
  for (const auto& 例 : 去) {
    SCOPED_TRACE(可见(例.串));
    EXPECT_EQ(去除串开头空白(串(例.串)).视图(), 例.开头);
    EXPECT_EQ(去除串结尾空白(串(例.串)).视图(), 例.结尾);
    EXPECT_EQ(去除串两端空白(串(例.串)).视图(), 例.两端);
  }
  const 字符串 混 = 串("Hello, 世界 ÀZaz09");
  // Only ASCII letters change case, so À stays as it is in both directions.
  EXPECT_EQ(串转小写(混).视图(), "hello, 世界 Àzaz09");
  EXPECT_EQ(串转大写(混).视图(), "HELLO, 世界 ÀZAZ09");
  const 字符串 没得换 = 串("abc 中");
  EXPECT_TRUE(串转小写(没得换).同一表示(没得换));  // 没有要换的：不复制
  EXPECT_TRUE(去除串两端空白(没得换).同一表示(没得换));
}

TEST(字符串术, 字符转整数先查字节序数) {
  const 字符串 三 = "abc";
  EXPECT_EQ(字符转整数(三, 1), 'b');
  EXPECT_EQ(字符转整数(串("\xFF"), 0), 255);
  // The position equal to the length is allowed and reads the terminating zero. Position 4 raises
  // an error that can be caught here.
  EXPECT_EQ(字符转整数(三, 3), 0);
  EXPECT_EQ(事故消息([&] { 字符转整数(三, 4); }), "序数超出范围");
  // A negative position ends the process with status 1 instead, so it needs a death test, which
  // runs in a child process.
  EXPECT_EXIT(字符转整数(三, -1), testing::ExitedWithCode(1), "^字符串取字节：序数越界\n$");
}

TEST(字符串术, 常量) {
  EXPECT_EQ(回车换行.视图(), "\r\n");
  EXPECT_EQ(新行.视图(), "\n");
  // This constant is four spaces and not the "\t" character, which 表示串 shows by the same name
  // further down.
  EXPECT_EQ(制表.视图(), "    ");
  EXPECT_EQ(回车.视图(), "\r");
  EXPECT_TRUE(回车.是静态的());  // 编译期常量，与别的几个一样
  // Comparing addresses shows that both names refer to one object, not to two equal ones.
  EXPECT_EQ(&标准库::数据结构::特殊字符::回车, &回车);
  EXPECT_EQ(标准库::数据结构::特殊字符::回车换行.视图(), "\r\n");
}

TEST(字符串术, 通字符往返与拼接) {
  const 列<字符串> 各字符 = 串转通字符(串("\x80" "a中\xC3"));
  std::vector<std::string> 看;
  for (const 字符串& 字 : 各字符) 看.emplace_back(字.视图());
  EXPECT_EQ(看, (std::vector<std::string>{"\x80", "a", "中", "\xC3"}));
  EXPECT_EQ(获取字符(串("ab")), 串转通字符(串("ab")));
  EXPECT_TRUE(串转通字符(串("")).为空());
  EXPECT_EQ(通字符转串(各字符).视图(), "\x80" "a中\xC3");
  EXPECT_EQ(合并(列<字符串>::从向量({"ab", "", "cd"})).视图(), "abcd");
  EXPECT_EQ(串组合并(列<字符串>()).视图(), "");

  EXPECT_EQ(间合(", ", 列<字符串>::从向量({"a", "b", "c"})).视图(), "a, b, c");
  EXPECT_EQ(间合(", ", 列<字符串>::从向量({"a"})).视图(), "a");
  EXPECT_EQ(间合(", ", 列<字符串>()).视图(), "");
  EXPECT_EQ(字符串拼接("ab", "中").视图(), "ab中");
}

TEST(字符串术, 相等比字节) {
  EXPECT_EQ(字符串相等吗("ab", 串("ab")), 阳);
  EXPECT_EQ(串相等("ab", 串("ab")), 阳);
  EXPECT_EQ(字符串相等(串("ab\0"sv), "ab"), 阴);
  const auto 列之 = [](std::vector<字符串> 元素) { return 列<字符串>::从向量(std::move(元素)); };
  EXPECT_EQ(串组相等(列之({"a", "b"}), 列之({"a", "b"})), 阳);
  EXPECT_EQ(串组相等(列之({"a", "b"}), 列之({"a", "c"})), 阴);
  EXPECT_EQ(串组相等(列之({"a"}), 列之({"a", "b"})), 阴);
  EXPECT_EQ(串组相等(列之({"a", "b"}), 列之({"a"})), 阴);
  EXPECT_EQ(串组相等(列之({}), 列之({})), 阳);
  // The byte is found inside "é" here, whereas the search by character above reports no match for
  // the same pair.
  EXPECT_EQ(是子字符串吗("\xA9", "\xC3\xA9"), 阳);  // 这一个按字节
  EXPECT_EQ(字节长度("中"), 3);
  EXPECT_EQ(串长度("中a\x80"), 2);
}

TEST(字符串术, 模糊子序列与非阿斯基) {
  struct { std::string_view 查询, 目标; bool 期望; } 子序列[] = {
      {"", "", true}, {"ac", "abc", true}, {"ca", "abc", false},
      {"中文", "中间的文字", true}, {"\xC3", "\xC3\xA9", false}, {"aa", "a", false},
  };
  for (const auto& 例 : 子序列) {
    SCOPED_TRACE(可见(例.查询) + " in " + 可见(例.目标));
    EXPECT_EQ(串是模糊子序列吗(串(例.查询), 串(例.目标)), 爻(例.期望));
  }
  EXPECT_EQ(串含非阿斯基字符吗("abc"), 阴);
  EXPECT_EQ(串含非阿斯基字符吗("ab中"), 阳);
  EXPECT_EQ(串含非阿斯基字符吗(串("\x80")), 阳);   // 开头的续字节是一个字符的首字节
  EXPECT_EQ(串含非阿斯基字符吗(串("")), 阴);
}

TEST(字符串术, 表示) {
  EXPECT_EQ(表示串("a\nb\tc").视图(), "『a「：换行：」b「：制表：」c』");
  // "「" is escaped only when "：" follows it, since that pair opens an escape, and both characters
  // are wrapped together. The "「" before x stays plain, so the written form remains unambiguous.
  EXPECT_EQ(表示串("』「：「x").视图(), "『「：』：」「：「：：」「x』");
  EXPECT_EQ(表示串("「「：").视图(), "『「「：「：：」』");
  EXPECT_EQ(表示串(串("\n\x80")).视图(), "『\n\x80』");  // 带续字节的已不是换行字符
  EXPECT_EQ(串列表示(列<字符串>::从向量({"a", "b"})).视图(), "【a，b】");
  EXPECT_EQ(串列表示(列<字符串>()).视图(), "【】");
  const auto 写整数 = [](整数 数) { return 字符串::复制(std::to_string(数)); };
  EXPECT_EQ(多态列表示(写整数, 列<整数>::从向量({1, 22})).视图(), "【1，22】");
  EXPECT_EQ(可选值表示(写整数, 可选值<整数>(7)).视图(), "可有（7）");
  EXPECT_EQ(可选值表示(写整数, 可选值<整数>()).视图(), "可无");
}

// 快的实现与参照实现在随机字节串上逐一比对：片段里有完整的、截断的多字节字符和孤立的续字节。
TEST(字符串术, 与字符列上的定义处处相同) {
  // Pieces are put together at random, so a cut-off lead byte may meet a loose continuation byte
  // and form a new character with it. The reference and the library must agree on those cases too.
  static const std::string_view 片段[] = {
      "a", "b", "/", "&", "é", "ü", "中", "\xF0\x9F\x98\x80",
      "\xC3", "\xA9", "\x80", "\xBF", "\xE4\xB8", "\xFF", " ", "\t", "\r\n",
  };
  std::mt19937 随机(20240611);
  // The upper bound is included, which is why picking a piece below uses the array size minus 1.
  const auto 取 = [&](std::uint32_t 上限) {
    return std::uniform_int_distribution<std::uint32_t>(0, 上限)(随机);
  };
  const auto 造 = [&](std::uint32_t 最多) {
    std::string 字节;
    for (std::uint32_t 次 = 取(最多); 次 > 0; --次) 字节 += 片段[取(std::size(片段) - 1)];
    return 字节;
  };
  for (int 轮 = 0; 轮 < 4000; ++轮) {
    const std::string 内容 = 造(轮 % 200 == 0 ? 1500 : 取(3) == 0 ? 120 : 10);  // 偶尔长些，走到整块计数
    std::string 目标 = 造(3);
    // A target made of independent pieces would seldom occur in the text, so about half the rounds
    // take up to 4 bytes from the text itself.
    if (取(1) == 0 && !内容.empty()) {  // 截内容的一段字节，常切在字符中间
      const std::size_t 起 = 取(内容.size() - 1);
      目标 = 内容.substr(起, 取(4));
    }
    const std::string 替换 = 造(2);
    SCOPED_TRACE(可见(目标) + " in " + 可见(内容));
    const 字符串 里 = 串(内容), 找 = 串(目标);

    std::vector<std::string> 拆开;
    for (const 字符串& 字 : 串转通字符(里)) 拆开.emplace_back(字.视图());
    // ASSERT ends the test here, because a wrong split would make the later comparisons of this
    // round meaningless.
    ASSERT_EQ(拆开, 参照::拆(内容));
    const 整数 个数 = static_cast<整数>(拆开.size());
    EXPECT_EQ(串长度(里), 个数);

    EXPECT_EQ(串从左搜索单个(找, 里), 参照::搜索(true, 目标, 内容));
    EXPECT_EQ(串从右搜索单个(找, 里), 参照::搜索(false, 目标, 内容));
    EXPECT_EQ(串开头是它吗(找, 里), 爻(参照::开头(目标, 内容)));
    EXPECT_EQ(串结尾是它吗(找, 里), 爻(参照::结尾(目标, 内容)));
    // An empty target is left out because the two reference loops would not advance on it. The
    // tests above cover how the library treats it.
    if (!目标.empty()) {
      EXPECT_EQ(串查找替换(里, 找, 串(替换)).视图(), 参照::替换(内容, 目标, 替换));
      std::vector<std::string> 各段;
      for (const 字符串& 段 : 按分隔符拆分(找, 里)) 各段.emplace_back(段.视图());
      EXPECT_EQ(各段, 参照::按分隔切(目标, 内容));
    }
    EXPECT_EQ(去除串开头空白(里).视图(), 参照::去空白(内容, true, false));
    EXPECT_EQ(去除串结尾空白(里).视图(), 参照::去空白(内容, false, true));
    EXPECT_EQ(去除串两端空白(里).视图(), 参照::去空白(内容, true, true));
    EXPECT_EQ(串是模糊子序列吗(找, 里), 爻(参照::模糊子序列(目标, 内容)));
    EXPECT_EQ(串含非阿斯基字符吗(里), 爻(参照::含非阿斯基(内容)));

    // 参照给可无处，快的实现必须发生“索引异常”。
    const auto 比对 = [&](auto 做, const 可选值<std::string>& 期望) {
      可选值<std::string> 得;
      // 得 is filled only if the call returns normally, and 消息 holds the error text otherwise, so
      // one run serves both branches below.
      const 可选值<std::string> 消息 = 事故消息([&] { 得 = std::string(做().视图()); });
      if (期望) {
        EXPECT_EQ(消息, 可无);
        EXPECT_EQ(得, 期望);
      } else {
        EXPECT_EQ(消息, "索引异常");
      }
    };
    // Both numbers range from -1 to one past the character count, so starts that are out of range
    // on either side occur, as do ends before the start.
    const 整数 起 = static_cast<整数>(取(个数 + 2)) - 1, 止 = static_cast<整数>(取(个数 + 2)) - 1;
    SCOPED_TRACE(testing::Message() << 起 << "," << 止);
    比对([&] { return 获取子字符串(起, 止, 里); }, 参照::子串(起, 止, 内容));
    比对([&] { return 去除串开头(找, 里); }, 参照::去开头(目标, 内容));
    比对([&] { return 去除串结尾(找, 里); }, 参照::去结尾(目标, 内容));
  }
}

// 长串按整块数字符：终点恰好落在一块的最后一个首字节上、或刚过块界时也要数对。
TEST(字符串术, 长串在整块边界上也数得对) {
  // The samples take 1, 2, 3 and 8 bytes per character, so the same count of characters ends at
  // quite different byte offsets.
  for (const std::string_view 字 : {"a"sv, "é"sv, "中"sv, "a\x80\x80\x80\x80\x80\x80\x80"sv}) {
    for (const std::size_t 个数 : {255u, 256u, 257u, 2039u, 2040u, 2041u, 4100u}) {
      std::string 内容;
      for (std::size_t 第 = 0; 第 < 个数; ++第) 内容 += 字;
      // The "z" is a character of its own, so it stands at index 个数 and the total is 个数 + 1.
      内容 += "z";
      SCOPED_TRACE(testing::Message() << 可见(字) << " x " << 个数);
      const 字符串 里 = 串(内容);
      EXPECT_EQ(串长度(里), static_cast<整数>(个数 + 1));
      for (const 整数 起 : {整数{31}, 整数{32}, 整数{255}, 整数{256}, 整数{257}, 整数{2040},
                           static_cast<整数>(个数) - 1, static_cast<整数>(个数)}) {
        // The starts are shared by all lengths, so those past the last character are skipped: with
        // 255 characters, 256, 257 and 2040 drop out.
        if (起 > static_cast<整数>(个数)) continue;
        SCOPED_TRACE(起);
        // A start at 个数 asks for two characters but only "z" is left, so the end is clipped. One
        // position earlier gives the last sample and "z".
        EXPECT_EQ(std::string(获取子字符串(起, 起 + 2, 里).视图()), 参照::子串(起, 起 + 2, 内容));
      }
      EXPECT_EQ(串从左搜索单个("z", 里), static_cast<整数>(个数));
      // Removing one character from the end must drop exactly the one byte of "z", whatever the
      // width of the characters before it.
      EXPECT_EQ(去除串结尾("z", 里).视图(), std::string_view(内容).substr(0, 内容.size() - 1));
    }
  }
}
