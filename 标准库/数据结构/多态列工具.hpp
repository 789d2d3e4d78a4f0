/// @file
/// 列的工具。
#pragma once

#include <functional>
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

}  // namespace 标准库::数据结构::多态列工具
