/*
 * Exercises the runtime's string, byte-string, integer and decimal primitives through tables of
 * inputs and expected results. Small helpers turn views into runtime values, and results are
 * compared as views so that embedded zero bytes count. Where a primitive must hand out a fresh
 * value, the tests also check that it is not static and does not share its operand's
 * representation. Fatal cases run in death-test child processes that must exit with code 1 and
 * print exactly one message. The last groups pin down integer wrap-around, division by zero,
 * saturation and the text forms of numbers.
 */
#include "运行时支持库/原生/字符串.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

constexpr 整数 最大 = std::numeric_limits<整数>::max();
constexpr 整数 最小 = std::numeric_limits<整数>::min();

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }
字节串 字节(std::string_view 字节) { return 字节串::复制(字节); }

// 只分配不写入的大串：长度检查在复制之前，所以这些字节永远不会被碰到。
template <class 值>
值 大(std::uint64_t 长度) {
  // The buffer is handed over with its full length although nothing was written, so the contents
  // are indeterminate and only the length may be relied on.
  串缓冲 缓冲(长度);
  if constexpr (std::is_same_v<值, 字节串>)
    return std::move(缓冲).成字节串(长度);
  else
    return std::move(缓冲).成字符串(长度);
}

// Two operands of this size add up to 2^32, and one of them shortened by a byte gives 2^32 - 1.
// The limit tests use exactly these two sums.
constexpr std::uint64_t 二的三十一次方 = 1ull << 31;

std::string 连起来(const 字符串数组& 各串) {
  std::string 全;
  for (const auto& 一 : 各串) 全 += 一.视图();
  return 全;
}

}  // namespace

TEST(字符串原生, 拼接总是给出新值) {
  // The sv suffix keeps embedded zeros: "a\0b"sv has three bytes, while a plain literal converted
  // to string_view would stop after the "a".
  struct { std::string_view 甲, 乙, 期望; } 用例[] = {
      {"", "", ""}, {"abc", "", "abc"}, {"", "abc", "abc"}, {"ab", "cd", "abcd"},
      {"a\0b"sv, "\0"sv, "a\0b\0"sv}, {"你", "好", "你好"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.甲) + "|" + std::string(例.乙));
    const 字符串 甲 = 串(例.甲), 乙 = 串(例.乙);
    const 字符串 结果 = Tovra_字符串拼接(甲, 乙);
    EXPECT_EQ(结果.视图(), 例.期望);
    EXPECT_FALSE(结果.是静态的());
    // Holds for an empty operand too: "abc" + "" must be a new value, not "abc" handed back.
    EXPECT_FALSE(结果.同一表示(甲));
    EXPECT_FALSE(结果.同一表示(乙));
    // The byte just past the reported size must be a terminating zero that the length does not
    // count.
    EXPECT_EQ(结果.数据()[结果.大小()], '\0');
  }
  const 字符串 两空 = Tovra_字符串拼接("", "");
  EXPECT_FALSE(两空.是静态的());
  EXPECT_EQ(两空.字节长度(), 0);
}

TEST(字符串原生, 相等与子串) {
  // The first column is the needle and the second the haystack. The empty string is a substring of
  // everything, itself included, but equals only itself.
  struct { std::string_view 部分, 整体; bool 相等, 是子串; } 用例[] = {
      {"", "", true, true},
      {"", "abc", false, true},
      {"abc", "abc", true, true},
      {"abcd", "abc", false, false},
      {"ab", "xaab", false, true},  // 第一次失配后要从下一个位置再比
      {"ab", "xab", false, true},   // 在尾部
      {"ba", "xab", false, false},
      {"a\0c"sv, "xa\0c"sv, false, true},
      {"a\0c"sv, "a\0d"sv, false, false},  // 零字节不截断比较
      {"a", "a\0"sv, false, true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.部分) + "|" + std::string(例.整体));
    EXPECT_EQ(Tovra_字符串相等(串(例.部分), 串(例.整体)), 爻(例.相等));
    EXPECT_EQ(Tovra_是子字符串(串(例.部分), 串(例.整体)), 爻(例.是子串));
  }
}

