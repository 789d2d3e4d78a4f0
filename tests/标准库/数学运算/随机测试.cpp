/*
 * Checks the seeded generator and the system's entropy source. Seeded draws must repeat for an
 * equal seed and stay inside their bounds without visible bias, and shuffling must favour no
 * order. The seeded generator is state shared by the whole process, so tests that judge its
 * statistics seed it first and thus see the same numbers on each run. Draws from the system cannot
 * be repeated, so their tolerances alone keep those checks stable.
 */
#include "标准库/数学运算/随机.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/工具/事故消息.hpp"

using namespace 标准库::数学运算::随机;
using 测试工具::事故消息;

namespace {

constexpr 整数 最小 = std::numeric_limits<整数>::min();
constexpr 整数 最大 = std::numeric_limits<整数>::max();

// Reseeds the shared generator before drawing, so the result depends on the seed and count alone
// and not on earlier tests.
std::vector<整数> 取一串(整数 种子, int 个数) {
  播种(种子);
  std::vector<整数> 结果;
  for (int 次 = 0; 次 < 个数; ++次) 结果.push_back(随机整数(最小, 最大));
  return 结果;
}

}  // namespace

TEST(随机, 同一种子同一串) {
  EXPECT_EQ(取一串(42, 100), 取一串(42, 100));
  EXPECT_NE(取一串(42, 100), 取一串(43, 100));
  EXPECT_NE(取一串(0, 100), 取一串(1, 100));
}

TEST(随机, 整数落在两端之内且均匀) {
  播种(7);
  struct {
    整数 下限, 上限;
  } 用例[] = {{1, 6}, {-3, 3}, {5, 5}, {最大 - 2, 最大}, {最小, 最小 + 1}, {0, 1}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.下限) + " 至 " + std::to_string(例.上限));
    std::map<整数, int> 次数;
    constexpr int 抽 = 70000;
    for (int 次 = 0; 次 < 抽; ++次) ++次数[随机整数(例.下限, 例.上限)];
    const 整数 种数 = 例.上限 - 例.下限 + 1;
    ASSERT_EQ(static_cast<整数>(次数.size()), 种数);  // 两端都取得到，之外的取不到
    EXPECT_EQ(次数.begin()->first, 例.下限);
    EXPECT_EQ(次数.rbegin()->first, 例.上限);
    // For 1 to 6 each value is expected 70000 / 6 = 11666 times, give or take 1166. For 5 to 5 the
    // single value takes all 70000.
    for (const auto& [值, 数] : 次数) EXPECT_NEAR(数, 抽 / 种数, 抽 / 种数 / 10) << 值;
  }
  for (整数 下限 : {整数{5}, 最大}) {
    EXPECT_EQ(事故消息([&] { (void)随机整数(下限, 下限 - 1); }), "随机整数：下限大于上限");
    EXPECT_EQ(事故消息([&] { (void)系统随机整数(下限, 下限 - 1); }), "随机整数：下限大于上限");
  }
}

// 范围是 3·2^62 个数时（从最小的整数起），取 64 位再取余会让最前面那 2^62 个数多出一倍（一半对三分之一）。
TEST(随机, 大范围没有取余的偏向) {
  播种(11);
  constexpr std::uint64_t 四分之一 = std::uint64_t{1} << 62;
  // The sum is done unsigned because 3·2^62 does not fit a signed 64-bit number. It wraps round to
  // 2^62 - 1, and from -2^63 up to there lie exactly 3·2^62 values.
  constexpr 整数 上限 = static_cast<整数>(3 * 四分之一 - 1 + static_cast<std::uint64_t>(最小));
  for (auto 取 : {随机整数, 系统随机整数}) {
    int 前段 = 0;
    constexpr int 抽 = 30000;
    for (int 次 = 0; 次 < 抽; ++次) 前段 += 取(最小, 上限) < 最小 + static_cast<整数>(四分之一);
    EXPECT_NEAR(前段 / double(抽), 1.0 / 3, 0.015);
  }
  // 全部整数：每一位都随机
  std::uint64_t 或 = 0, 与 = ~std::uint64_t{0};
  for (int 次 = 0; 次 < 200; ++次) {
    const auto 数 = static_cast<std::uint64_t>(随机整数(最小, 最大));
    或 |= 数;
    与 &= 数;
  }
  // A bit stuck at 0 would stay 0 in 或, and one stuck at 1 would stay 1 in 与. With 200 draws a
  // random bit shows both values almost surely.
  EXPECT_EQ(或, ~std::uint64_t{0});
  EXPECT_EQ(与, 0u);
}

