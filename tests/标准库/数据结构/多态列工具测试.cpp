/*
 * Checks the list tools: splitting at matching elements, stable sorting, finding, filtering and
 * folding. Small tables fix the exact results and the order of evaluation, and a reference sort
 * confirms stability over many lengths. The large cases show that work, and in the last test also
 * destruction, does not use stack in proportion to the length. That test runs inside a small-stack
 * helper and hands out only plain numbers for checking.
 */
#include "标准库/数据结构/多态列工具.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/工具/小栈线程.hpp"

#include "标准库/数据结构/字符串术.hpp"

using 标准库::数据结构::多态列工具::元素分隔;
using namespace 标准库::数据结构::字符串术;
using 标准库::数据结构::多态列::映射;
using 测试工具::在小栈上跑;

namespace {

// 各段写成向量，便于比较。
template <class T>
std::vector<std::vector<T>> 展开(const 列<列<T>>& 各段) {
  // Copies into nested vectors, so that empty segments show up in the comparison as empty vectors.
  std::vector<std::vector<T>> 结果;
  for (const 列<T>& 段 : 各段) 结果.push_back(段.转向量());
  return 结果;
}

std::vector<std::vector<std::string>> 展开串(const 列<列<字符串>>& 各段) {
  std::vector<std::vector<std::string>> 结果;
  for (const 列<字符串>& 段 : 各段) {
    结果.emplace_back();
    for (const 字符串& 字 : 段) 结果.back().emplace_back(字.视图());
  }
  return 结果;
}

}  // namespace

TEST(元素分隔, 在空格处切开字符且留下空段) {
  const auto 是空格 = [](const 字符串& 字) { return 字符串相等吗(字, " "); };
  using 段 = std::vector<std::string>;
  // An empty text gives no segment at all, yet a lone separator gives two empty ones. Otherwise n
  // separators give n + 1 segments.
  struct { const char* 文字; std::vector<段> 期望; } 用例[] = {
      {" a  b", {{}, {"a"}, {}, {"b"}}},
      {"", {}},
      {" ", {{}, {}}},
      {"GET / HTTP/1.1", {{"G", "E", "T"}, {"/"}, {"H", "T", "T", "P", "/", "1", ".", "1"}}},
      {"中 é", {{"中"}, {"é"}}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.文字);
    EXPECT_EQ(展开串(元素分隔(是空格, 串转通字符(字符串::复制(例.文字)))), 例.期望);
  }
}

TEST(元素分隔, 谓词可以先绑好参数) {
  const auto 相等 = [](整数 甲, 整数 乙) { return 爻(甲 == 乙); };
  const 列<整数> 各数 = 列<整数>::从向量({1, 0, 2, 3, 0});
  // Binding 0 as the first argument leaves a predicate of one argument. The trailing 0 in the
  // input produces the final empty segment.
  EXPECT_EQ(展开(元素分隔(std::bind_front(相等, 0), 各数)),
            (std::vector<std::vector<整数>>{{1}, {2, 3}, {}}));
}

TEST(元素分隔, 长列不压栈) {
  std::vector<整数> 元素(1000000, 1);
  for (std::size_t 第 = 0; 第 < 元素.size(); 第 += 3) 元素[第] = 0;
  const 列<列<整数>> 各段 = 元素分隔([](整数 数) { return 爻(数 == 0); }, 列<整数>::从向量(元素));
  // Zeros stand at 0, 3, ... 999999, which is 333334 of them, so there is one segment more.
  EXPECT_EQ(各段.长度(), 333335);
  // The first segment is empty because element 0 is a separator. The second holds elements 1 and
  // 2.
  EXPECT_EQ(各段.尾().头().长度(), 2);
}

namespace {

using 标准库::数据结构::多态列工具::稳定排序;
using 标准库::数据结构::多态列工具::首个符合;
using 标准库::数据结构::多态列工具::筛选;
using 标准库::数据结构::多态列工具::折叠;

// 排序的对照：按 (键, 原来的位置) 排，正是按键的稳定排序。
std::vector<std::pair<整数, 整数>> 照着排(std::vector<std::pair<整数, 整数>> 元素) {
  // Pairs compare by key and then by position, and positions are unique, so the unstable std::sort
  // has just one possible result here.
  std::sort(元素.begin(), 元素.end());
  return 元素;
}

}  // namespace

