/*
 * Checks an ordered dictionary whose updates return a new value and leave older copies as they
 * were. A std::map with the same contents serves as the model: helpers compare size, order and
 * lookups against it after building, random edits and failed allocations. Passing the dictionary
 * by move allows a change in place, while passing it by copy, or moving it while another copy
 * shares it, must not disturb the other holder. The file replaces the global operator new, through
 * which one test makes a chosen allocation fail.
 */
#include "标准库/数据结构/字典术.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tests/工具/小栈线程.hpp"

using namespace 标准库::数据结构::字典术;
using 测试工具::在小栈上跑;

// 这个测试程序自己的 operator new：倒数到 0 的那一次分配抛出 std::bad_alloc，好看改到一半出去时的样子。
// new 与 delete 都经 malloc 与 free，是配对的；GCC 把内联进来的 new 表达式与这里的 free 当成不配对。
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Counts down to one failure: 3 lets two allocations through, fails the third and ends at 0. At 0
// nothing fails, so allocations made while unwinding succeed.
int 失败倒数 = 0;
void* operator new(std::size_t 大小) {
  if (失败倒数 > 0 && --失败倒数 == 0) throw std::bad_alloc();
  // malloc may return null for size 0, which would look like a failure, so at least one byte is
  // requested.
  if (void* 块 = std::malloc(大小 ? 大小 : 1)) return 块;
  throw std::bad_alloc();
}
void operator delete(void* 块) noexcept { std::free(块); }
// The sized form must be replaced as well, since the compiler may call either one and both have to
// match the malloc above.
void operator delete(void* 块, std::size_t) noexcept { std::free(块); }

namespace {

using 对 = std::pair<字符串, 整数>;
using 模型 = std::map<std::string, 整数>;  // std::string 按无符号字节比较，正是字典的次序

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

列<对> 对们(std::initializer_list<std::pair<std::string_view, 整数>> 各对) {
  std::vector<对> 结果;
  for (const auto& [键, 值] : 各对) 结果.emplace_back(串(键), 值);
  return 列<对>::从向量(std::move(结果));
}

模型 展开(const 字典<整数>& 表) {
  模型 结果;
  // Keys arrive in ascending order, so the end is the right hint. A wrong hint would still give a
  // correct map, so this helper does not prove the order.
  for (const auto& [键, 值] : 表) 结果.emplace_hint(结果.end(), std::string(键.视图()), 值);
  return 结果;
}

// 次序也要对：逐个按遍历的顺序比，不只比集合。
void 照模型查(const 字典<整数>& 表, const 模型& 期望) {
  // ASSERT leaves only this helper and not the calling test. With equal sizes, the walk below
  // cannot end early and miss model entries.
  ASSERT_EQ(表.大小(), static_cast<整数>(期望.size()));
  auto 期望位 = 期望.begin();
  for (const auto& [键, 值] : 表) {
    ASSERT_NE(期望位, 期望.end());
    ASSERT_EQ(键.视图(), 期望位->first);
    ASSERT_EQ(值, 期望位->second);
    ++期望位;
  }
  // Walking and looking up take different routes, so each key is also looked up on its own.
  for (const auto& [键, 值] : 期望) ASSERT_EQ(字典查找(键, 表), 可有(值)) << 键;
}

}  // namespace

TEST(字典术, 按无符号字节排好键) {
  字典<整数> 表;
  // The explicit length 2 keeps the zero byte in the key. Values count up from 0 in this order,
  // which is why "a" maps to 1, "" to 3 and "a\0" to 4 below.
  const std::string_view 各键[] = {"b", "a", "ab", "", std::string_view("a\0", 2), "a\x01", "\xff", "\x80", "B", "中", "é", "aa"};
  整数 值 = 0;
  for (std::string_view 键 : 各键) 表 = 字典插入(串(键), 值++, 表);
  std::vector<std::string> 次序;
  for (const auto& [键, _] : 表) 次序.emplace_back(键.视图());
  EXPECT_EQ(次序, (std::vector<std::string>{"", "B", "a", std::string("a\0", 2), "a\x01", "aa", "ab", "b",
                                            "\x80", "é", "中", "\xff"}));
  EXPECT_EQ(字典大小(表), 12);
  EXPECT_EQ(字典查找("a", 表), 可有(整数{1}));
  EXPECT_EQ(字典查找(std::string_view("a\0", 2), 表), 可有(整数{4}));
  EXPECT_EQ(字典查找("", 表), 可有(整数{3}));
  for (std::string_view 没有 : {"c", "a\x02", "abc", "中文"}) {
    SCOPED_TRACE(没有);
    EXPECT_EQ(字典查找(没有, 表), 可无);
    EXPECT_EQ(字典有键吗(没有, 表), 阴);
  }
  EXPECT_EQ(字典有键吗("中", 表), 阳);
  EXPECT_EQ(字典查找("任何", 字典<整数>()), 可无);
}