TEST(字符串原生, 长度与字节数组) {
  // Built straight from the literal, so the embedded zero is kept: a, zero, b and the two bytes of
  // é make 5.
  const 字符串 含零 = "a\0bé";
  EXPECT_EQ(Tovra_字符串字节长度(含零), 5);
  EXPECT_EQ(Tovra_字符串字节数组长度(含零), 5);
  // The byte view of a string is the same representation, not a copy.
  EXPECT_TRUE(Tovra_字符串获取字节数组(含零).同一表示(含零));
}

TEST(字符串原生, 取字节到结尾零字节为止) {
  const 字符串 三字节 = 串("a\xFF\x80");
  EXPECT_EQ(Tovra_字符转整数(三字节, 0), 97);
  EXPECT_EQ(Tovra_字符转整数(三字节, 1), 255);  // 按无符号读
  EXPECT_EQ(Tovra_字符转整数(三字节, 2), 128);
  // An index equal to the length is accepted and reads the terminating zero; one further ends the
  // process, as the death test below shows.
  EXPECT_EQ(Tovra_字符转整数(三字节, 3), 0);
  EXPECT_EQ(Tovra_字符转整数("", 0), 0);
}

TEST(字符串原生, 字节转字符串与单字节串) {
  for (整数 数 : {1, 65, 128, 255}) {
    SCOPED_TRACE(数);
    const 字符串 一 = Tovra_字节转字符串(数);
    ASSERT_EQ(一.字节长度(), 1);
    EXPECT_EQ(一.字节(0), 数);
  }
  // Zero is valid here but not for Tovra_字节转字符串 above, whose range starts at 1.
  for (整数 数 : {0, 1, 255}) {
    SCOPED_TRACE(数);
    const 字节串 一 = Tovra_字节串_单字节(数);
    ASSERT_EQ(一.字节长度(), 1);
    EXPECT_EQ(一.字节(0), 数);
  }
}

TEST(字符串原生, 从字节序数起的余下部分) {
  // Positions count bytes, not characters: é is C3 A9, so starting at 1 leaves the lone byte A9.
  // Starting at the length gives an empty string.
  struct { std::string_view 源; 整数 序数; std::string_view 期望; } 用例[] = {
      {"abc", 0, "abc"}, {"abc", 1, "bc"}, {"abc", 3, ""}, {"", 0, ""}, {"é", 1, "\xA9"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.源) + "@" + std::to_string(例.序数));
    const 字符串 源 = 串(例.源);
    const 字符串 结果 = Tovra_子字符串从字节序数开始(源, 例.序数);
    EXPECT_EQ(结果.视图(), 例.期望);
    // Even position 0, where the result has the same content, must produce a new value.
    EXPECT_FALSE(结果.同一表示(源));
  }
}

TEST(字符串原生, 在序数处匹配越界一律为阴) {
  // Unlike the indexing primitives, this one answers 阴 for a bad position instead of ending the
  // process. Position 3 of "abc" is still in range and matches the empty pattern; position 4 is
  // not, even for an empty pattern.
  struct { std::string_view 源; 整数 序数; std::string_view 模式; bool 期望; } 用例[] = {
      {"abc", 3, "", true},  {"", 0, "", true},      {"abc", -1, "", false},
      {"abc", 4, "", false}, {"abc", 1, "bc", true}, {"abc", 1, "bcd", false},
      {"abc", 2, "b", false}, {"abc", 0, "abc", true}, {"ab", 0, "abc", false},
      {"abc", 最大, "", false}, {"abc", 最小, "a", false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.源) + "@" + std::to_string(例.序数) + "~" + std::string(例.模式));
    EXPECT_EQ(Tovra_字符串匹配(串(例.源), 例.序数, 串(例.模式)), 爻(例.期望));
  }
}

TEST(字符串原生, 字节序数处的字符带上其后的续字节) {
  const std::string_view 源 = "a\xC3\xA9z\xE4\xBD\xA0\x80";  // a é z 你 再多一个续字节
  // Starting inside a character is allowed and yields the rest of it: position 6 is A0, followed
  // by the extra 80, so both are returned. Position 2 gives only A9 because z is not a
  // continuation byte.
  struct { 整数 序数; std::string_view 期望; } 用例[] = {
      {0, "a"}, {1, "\xC3\xA9"}, {2, "\xA9"}, {3, "z"}, {4, "\xE4\xBD\xA0\x80"}, {6, "\xA0\x80"}, {7, "\x80"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.序数);
    EXPECT_EQ(Tovra_字符串获取字节序数当前字符(串(源), 例.序数).视图(), 例.期望);
  }
}

