/*
 * Checks a tagged union whose cases are numbered from 1 in declaration order and told apart by
 * position, even when their payload types are identical. Reading the fields of a case that is not
 * active ends the process with the caller's message.
 */
#include "运行时支持库/原生/标记联合.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// 载荷不能默认构造，两个情况的字段类型相同：按位置区分。
struct 无默认 {
  explicit 无默认(int 数) : 数(数) {}
  int 数;
  friend bool operator==(const 无默认&, const 无默认&) = default;
};

enum class 形状情况 { 圆 = 1, 方, 点 };
struct 形状 : 标记联合基<形状, 形状情况, std::tuple<无默认>, std::tuple<无默认>, std::tuple<>> {
  using 标记联合基::标记联合基;
  static 形状 圆(int 半径) { return 造<形状情况::圆>(无默认(半径)); }
  static 形状 方(int 边) { return 造<形状情况::方>(无默认(边)); }
  static 形状 点() { return 造<形状情况::点>(); }
  // The message passed here is what gets printed when the value holds another case.
  int 半径() const { return std::get<0>(字段<形状情况::圆>("形状不是圆")).数; }
};

TEST(标记联合, 情况按声明顺序编号且字段按位置取) {
  const 形状 圆 = 形状::圆(3), 方 = 形状::方(3), 点 = 形状::点();
  EXPECT_EQ(圆.序号(), 1);
  EXPECT_EQ(方.序号(), 2);
  EXPECT_EQ(点.序号(), 3);
  EXPECT_EQ(方.情况(), 形状情况::方);
  EXPECT_EQ(圆.半径(), 3);
  EXPECT_EQ(std::get<0>(方.字段<形状情况::方>("")).数, 3);
  // 同样的载荷、不同的情况不相等。
  EXPECT_FALSE(圆 == 方);
  EXPECT_TRUE(圆 == 形状::圆(3));
  EXPECT_FALSE(圆 == 形状::圆(4));
  形状 变 = 点;
  变 = 圆;  // 能赋值，不需要默认构造
  EXPECT_EQ(变.半径(), 3);
  // Starts at -1 so that a final 0 proves the visitor ran and was given an empty tuple.
  整数 字段数 = -1;
  点.按字段([&](const auto& 元组) { 字段数 = std::tuple_size_v<std::remove_cvref_t<decltype(元组)>>; });
  EXPECT_EQ(字段数, 0);
}

TEST(标记联合死亡, 取别的情况的字段时写消息并以一结束) {
  EXPECT_EXIT((void)形状::方(1).半径(), testing::ExitedWithCode(1), "^形状不是圆\n$");
}

}  // namespace
