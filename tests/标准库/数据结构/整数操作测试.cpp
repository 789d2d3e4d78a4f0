// 整数操作、爻术与字节串三个小模块。
#include "标准库/数据结构/整数操作.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "标准库/数据结构/字节串.hpp"
#include "标准库/数据结构/爻术.hpp"

using namespace std::string_view_literals;
namespace 整 = 标准库::数据结构::整数操作;
namespace 术 = 标准库::数据结构::爻术;
namespace 字节 = 标准库::数据结构::字节串;

namespace {
constexpr 整数 最大 = std::numeric_limits<整数>::max();
constexpr 整数 最小 = std::numeric_limits<整数>::min();
}  // namespace

// 别名只是同一个定义的另一个名字：行为由本名的测试管着。
TEST(整数操作, 别名指向同一个定义) {
  // Function addresses are compared, so a wrapper that merely behaved the same would not pass as
  // an alias.
  EXPECT_EQ(&整::整数相等, &整::等);
  EXPECT_EQ(&整::等于, &整::等);
  EXPECT_EQ(&整::整数表示, &整::表示);
}

TEST(整数操作, 比较按有符号数) {
  // The extremes rule out comparing by subtraction: the minimum minus the maximum wraps round to
  // 1, which would make the minimum look larger.
  struct { 整数 甲, 乙; bool 等, 大于, 小于; } 用例[] = {
      {1, 1, true, false, false},     {1, 2, false, false, true},   {2, 1, false, true, false},
      {-1, 1, false, false, true},    {1, -1, false, true, false},  {最小, 最大, false, false, true},
      {最大, 最小, false, true, false}, {最小, 最小, true, false, false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.甲) + "," + std::to_string(例.乙));
    EXPECT_EQ(整::等(例.甲, 例.乙), 爻(例.等));
    EXPECT_EQ(整::整数相等(例.甲, 例.乙), 爻(例.等));
    EXPECT_EQ(整::等于(例.甲, 例.乙), 爻(例.等));
    EXPECT_EQ(整::不等于(例.甲, 例.乙), 爻(!例.等));
    EXPECT_EQ(整::大于(例.甲, 例.乙), 爻(例.大于));
    EXPECT_EQ(整::小于(例.甲, 例.乙), 爻(例.小于));
    // The expected maximum follows from the less-than column; when both are equal, either operand
    // will do.
    EXPECT_EQ(整::整数最大值(例.甲, 例.乙), 例.小于 ? 例.乙 : 例.甲);
  }
  EXPECT_EQ(整::等零(0), 阳);
  EXPECT_EQ(整::等零(-1), 阴);
  EXPECT_EQ(整::等零(最小), 阴);
}

TEST(整数操作, 四则运算回绕且参数有序) {
  // Overflow wraps in two's complement: maximum + 1 is the minimum, and 0 minus the minimum is the
  // minimum again. Division drops the fraction towards zero (-7 / 2 is -3), gives 0 for a zero
  // divisor, and gives the minimum for minimum / -1, whose true quotient does not fit.
  struct { 整数 甲, 乙, 和, 差, 积, 商; } 用例[] = {
      {3, 5, 8, -2, 15, 0},  // 减是前减后
      {-7, 2, -5, -9, -14, -3},
      {7, 0, 7, 7, 0, 0},
      {最大, 1, 最小, 最大 - 1, 最大, 最大},
      {最小, 1, 最小 + 1, 最大, 最小, 最小},
      {最小, -1, 最大, 最小 + 1, 最小, 最小},
      {0, 最小, 最小, 最小, 0, 0},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.甲) + "," + std::to_string(例.乙));
    EXPECT_EQ(整::加(例.甲, 例.乙), 例.和);
    EXPECT_EQ(整::减(例.甲, 例.乙), 例.差);
    EXPECT_EQ(整::乘(例.甲, 例.乙), 例.积);
    EXPECT_EQ(整::除以(例.甲, 例.乙), 例.商);
  }
}