TEST(字符串原生, 切成通字符后拼回即原串) {
  // The literal "\x80\xBF" "a" is split because a hex escape takes every hex digit that follows,
  // and "a" would be read as part of \xBF.
  struct { std::string_view 源; std::vector<std::string_view> 期望; } 用例[] = {
      {"", {}},
      {"a\xC3\xA9", {"a", "\xC3\xA9"}},
      {"你好", {"你", "好"}},
      {"a\0b"sv, {"a", "\0"sv, "b"}},
      {"\xC3\xA9\x80", {"\xC3\xA9\x80"}},       // 多出的续字节依附前一个字符
      {"\xC3", {"\xC3"}},                       // 残缺的序列也是一个字符
      {"\x80\xBF" "a\xC3\xA9", {"\x80\xBF", "a", "\xC3\xA9"}},  // 开头的续字节自成一个
      {"\x80", {"\x80"}},
      {"\xBF\xBF", {"\xBF\xBF"}},
      {"\xFF\xC0", {"\xFF", "\xC0"}},  // 0xC0 与 0xFF 都不是续字节
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.源));
    const 字符串 源 = 串(例.源);
    const auto [各字符, 个数] = Tovra_获取通字符(源);
    // Both sizes are asserted, not merely expected, because the loop below indexes the two
    // sequences in step.
    ASSERT_EQ(个数, static_cast<整数>(例.期望.size()));
    ASSERT_EQ(各字符.size(), 例.期望.size());
    for (std::size_t 第 = 0; 第 < 各字符.size(); ++第) EXPECT_EQ(各字符[第].视图(), 例.期望[第]);
    EXPECT_EQ(连起来(各字符), 例.源);
    EXPECT_EQ(Tovra_通字符拼接(各字符).视图(), 例.源);
  }
}

TEST(字符串原生, 按个数拼接数组) {
  const 字符串数组 三个 = {串("ab"), 串(""), 串("你")};
  struct { std::size_t 个数; std::string_view 期望; } 用例[] = {
      {3, "ab你"}, {1, "ab"}, {0, ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.个数);
    // Only the first elements of the span are joined: 1 gives "ab", and 0 gives an empty string
    // that must still be a non-static value.
    const 字符串 结果 = Tovra_通字符拼接(std::span(三个).first(例.个数));
    EXPECT_EQ(结果.视图(), 例.期望);
    EXPECT_FALSE(结果.是静态的());
  }
  const 字符串数组 一个 = {串("ab")};
  // Joining a single element must copy it too, not return that element.
  EXPECT_FALSE(Tovra_通字符拼接(一个).同一表示(一个[0]));
}

TEST(字节串原生, 空串长度取字节转换与拼接) {
  const 字节串 空 = Tovra_字节串_空();
  EXPECT_EQ(Tovra_字节串_长度(空), 0);
  EXPECT_FALSE(空.是静态的());

  const 字节串 数据 = 字节("\0\xFE\x01"sv);
  EXPECT_EQ(Tovra_字节串_长度(数据), 3);
  EXPECT_EQ(Tovra_字节串_取字节(数据, 0), 0);
  EXPECT_EQ(Tovra_字节串_取字节(数据, 1), 254);
  EXPECT_EQ(Tovra_字节串_取字节(数据, 2), 1);

  const 字符串 文字 = 串("xyz");
  // Converting text to bytes shares the representation, whereas the concatenations below build new
  // values.
  EXPECT_TRUE(Tovra_字节串_从字符串(文字).同一表示(文字));

  const 字节串 拼 = Tovra_字节串_拼接(数据, 字节("ab"));
  // Split before "ab" because \x01ab would be read as one hex escape.
  EXPECT_EQ(拼.视图(), "\0\xFE\x01"
                       "ab"sv);
  EXPECT_EQ(拼.数据()[拼.大小()], '\0');
  const 字节串 空拼 = Tovra_字节串_拼接(空, 数据);
  EXPECT_EQ(空拼.视图(), 数据.视图());
  EXPECT_FALSE(空拼.同一表示(数据));
}