TEST(字典术, 插入删除换值都给新字典而旧的照旧) {
  const 字典<字符串> 空的;
  const 字典<字符串> 一 = 字典插入("甲", 字符串("一"), 空的);
  const 字典<字符串> 二 = 字典插入("乙", 字符串("二"), 一);
  const 字典<字符串> 换 = 字典插入("甲", 字符串("壹"), 二);
  const 字典<字符串> 删 = 字典删除("乙", 换);
  const 字典<字符串> 删空 = 字典删除("甲", 删);
  EXPECT_TRUE(空的.为空());
  EXPECT_EQ(字典大小(一), 1);
  EXPECT_EQ(字典大小(二), 2);
  EXPECT_EQ(字典大小(换), 2);
  EXPECT_EQ(字典查找("甲", 二), 可有(字符串("一")));
  EXPECT_EQ(字典查找("甲", 换), 可有(字符串("壹")));
  EXPECT_EQ(字典查找("乙", 删), 可无);
  EXPECT_EQ(字典查找("乙", 换), 可有(字符串("二")));
  EXPECT_TRUE(删空.为空());
  // Removing a key that is not there yields an equal dictionary and is not an error.
  EXPECT_EQ(字典删除("没有", 二), 二);  // 没有的键：原样
  EXPECT_EQ(字典删除("没有", 空的), 空的);
  EXPECT_EQ(删空, 空的);
  EXPECT_FALSE(二 == 换);
}

TEST(字典术, 独有的字典就地改而共用的复制) {
  字典<整数> 表 = 对列转字典(对们({{"a", 1}, {"b", 2}, {"c", 3}}));
  // Remembers the address of the stored value. An equal address after the change shows that it was
  // made in place, a different one that it was copied.
  const 整数* 原处 = 表.找("b");
  表 = 字典插入("b", 20, std::move(表));  // 独一份：改的就是原来那片叶
  EXPECT_EQ(表.找("b"), 原处);
  EXPECT_EQ(*原处, 20);
  const 字典<整数> 留着 = 表;
  表 = 字典插入("b", 200, std::move(表));  // 与 留着 共用：复制，留着 的不动
  // 留着 still holds the old value at 原处, so a change in place here would alter both dictionaries.
  EXPECT_NE(表.找("b"), 原处);
  EXPECT_EQ(字典查找("b", 留着), 可有(整数{20}));
  EXPECT_EQ(字典查找("b", 表), 可有(整数{200}));
  表 = 字典删除("a", std::move(表));
  EXPECT_EQ(展开(留着), (模型{{"a", 1}, {"b", 20}, {"c", 3}}));
  EXPECT_EQ(展开(表), (模型{{"b", 200}, {"c", 3}}));
}