TEST(随机, 小数在零与一之间) {
  播种(3);
  小数 和 = 0, 最小值 = 1, 最大值 = 0;
  constexpr int 抽 = 100000;
  for (int 次 = 0; 次 < 抽; ++次) {
    const 小数 数 = 随机小数();
    ASSERT_GE(数, 0.0);
    ASSERT_LT(数, 1.0);
    和 += 数;
    最小值 = std::min(最小值, 数);
    最大值 = std::max(最大值, 数);
  }
  EXPECT_NEAR(和 / 抽, 0.5, 0.01);
  EXPECT_LT(最小值, 0.001);
  EXPECT_GT(最大值, 0.999);
}

TEST(随机, 洗牌的各种排列一样可能) {
  播种(5);
  const 列<整数> 三个 = 列<整数>::从向量({1, 2, 3});
  std::map<std::vector<整数>, int> 次数;
  constexpr int 洗 = 60000;
  for (int 次 = 0; 次 < 洗; ++次) ++次数[洗牌(三个).转向量()];
  ASSERT_EQ(次数.size(), 6u);
  // Three elements have 6 orders, so each is expected 10000 times, with 1000 of slack.
  for (const auto& [排列, 数] : 次数) EXPECT_NEAR(数, 洗 / 6, 洗 / 60);
  EXPECT_EQ(三个.转向量(), (std::vector<整数>{1, 2, 3}));  // 原来的列不变
  EXPECT_TRUE(洗牌(列<整数>()).为空());
  std::vector<整数> 多(1000);
  for (std::size_t 位 = 0; 位 < 多.size(); ++位) 多[位] = static_cast<整数>(位);
  std::vector<整数> 洗过 = 洗牌(列<整数>::从向量(多)).转向量();
  EXPECT_NE(洗过, 多);
  std::sort(洗过.begin(), 洗过.end());
  EXPECT_EQ(洗过, 多);  // 还是那些元素
}

TEST(随机, 系统的熵与令牌) {
  const 字节串 甲 = 系统随机字节串(32), 乙 = 系统随机字节串(32);
  EXPECT_EQ(甲.字节长度(), 32);
  EXPECT_NE(甲.视图(), 乙.视图());
  EXPECT_TRUE(系统随机字节串(0).为空());
  EXPECT_EQ(系统随机字节串(100000).字节长度(), 100000);
  std::set<std::string> 令牌们;
  for (int 次 = 0; 次 < 100; ++次) {
    const 字符串 令牌 = 随机令牌(16);
    ASSERT_EQ(令牌.字节长度(), 32);
    ASSERT_EQ(std::string(令牌.视图()).find_first_not_of("0123456789abcdef"), std::string::npos);
    令牌们.emplace(令牌.视图());
  }
  EXPECT_EQ(令牌们.size(), 100u);
  EXPECT_EQ(随机令牌(0).视图(), "");
  // 程序的发生器播了种也不影响系统的熵
  播种(1);
  const 整数 一 = 系统随机整数(最小, 最大);
  播种(1);
  // Both draws follow the same seed, so they would be equal if the system variant used the seeded
  // generator.
  EXPECT_NE(系统随机整数(最小, 最大), 一);
  for (整数 坏 : {整数{-1}, 最大}) {
    EXPECT_EQ(事故消息([&] { (void)系统随机字节串(坏); }), "随机字节数超出范围");
    EXPECT_EQ(事故消息([&] { (void)随机令牌(坏); }), "随机字节数超出范围");
  }
}