TEST(字符串原生死亡, 序数越界与字节范围) {
  const 字符串 三字节 = 串("abc");
  const 字节串 三字节串 = 字节("abc");
  // EXPECT_EXIT runs its statement in a child process. The ^ and $ in the patterns make the
  // message the whole of standard error, so any extra output fails the test.
  const auto 退出1 = testing::ExitedWithCode(1);
  EXPECT_EXIT(Tovra_字符转整数(三字节, 4), 退出1, "^字符串取字节：序数越界\n$");
  EXPECT_EXIT(Tovra_字符转整数(三字节, -1), 退出1, "^字符串取字节：序数越界\n$");
  // Byte strings do not expose the terminating zero: index 3 of three bytes is fatal here, while
  // Tovra_字符转整数 returns 0 for it.
  EXPECT_EXIT(Tovra_字节串_取字节(三字节串, 3), 退出1, "^字节串取字节：序数越界\n$");
  EXPECT_EXIT(Tovra_字节串_取字节(三字节串, -1), 退出1, "^字节串取字节：序数越界\n$");
  EXPECT_EXIT(Tovra_字节串_取字节(Tovra_字节串_空(), 0), 退出1, "^字节串取字节：序数越界\n$");
  // The braces give the elements one common type with 最小; mixing int and 整数 literals would not
  // deduce an initializer list.
  for (整数 数 : {整数{0}, 整数{256}, 整数{-1}, 最小}) {
    SCOPED_TRACE(数);
    EXPECT_EXIT(Tovra_字节转字符串(数), 退出1, "^字节转字符串只接受一至二百五十五之间的整数\n$");
  }
  for (整数 数 : {整数{256}, 整数{-1}, 最大}) {
    SCOPED_TRACE(数);
    EXPECT_EXIT(Tovra_字节串_单字节(数), 退出1, "^构造单字节串：字节必须在零至二百五十五之间\n$");
  }
  EXPECT_EXIT(Tovra_子字符串从字节序数开始(三字节, 4), 退出1, "^取子字符串：序数越界\n$");
  EXPECT_EXIT(Tovra_子字符串从字节序数开始(三字节, -1), 退出1, "^取子字符串：序数越界\n$");
  // The length itself is out of range here, since no character starts there; for Tovra_子字符串从字节序数开始
  // it is valid.
  EXPECT_EXIT(Tovra_字符串获取字节序数当前字符(三字节, 3), 退出1, "^取 UTF-8 字符：序数越界\n$");
  EXPECT_EXIT(Tovra_字符串获取字节序数当前字符(三字节, -1), 退出1, "^取 UTF-8 字符：序数越界\n$");
  EXPECT_EXIT(Tovra_字符串获取字节序数当前字符("", 0), 退出1, "^取 UTF-8 字符：序数越界\n$");
}