TEST(字典术, 与对列互相转换) {
  struct {
    const char* 名;
    列<对> 对列;
    模型 期望;
  } 用例[] = {
      {"空", 对们({}), {}},
      {"一个", 对们({{"k", 1}}), {{"k", 1}}},
      {"乱序", 对们({{"c", 3}, {"a", 1}, {"b", 2}}), {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"同键后面的算数", 对们({{"x", 1}, {"y", 2}, {"x", 3}, {"x", 4}}), {{"x", 4}, {"y", 2}}},
      {"开头相同", 对们({{"abc", 3}, {"a", 1}, {"ab", 2}, {"", 0}}), {{"", 0}, {"a", 1}, {"ab", 2}, {"abc", 3}}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    const 字典<整数> 表 = 对列转字典(例.对列);
    照模型查(表, 例.期望);
    // 一个个插入得到的是同一个字典；转回对列是排好的
    字典<整数> 逐个;
    // Moving the dictionary in and assigning the result back keeps a single owner, so the in-place
    // path is compared with building all at once.
    for (const auto& [键, 值] : 例.对列) 逐个 = 字典插入(键, 值, std::move(逐个));
    EXPECT_EQ(表, 逐个);
    // This local hides the helper function of the same name for the rest of the loop body.
    std::vector<std::pair<std::string, 整数>> 对们;
    for (const auto& [键, 值] : 字典转对列(表)) 对们.emplace_back(键.视图(), 值);
    EXPECT_EQ(对们, (std::vector<std::pair<std::string, 整数>>(例.期望.begin(), 例.期望.end())));
    std::vector<std::string> 键们, 期望键们;
    for (const 字符串& 键 : 字典各键(表)) 键们.emplace_back(键.视图());
    for (const auto& [键, _] : 例.期望) 期望键们.push_back(键);
    EXPECT_EQ(键们, 期望键们);
  }
}

// 随机的插入、换值、删除对照 std::map；每隔一段留下一个版本，最后逐个核对它们都没被后来的改动碰到。
TEST(字典术, 随机操作对照标准映射且各版本互不影响) {
  std::mt19937 随机(2029);
  // 键从小字母表里取，长短不一：开头相同、含零字节、高位字节的都常见
  const std::string 字母("ab\0\xff", 4);
  // Keys have 0 to 4 letters out of 4, so only 341 different ones exist. Over 20000 steps most
  // operations therefore meet keys that were used before.
  auto 造键 = [&] {
    std::string 键;
    for (int 长 = 随机() % 5; 长 > 0; --长) 键 += 字母[随机() % 字母.size()];
    return 键;
  };
  字典<整数> 表;
  模型 对照;
  std::vector<std::pair<字典<整数>, 模型>> 版本;
  for (int 步 = 0; 步 < 20000; ++步) {
    const std::string 键 = 造键();
    if (随机() % 3 == 0) {
      表 = 字典删除(键, std::move(表));
      对照.erase(键);
    } else {
      表 = 字典插入(串(键), 步, std::move(表));
      对照[键] = 步;
    }
    // Keeping a copy makes the tree shared, so the steps after it must copy what they change. One
    // version is kept at step 0 and every 500 steps after.
    if (步 % 500 == 0) 版本.emplace_back(表, 对照);
    ASSERT_EQ(字典查找(键, 表), 对照.count(键) ? 可有(对照[键]) : 可无) << 步;
  }
  for (const auto& [旧表, 旧对照] : 版本) {
    照模型查(旧表, 旧对照);
    照模型查(对列转字典(字典转对列(旧表)), 旧对照);  // 一次造好的与一个个插入的一样
  }
  照模型查(表, 对照);
}

TEST(字典术, 一百万个条目) {
#if defined(TOVRA_SANITIZE_BUILD)
  constexpr int 个数 = 200000;  // 消毒器下每次分配慢几十倍，查内存错误这些就够
#else
  constexpr int 个数 = 1000000;
#endif
  std::mt19937_64 随机(1);
  std::vector<对> 条目;
  for (int 序 = 0; 序 < 个数; ++序) 条目.emplace_back(串("用户:" + std::to_string(随机())), 序);
  const 字典<整数> 表 = 对列转字典(列<对>::从向量(条目));
  // Holds only if the 64-bit random numbers do not repeat. The fixed seed makes the outcome the
  // same on each run.
  ASSERT_EQ(字典大小(表), 个数);
  for (const auto& [键, 值] : 条目) ASSERT_EQ(字典查找(键, 表), 可有(值));
  // 一千次各留旧版本的改动：旧的都照旧
  字典<整数> 新 = 表;
  // Passes 新 without moving it, so the old dictionary is still held during each insertion.
  for (int 序 = 0; 序 < 1000; ++序) 新 = 字典插入(条目[序].first, -序, 新);
  for (int 序 = 0; 序 < 1000; ++序) {
    ASSERT_EQ(字典查找(条目[序].first, 表), 可有(整数{序}));
    ASSERT_EQ(字典查找(条目[序].first, 新), 可有(整数{-序}));
  }
  字符串 上一个;
  整数 走过 = 0;
  for (const auto& [键, 值] : 新) {
    if (走过++ > 0) {
      // The strict comparison rejects equal neighbours as well as a wrong order. The first entry
      // has no predecessor and is skipped.
      ASSERT_LT(上一个.视图(), 键.视图());
    }
    上一个 = 键;
  }
  EXPECT_EQ(走过, 个数);
}

// 插入、删除、一次造好，每一次分配都试着让它失败：共用的原字典照旧，独有的改到一半也不坏、不漏
// （消毒构建查漏）。
TEST(字典术, 改到一半要不到内存时字典都完整) {
  std::vector<对> 条目;
  模型 对照;
  for (int 序 = 0; 序 < 200; ++序) {
    // 7919 and 1000 share no factor, so the 200 keys are all different, and they come unsorted: 0,
    // 919, 838, 757 and so on.
    条目.emplace_back(串("键" + std::to_string(序 * 7919 % 1000)), 序);
    对照[std::string(条目.back().first.视图())] = 序;
  }
  const 字典<整数> 原 = 对列转字典(列<对>::从向量(条目));
  const auto 试 = [&](auto 改) {
    // Fails the first allocation, then the second, and so on until the operation finishes without
    // throwing. An operation with 3 allocations runs four times.
    for (int 第 = 1;; ++第) {
      失败倒数 = 第;
      bool 抛了 = false;
      try {
        改();
      } catch (const std::bad_alloc&) {
        抛了 = true;
      }
      // Must be cleared before the check, because a countdown left over from a successful run
      // could fire inside the check itself.
      失败倒数 = 0;
      照模型查(原, 对照);
      if (!抛了) return;
    }
  };
  试([&] { (void)字典插入("新键", 1, 原); });
  试([&] { (void)字典插入("键7", -1, 原); });
  试([&] { (void)字典删除("键7", 原); });
  试([&] { (void)对列转字典(列<对>::从向量(条目)); });
  试([&] {
    // Built anew on each attempt, so a dictionary abandoned halfway never carries over. The
    // failure can strike the build, one of the 50 insertions or the removal.
    字典<整数> 独有 = 对列转字典(列<对>::从向量(条目));
    for (int 序 = 0; 序 < 50; ++序) 独有 = 字典插入(串("添" + std::to_string(序)), 序, std::move(独有));
    独有 = 字典删除("键7", std::move(独有));
  });
}

// 一个键是下一个的开头时，树成一条很深的链：遍历、比较、改动与销毁都不能按层递归。
TEST(字典术, 很深的树不压栈) {
  constexpr std::size_t 深 = 30000;
  std::size_t 走过 = 0, 顺序对的 = 0;
  整数 删后大小 = 0;
  bool 删后不同 = false;
  在小栈上跑([&] {
    const 字符串 长 = 串(std::string(深, 'a'));
    字典<整数> 表;
    for (std::size_t 长度 = 深; 长度 >= 1; --长度)  // 由长到短插：每次都在根上添一层
      表 = 字典插入(长.尾段(深 - 长度), static_cast<整数>(长度), std::move(表));
    // From here the tree has two holders, so the removal and the replacement below cannot simply
    // change it in place.
    const 字典<整数> 留着 = 表;
    表 = 字典删除(长.尾段(0), std::move(表));  // 最深的那片叶
    表 = 字典插入(长.尾段(1), 0, std::move(表));
    // A shorter run of "a" sorts before a longer one, so the k-th entry visited has length k and
    // value k.
    for (const auto& 条目 : 留着) 顺序对的 += 条目.second == static_cast<整数>(++走过);
    删后大小 = 表.大小();
    删后不同 = !(表 == 留着);
  });  // 两个字典都在小栈上销毁
  EXPECT_EQ(走过, 深);
  EXPECT_EQ(顺序对的, 深);
  // The removal takes one entry away, and the insertion after it only replaces a value, since that
  // key is already there.
  EXPECT_EQ(删后大小, static_cast<整数>(深 - 1));
  EXPECT_TRUE(删后不同);
}
