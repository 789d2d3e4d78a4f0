/*
 * Checks basic list operations: the two predicate counters, length, emptiness, reversal and
 * mapping.
 */
#include "标准库/数据结构/多态列.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace 标准库::数据结构::多态列;

TEST(多态列, 全部符合对每个元素都判断) {
  std::vector<整数> 看过;
  const auto 是正数 = [&看过](整数 数) {
    看过.push_back(数);
    return 爻(数 > 0);
  };
  EXPECT_EQ(全部符合(是正数, 列<整数>()), 阳);
  EXPECT_EQ(全部符合(是正数, 列<整数>::从向量({1, 2, 3})), 阳);
  // Drops what the earlier calls recorded, so that the comparison below sees only the visits made
  // for {1, -2, 3}.
  看过.clear();
  EXPECT_EQ(全部符合(是正数, 列<整数>::从向量({1, -2, 3})), 阴);
  EXPECT_EQ(看过, (std::vector<整数>{1, -2, 3}));  // 不符合之后照样判断
  EXPECT_EQ(符合个数(是正数, 列<整数>::从向量({1, -2, 3})), 2);
}

TEST(多态列, 基本操作) {
  const 列<整数> 三 = 列<整数>::从向量({1, 2, 3});
  EXPECT_EQ(长度(三), 3);
  EXPECT_EQ(是空列吗(三), 阴);
  EXPECT_EQ(是空列吗(列<整数>()), 阳);
  EXPECT_EQ(反转(三).转向量(), (std::vector<整数>{3, 2, 1}));
  EXPECT_EQ(映射([](整数 数) { return 数 * 10; }, 三).转向量(), (std::vector<整数>{10, 20, 30}));
}
