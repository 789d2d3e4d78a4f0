// 小数的最短写法与严格读法：写出的都读得回同一个数；读时整个串恰是一个数才可有。
#include "标准库/数据结构/小数操作.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

using namespace std::string_view_literals;
using namespace 标准库::数据结构::小数操作;

namespace {
constexpr 小数 无穷 = std::numeric_limits<小数>::infinity();
}  // namespace

TEST(小数操作, 最短写法与定点写法) {
  // The shortest form carries as many digits as reading back needs, while the fixed form rounds to
  // six decimals: 0.1 + 0.2 gives 0.30000000000000004 against 0.300000. Negative zero keeps its
  // sign in both, but a negative NaN is written plainly as nan.
  struct { 小数 数; std::string_view 最短, 定点; } 用例[] = {
      {3.14159, "3.14159", "3.141590"}, {0.1, "0.1", "0.100000"}, {100.0, "100", "100.000000"},
      {0.5, "0.5", "0.500000"}, {1e21, "1e+21", "1000000000000000000000.000000"}, {1e-7, "1e-07", "0.000000"},
      {-0.0, "-0", "-0.000000"}, {5e-324, "5e-324", "0.000000"}, {无穷, "inf", "inf"}, {-无穷, "-inf", "-inf"},
      {std::nan(""), "nan", "nan"}, {-std::nan(""), "nan", "nan"}, {0.1 + 0.2, "0.30000000000000004", "0.300000"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.最短));
    EXPECT_EQ(小数表示(例.数).视图(), 例.最短);
    EXPECT_EQ(小数定点表示(例.数).视图(), 例.定点);
  }
}

// 任意的位样式（含次正规数、无穷）写出再读回，位对位相同。
TEST(小数操作, 最短写法读得回同一个数) {
  // The seed is fixed, so a failing bit pattern comes up again on the next run.
  std::mt19937_64 随机(20260101);
  for (int 次 = 0; 次 < 20000; ++次) {
    const 小数 数 = std::bit_cast<小数>(随机());
    // NaN bit patterns differ in payload, which the text nan cannot carry, so comparing bits would
    // fail; NaN is tested separately after the loop.
    if (std::isnan(数)) continue;
    const 字符串 文字 = 小数表示(数);
    const 可选值<小数> 读回 = 严格理解小数(文字);
    ASSERT_TRUE(读回.has_value()) << 文字;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*读回), std::bit_cast<std::uint64_t>(数)) << 文字;
  }
  // An empty result becomes 0 here, which is not NaN, so a refused reading fails too.
  EXPECT_TRUE(std::isnan(严格理解小数(小数表示(std::nan(""))).value_or(0)));
}

TEST(小数操作, 严格理解小数只收整个是数的文字) {
  // Text beyond the range of a double yields no value, in both directions: 1e400 and 1e-400 are
  // refused, while the smallest subnormal 5e-324 is accepted. The sv suffix keeps the trailing
  // zero byte, so that row really is four bytes long.
  struct { std::string_view 文字; 可选值<小数> 数; } 用例[] = {
      {"1.5", 1.5}, {"-2e-3", -0.002}, {"+.5", 0.5}, {"1.", 1.0}, {"007", 7.0}, {"1E3", 1000.0},
      {"inf", 无穷}, {"-Infinity", -无穷}, {"+INF", 无穷}, {"5e-324", 5e-324},
      {"1e400", 可无}, {"-1e400", 可无}, {"1e-400", 可无},
      {"", 可无}, {"+", 可无}, {"-", 可无}, {"+-1", 可无}, {" 1", 可无}, {"1 ", 可无}, {"1e", 可无},
      {"1,5", 可无}, {"0x10", 可无}, {"abc", 可无}, {"1.5\0"sv, 可无}, {"．5", 可无},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(严格理解小数(字符串::复制(例.文字)), 例.数);
  }
  EXPECT_TRUE(std::isnan(严格理解小数(字符串::复制("NaN")).value_or(0)));
}