// 两个 2^31 字节的操作数只占地址空间：中止发生在分配结果和复制之前。
TEST(字符串原生死亡, 拼接超过长度上限) {
  const auto 退出1 = testing::ExitedWithCode(1);
  EXPECT_EXIT(
      {
        const 字符串 半 = 大<字符串>(二的三十一次方);
        Tovra_字符串拼接(半, 半);
      },
      退出1, "^字符串拼接结果超过运行时长度上限\n$");
  // 2^31 + (2^31 - 1) = 4294967295 gets past the concatenation's own check and is refused by the
  // general length check, hence the different message from the case above, whose sum is
  // 4294967296.
  EXPECT_EXIT(
      {
        const 字符串 半 = 大<字符串>(二的三十一次方);
        Tovra_字符串拼接(半, 大<字符串>(二的三十一次方 - 1));
      },
      退出1, "^字节串长度超过运行时上限\n$");
  EXPECT_EXIT(
      {
        const 字节串 半 = 大<字节串>(二的三十一次方);
        Tovra_字节串_拼接(半, 半);
      },
      退出1, "^拼接字节串：结果长度超过运行时上限\n$");
  EXPECT_EXIT(
      {
        const 字节串 半 = 大<字节串>(二的三十一次方);
        Tovra_字节串_拼接(大<字节串>(二的三十一次方 - 1), 半);
      },
      退出1, "^字节串长度超过运行时上限\n$");
  // The total of a join covers all elements: 2^31 + 2^31 + 1 is over the limit although no single
  // element is.
  EXPECT_EXIT(
      {
        const 字符串 半 = 大<字符串>(二的三十一次方);
        Tovra_通字符拼接(字符串数组({半, 半, 串("x")}));
      },
      退出1, "^通字符拼接结果超过运行时长度上限\n$");
  EXPECT_EXIT(
      {
        const 字符串 半 = 大<字符串>(二的三十一次方);
        Tovra_通字符拼接(字符串数组({半, 大<字符串>(二的三十一次方 - 1)}));
      },
      退出1, "^字节串长度超过运行时上限\n$");
  // 只拼所给的那一段：段外的大元素不算进总长。
  EXPECT_EXIT(
      {
        const 字符串 半 = 大<字符串>(二的三十一次方);
        const 字符串数组 三段({串("ab"), 半, 半});
        const 字符串 结果 = Tovra_通字符拼接(std::span(三段).first(1));
        std::exit(结果.视图() == "ab" ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(整数原生, 加乘回绕除法截断) {
  // Addition and multiplication wrap: 最大 + 1 is 最小, and 最大 * 2 is -2. Division truncates toward
  // zero, so -7 / 2 is -3; a zero divisor gives 0, and 最小 / -1 wraps back to 最小. Plain C++ leaves
  // those last two undefined.
  struct { 整数 甲, 乙, 和, 积, 商; } 用例[] = {
      {2, 3, 5, 6, 0},
      {-7, 2, -5, -14, -3},
      {7, -2, 5, -14, -3},
      {-7, -2, -9, 14, 3},
      {5, 0, 5, 0, 0},
      {0, 0, 0, 0, 0},
      {最大, 1, 最小, 最大, 最大},
      {最小, -1, 最大, 最小, 最小},
      {最大, 2, 最小 + 1, -2, 最大 / 2},
      {最小, 最小, 0, 0, 1},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.甲) + "," + std::to_string(例.乙));
    EXPECT_EQ(Tovra_整数加(例.甲, 例.乙), 例.和);
    EXPECT_EQ(Tovra_整数乘(例.甲, 例.乙), 例.积);
    EXPECT_EQ(Tovra_整数除(例.甲, 例.乙), 例.商);
  }
}

TEST(整数原生, 整数与文字互转) {
  struct { 整数 数; std::string_view 文字; } 写出[] = {
      {0, "0"}, {-5, "-5"}, {42, "42"}, {最大, "9223372036854775807"}, {最小, "-9223372036854775808"},
  };
  for (const auto& 例 : 写出) {
    SCOPED_TRACE(例.文字);
    EXPECT_EQ(Tovra_整数转字符串(例.数).视图(), 例.文字);
    EXPECT_EQ(Tovra_字符串转整数(串(例.文字)), 例.数);
  }
  // Leading whitespace and one sign are accepted, then decimal digits up to the first other byte,
  // so "0x1A" reads as 0. Values out of range saturate. "1\0" "2" is split because \02 would be a
  // single octal escape.
  struct { std::string_view 文字; 整数 数; } 读入[] = {
      {" 12abc", 12},
      {"-7", -7},
      {"+8", 8},
      {"", 0},
      {"abc", 0},
      {"\t\n\v\f\r 9", 9},
      {"- 5", 0},
      {"0x1A", 0},
      {"007", 7},
      {"99999999999999999999", 最大},
      {"-99999999999999999999", 最小},
      {"9223372036854775808", 最大},
      {"1\0" "2"sv, 1},  // 只读到第一个零字节
  };
  for (const auto& 例 : 读入) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(Tovra_字符串转整数(串(例.文字)), 例.数);
  }
}

TEST(小数原生, 四则运算与整数互转) {
  EXPECT_EQ(Tovra_小数加(0.5, 0.25), 0.75);
  EXPECT_EQ(Tovra_小数减(0.5, 0.25), 0.25);
  EXPECT_EQ(Tovra_小数乘(0.5, 0.25), 0.125);
  EXPECT_EQ(Tovra_小数除(1.0, 4.0), 0.25);
  EXPECT_EQ(Tovra_小数除(1.0, 0.0), std::numeric_limits<小数>::infinity());
  EXPECT_EQ(Tovra_小数除(-1.0, 0.0), -std::numeric_limits<小数>::infinity());
  EXPECT_TRUE(std::isnan(Tovra_小数除(0.0, 0.0)));
  EXPECT_EQ(Tovra_整数转小数(-3), -3.0);
  // 2^63 - 1 has no exact double, so it rounds up to 2^63.
  EXPECT_EQ(Tovra_整数转小数(最大), 9223372036854775808.0);

  const 小数 无穷 = std::numeric_limits<小数>::infinity();
  // Fractions are dropped toward zero, out-of-range values and infinities saturate, and NaN
  // becomes 0. 9223372036854774784 is 2^63 - 1024, the largest double below 2^63, and must convert
  // exactly.
  struct { 小数 数; 整数 期望; } 截断[] = {
      {3.9, 3}, {-3.9, -3}, {0.0, 0}, {-0.0, 0},
      {1e19, 最大}, {-1e19, 最小}, {无穷, 最大}, {-无穷, 最小},
      {9223372036854775808.0, 最大}, {-9223372036854775808.0, 最小},
      {9223372036854774784.0, 9223372036854774784}, {std::nan(""), 0},
  };
  for (const auto& 例 : 截断) {
    SCOPED_TRACE(例.数);
    EXPECT_EQ(Tovra_小数转整数(例.数), 例.期望);
  }
}

TEST(小数原生, 写成定点六位小数) {
  const 小数 无穷 = std::numeric_limits<小数>::infinity();
  // Negative zero keeps its sign, but NaN is written without one whatever its sign bit.
  struct { 小数 数; std::string_view 文字; } 用例[] = {
      {0.5, "0.500000"},
      {3.14, "3.140000"},
      {-2.0, "-2.000000"},
      {-0.0, "-0.000000"},
      {1e20, "100000000000000000000.000000"},
      {无穷, "inf"},
      {-无穷, "-inf"},
      {std::nan(""), "nan"},
      {Tovra_小数除(0.0, 0.0), "nan"},  // 这平台的 0/0 带符号位
      {-std::nan(""), "nan"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.文字);
    EXPECT_EQ(Tovra_小数转字符串(例.数).视图(), 例.文字);
  }
  const 字符串 最长 = Tovra_小数转字符串(-std::numeric_limits<小数>::max());
  // Sign, 309 integer digits, point and six decimals: 317 bytes, the longest text a finite value
  // can produce.
  EXPECT_EQ(最长.字节长度(), 1 + 309 + 1 + 6);
  EXPECT_EQ(最长.视图().substr(0, 4), "-179");
}

TEST(小数原生, 按标准区域读文字) {
  // Hexadecimal forms count here, unlike in integer reading: 0x1p4 is 1 * 2^4 = 16. Overflow such
  // as 1e400 gives infinity, and text without a number gives 0.
  struct { std::string_view 文字; 小数 数; } 用例[] = {
      {" 1.5e2", 150.0}, {"-2.5x", -2.5}, {"+.5", 0.5}, {"0x1p4", 16.0}, {"0X1.8", 1.5},
      {"abc", 0.0}, {"", 0.0}, {"1e400", std::numeric_limits<小数>::infinity()},
      {"INF", std::numeric_limits<小数>::infinity()},
      {"-Infinity", -std::numeric_limits<小数>::infinity()},
      {"3\0" "4"sv, 3.0},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(Tovra_字符串转小数(串(例.文字)), 例.数);
  }
  // NaN compares unequal to itself, so it cannot go in the table.
  EXPECT_TRUE(std::isnan(Tovra_字符串转小数("nan")));
  EXPECT_TRUE(std::isnan(Tovra_字符串转小数(" NaN(1)")));
}