TEST(整数操作, 表示与理解) {
  struct { 整数 数; std::string_view 文字; } 写出[] = {
      {-5, "-5"}, {0, "0"}, {8080, "8080"}, {最小, "-9223372036854775808"},
  };
  for (const auto& 例 : 写出) {
    SCOPED_TRACE(例.文字);
    EXPECT_EQ(整::表示(例.数).视图(), 例.文字);
    EXPECT_EQ(整::整数表示(例.数).视图(), 例.文字);
  }
  // Reading integers is lenient, unlike the strict reading of decimals: a leading space is
  // skipped, reading stops at the first non-digit (12abc gives 12), text without a number gives 0,
  // and a value out of range is clamped to the nearest limit.
  struct { std::string_view 文字; 整数 数; } 读入[] = {
      {"8080", 8080}, {" 42", 42}, {"-5", -5}, {"12abc", 12}, {"", 0}, {"abc", 0},
      {"99999999999999999999", 最大}, {"-99999999999999999999", 最小},
  };
  for (const auto& 例 : 读入) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(整::理解整数(字符串::复制(例.文字)), 例.数);
  }
}

TEST(爻术, 真值表与表示) {
  // The four rows are the complete truth table, since each operand has two values.
  struct { 爻 甲, 乙; 爻 且, 或者, 相等; } 用例[] = {
      {阳, 阳, 阳, 阳, 阳}, {阳, 阴, 阴, 阳, 阴}, {阴, 阳, 阴, 阳, 阴}, {阴, 阴, 阴, 阴, 阳},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(术::爻表示(例.甲).视图()) + std::string(术::爻表示(例.乙).视图()));
    EXPECT_EQ(术::且(例.甲, 例.乙), 例.且);
    EXPECT_EQ(术::或者(例.甲, 例.乙), 例.或者);
    EXPECT_EQ(术::爻相等(例.甲, 例.乙), 例.相等);
  }
  EXPECT_EQ(术::非(阳), 阴);
  EXPECT_EQ(术::非(阴), 阳);
  EXPECT_EQ(术::爻表示(阳).视图(), "阳");
  EXPECT_EQ(术::爻表示(阴).视图(), "阴");
}

TEST(字节串模块, 构造读取与拼接) {
  const ::字节串 空 = 字节::空字节串();
  EXPECT_EQ(字节::字节串长度(空), 0);

  const 字符串 文字 = 字符串::复制("GET /");
  const ::字节串 转来 = 字节::字符串转字节串(文字);
  EXPECT_TRUE(转来.同一表示(文字));
  EXPECT_EQ(字节::字节串长度(转来), 5);
  EXPECT_EQ(字节::字节串取字节(转来, 4), '/');

  // A zero byte is content, not a terminator, so the length is 1 rather than 0.
  const ::字节串 零 = 字节::单字节串(0);
  EXPECT_EQ(字节::字节串长度(零), 1);
  EXPECT_EQ(字节::字节串取字节(零, 0), 0);
  // Bytes come back as 0 to 255; 255 must not turn into -1 through a signed char.
  EXPECT_EQ(字节::字节串取字节(字节::单字节串(255), 0), 255);

  const ::字节串 拼 = 字节::拼接字节串(字节::拼接字节串(转来, 零), 字节::单字节串(200));
  // Five bytes of text, the zero byte and 200 (0xC8) make seven. The sv literal is needed because
  // a plain C string would end at the zero.
  EXPECT_EQ(拼.视图(), "GET /\0\xC8"sv);
  EXPECT_EQ(字节::拼接字节串(空, 空).视图(), "");
}

TEST(字节串模块死亡, 越界与超长时中止) {
  const auto 退出1 = testing::ExitedWithCode(1);
  const ::字节串 三 = ::字节串::复制("abc");
  // The valid indexes of three bytes are 0 to 2, so 3 is the first one past the end. The anchored
  // pattern demands this one message and nothing else on standard error.
  EXPECT_EXIT(字节::字节串取字节(三, 3), 退出1, "^字节串取字节：序数越界\n$");
  EXPECT_EXIT(字节::字节串取字节(三, -1), 退出1, "^字节串取字节：序数越界\n$");
  EXPECT_EXIT(字节::单字节串(256), 退出1, "^构造单字节串：字节必须在零至二百五十五之间\n$");
  EXPECT_EXIT(字节::单字节串(-1), 退出1, "^构造单字节串：字节必须在零至二百五十五之间\n$");
  EXPECT_EXIT(
      {
        串缓冲 缓冲(1ull << 31);  // 只占地址空间，中止在复制之前
        const ::字节串 半 = std::move(缓冲).成字节串(1ull << 31);
        字节::拼接字节串(半, 半);
      },
      退出1, "^拼接字节串：结果长度超过运行时上限\n$");
}
