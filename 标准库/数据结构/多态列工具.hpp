/// @file
/// 列的工具：切分、排序、查找、映射、筛选与折叠。都不按元素递归：千万个元素的列也不压栈。
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "标准库/数据结构/多态列.hpp"
#include "运行时支持库/原生/值.hpp"

/// 模块 标准库/数据结构/多态列工具：列的工具。
namespace 标准库::数据结构::多态列工具 {

void 初始化();

/// 在使 判断 为阳的元素（分隔元素，本身丢掉）处把列切成段，按顺序成列。
/// 空列给空列（一段也没有）；否则 s 个分隔元素给 s + 1 段，开头、结尾或相邻的分隔元素给出空段。
template <class T, class 函数>
  requires 多态列::谓词<函数, T>
列<列<T>> 元素分隔(函数&& 判断, const 列<T>& 各元素) {
  if (各元素.为空()) return {};
  // 先把一段收进向量，再从后往前接成列：不递归，长列也不压栈；向量的缓冲各段轮流用。
  std::vector<列<T>> 各段;
  std::vector<T> 当前;
  const auto 收段 = [&各段, &当前] {
    列<T> 段;
    for (auto 位 = 当前.rbegin(); 位 != 当前.rend(); ++位) 段 = 列<T>::接上(std::move(*位), std::move(段));
    当前.clear();
    各段.push_back(std::move(段));
  };
  for (const T& 元素 : 各元素) {
    if (static_cast<爻>(std::invoke(判断, 元素)))
      收段();
    else
      当前.push_back(元素);
  }
  收段();
  return 列<列<T>>::从向量(std::move(各段));
}

/// 以两个 T 为参数、答“前一个排在后一个之前”的可调用物（答 爻 或 bool）。
template <class 函数, class T>
concept 比较 = requires(函数& 小于, const T& 甲, const T& 乙) {
  { static_cast<bool>(std::invoke(小于, 甲, 乙)) };
};

namespace 细节 {

/// 稳定的归并排序，就地排 元素：先把每 32 个插入排序，再自底向上两两归并，在 元素 与一块一样大的缓冲之间来回；
/// 不递归。相等的（互不小于）保持原来的先后。
template <class T, class 函数>
void 稳定排序向量(std::vector<T>& 元素, 函数& 小于) {
  const auto 前 = [&小于](const T& 甲, const T& 乙) { return static_cast<bool>(std::invoke(小于, 甲, 乙)); };
  const std::size_t 个数 = 元素.size();
  constexpr std::size_t 段长 = 32;
  for (std::size_t 起 = 0; 起 < 个数; 起 += 段长) {
    const std::size_t 止 = std::min(个数, 起 + 段长);
    for (std::size_t 位 = 起 + 1; 位 < 止; ++位) {
      if (!前(元素[位], 元素[位 - 1])) continue;
      T 拿着 = std::move(元素[位]);
      std::size_t 空 = 位;
      do {
        元素[空] = std::move(元素[空 - 1]);
        --空;
      } while (空 > 起 && 前(拿着, 元素[空 - 1]));
      元素[空] = std::move(拿着);
    }
  }
  if (个数 <= 段长) return;
  // 元素先挪进缓冲：T 不必能默认构造，挪空了的元素照样可以再赋值
  std::vector<T> 缓冲(std::make_move_iterator(元素.begin()), std::make_move_iterator(元素.end()));
  std::vector<T>* 源 = &缓冲;
  std::vector<T>* 去 = &元素;
  for (std::size_t 宽 = 段长; 宽 < 个数; 宽 *= 2) {
    for (std::size_t 起 = 0; 起 < 个数; 起 += 2 * 宽) {
      std::size_t 左 = 起, 右 = std::min(个数, 起 + 宽);
      const std::size_t 左止 = 右, 右止 = std::min(个数, 起 + 2 * 宽);
      std::size_t 写 = 起;
      while (左 < 左止 && 右 < 右止) (*去)[写++] = std::move(前((*源)[右], (*源)[左]) ? (*源)[右++] : (*源)[左++]);
      while (左 < 左止) (*去)[写++] = std::move((*源)[左++]);
      while (右 < 右止) (*去)[写++] = std::move((*源)[右++]);
    }
    std::swap(源, 去);
  }
  if (源 != &元素) 元素.swap(缓冲);
}

}  // namespace 细节

/// 按 小于 排好的新列：小于(甲, 乙) 为真时甲在乙之前；相等的（互不小于）保持原来的先后（稳定）。
/// 小于：两个元素 → 爻 或 bool，须是严格弱序（如 甲 < 乙）。各元素：要排的列，不变。
/// 比较 O(n log n) 次，另用与元素一样多的一块缓冲；不递归。
template <class T, class 函数>
  requires 比较<函数, T>
列<T> 稳定排序(函数&& 小于, const 列<T>& 各元素) {
  std::vector<T> 元素 = 各元素.转向量();
  细节::稳定排序向量(元素, 小于);
  return 列<T>::从向量(std::move(元素));
}

/// 第一个使 判断 为阳的元素，或可无；找到就不再往后判断。
template <class T, class 函数>
  requires 多态列::谓词<函数, T>
可选值<T> 首个符合(函数&& 判断, const 列<T>& 各元素) {
  for (const T& 元素 : 各元素)
    if (static_cast<爻>(std::invoke(判断, 元素))) return 元素;
  return 可无;
}

/// 使 判断 为阳的各元素按原来的顺序成的新列；判断对每个元素调用一次。
template <class T, class 函数>
  requires 多态列::谓词<函数, T>
列<T> 筛选(函数&& 判断, const 列<T>& 各元素) {
  std::vector<T> 留下;
  for (const T& 元素 : 各元素)
    if (static_cast<爻>(std::invoke(判断, 元素))) 留下.push_back(元素);
  return 列<T>::从向量(std::move(留下));
}

/// 从左往右折叠：累积 = 合(累积, 元素)，从 初值 起依次对每个元素；答最后的累积（空列答 初值）。
/// 合：(累积, 元素) → 新的累积。
template <class T, class 累积类, class 函数>
  requires std::invocable<函数&, 累积类, const T&>
累积类 折叠(函数&& 合, 累积类 初值, const 列<T>& 各元素) {
  for (const T& 元素 : 各元素) 初值 = std::invoke(合, std::move(初值), 元素);
  return 初值;
}

/// 倒过来的新列（同 多态列::反转）。
using 多态列::反转;
/// 每个元素经 变换 后成的新列（同 多态列::映射）。
using 多态列::映射;

}  // namespace 标准库::数据结构::多态列工具