TEST(稳定排序, 各种长度与重复的键都稳定) {
  std::mt19937 随机(29);
  // 段长 32 上下、归并轮数的边上，以及全同、已排好、倒序
  for (const std::size_t 个数 : {0, 1, 2, 31, 32, 33, 64, 65, 100, 1000, 4097}) {
    for (const int 键种数 : {1, 3, 1000000}) {
      SCOPED_TRACE(std::to_string(个数) + " 个，键 " + std::to_string(键种数) + " 种");
      std::vector<std::pair<整数, 整数>> 元素;  // (键, 原来的位置)
      for (std::size_t 位 = 0; 位 < 个数; ++位) 元素.emplace_back(随机() % 键种数, 位);
      // Looks at the key only. Comparing the position too would hide a sort that swaps elements
      // with equal keys.
      const auto 按键 = [](const auto& 甲, const auto& 乙) { return 甲.first < 乙.first; };
      const auto 结果 = 稳定排序(按键, 列<std::pair<整数, 整数>>::从向量(元素)).转向量();
      EXPECT_EQ(结果, 照着排(元素));
    }
  }
  const 列<整数> 倒着 = 列<整数>::从向量({5, 4, 3, 2, 1});
  EXPECT_EQ(稳定排序([](整数 甲, 整数 乙) { return 爻(甲 < 乙); }, 倒着).转向量(), (std::vector<整数>{1, 2, 3, 4, 5}));
  EXPECT_EQ(倒着.转向量(), (std::vector<整数>{5, 4, 3, 2, 1}));  // 原来的列不变
  EXPECT_EQ(稳定排序(std::greater<>(), 列<整数>::从向量({1, 3, 2})).转向量(), (std::vector<整数>{3, 2, 1}));
  const 列<字符串> 各串 = {"b", "a", "c", "a"};
  EXPECT_EQ(稳定排序([](const 字符串& 甲, const 字符串& 乙) { return 甲.视图() < 乙.视图(); }, 各串),
            (列<字符串>{"a", "a", "b", "c"}));
}

TEST(列工具, 首个符合找到就停) {
  int 判断次数 = 0;
  const auto 大于二 = [&判断次数](整数 数) {
    ++判断次数;
    return 爻(数 > 2);
  };
  struct {
    std::vector<整数> 元素;
    可选值<整数> 期望;
    int 判断次数;
  } 用例[] = {
      {{1, 5, 3, 7}, 5, 2}, {{1, 2}, 可无, 2}, {{}, 可无, 0}, {{9}, 9, 1},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.元素.size());
    // The counter is shared by all rows through the lambda's capture, so it must be reset before
    // each search. For {1, 5, 3, 7} the search tests 1 and 5 and stops at 2.
    判断次数 = 0;
    EXPECT_EQ(首个符合(大于二, 列<整数>::从向量(例.元素)), 例.期望);
    EXPECT_EQ(判断次数, 例.判断次数);
  }
}

TEST(列工具, 筛选与折叠保持顺序) {
  const 列<整数> 各数 = 列<整数>::从向量({3, 1, 4, 1, 5, 9, 2, 6});
  const auto 是奇数 = [](整数 数) { return 爻(数 % 2 != 0); };
  EXPECT_EQ(筛选(是奇数, 各数).转向量(), (std::vector<整数>{3, 1, 1, 5, 9}));
  EXPECT_TRUE(筛选(是奇数, 列<整数>()).为空());
  EXPECT_EQ(筛选([](整数) { return 阳; }, 各数), 各数);
  EXPECT_EQ(折叠([](整数 和, 整数 数) { return 和 + 数; }, 整数{0}, 各数), 31);
  EXPECT_EQ(折叠([](整数 和, 整数 数) { return 和 + 数; }, 整数{7}, 列<整数>()), 7);
  // 从左往右：前面的先合进去
  const auto 接上 = [](std::string 累积, const 字符串& 字) { return 累积 + std::string(字.视图()); };
  EXPECT_EQ(折叠(接上, std::string(">"), 列<字符串>{"甲", "乙", "丙"}), ">甲乙丙");
  EXPECT_EQ(标准库::数据结构::多态列工具::反转(各数).头(), 6);
}

TEST(列工具, 一千万个元素不压栈) {
#if defined(TOVRA_SANITIZE_BUILD)
  constexpr 整数 个数 = 1000000;  // 消毒器下每次分配慢几十倍：查内存错误一百万个就够，压栈与否看的是小栈
#else
  constexpr 整数 个数 = 10000000;
#endif
  整数 最小 = -1, 个数一 = 0, 和 = 0, 筛后 = 0;
  bool 排好了 = true;
  // The lists exist only inside this lambda, so building, sorting, mapping, filtering and
  // destroying them all happen on the small stack. The captured results are checked outside it.
  在小栈上跑([&] {
    std::mt19937_64 随机(10);
    std::vector<整数> 元素(个数);
    for (整数& 数 : 元素) 数 = static_cast<整数>(随机() % 1000000);
    const 列<整数> 各数 = 列<整数>::从向量(std::move(元素));
    const 列<整数> 排好 = 稳定排序(std::less<>(), 各数);
    // The values run from 0 to 999999, so -1 is below any first element.
    整数 上一个 = -1;
    for (整数 数 : 排好) {
      排好了 = 排好了 && 上一个 <= 数;
      上一个 = 数;
    }
    最小 = 排好.头();
    个数一 = 排好.长度();
    // The sums before and after sorting must cancel to 0, which catches elements that were lost or
    // replaced with a changed total.
    和 = 折叠([](整数 累积, 整数 数) { return 累积 + 数; }, 整数{0}, 各数) -
        折叠([](整数 累积, 整数 数) { return 累积 + 数; }, 整数{0}, 排好);
    // Halving gives at most 999999 / 2 = 499999, so each element passes the filter and the length
    // must equal 个数.
    筛后 = 筛选([](整数 数) { return 爻(数 < 500000); }, 映射([](整数 数) { return 数 / 2; }, 各数)).长度();
  });  // 几个千万元素的列都在小栈上销毁
  EXPECT_TRUE(排好了);
  EXPECT_EQ(个数一, 个数);
  EXPECT_GE(最小, 0);
  EXPECT_EQ(和, 0);
  EXPECT_EQ(筛后, 个数);
}
