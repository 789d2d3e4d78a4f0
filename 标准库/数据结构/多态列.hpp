/// @file
/// 列的基本操作。谓词是任何以一个元素为参数、返回爻的可调用物（也可以先绑好前面的参数）。
#pragma once

#include <concepts>
#include <functional>
#include <utility>
#include <vector>

#include "运行时支持库/原生/值.hpp"

/// 模块 标准库/数据结构/多态列：列的基本操作。
namespace 标准库::数据结构::多态列 {

void 初始化();

/// 以一个 T 为参数、返回爻的可调用物。
template <class 函数, class T>
concept 谓词 = requires(函数& 判断, const T& 元素) {
  { std::invoke(判断, 元素) } -> std::convertible_to<爻>;
};

/// 元素个数。
template <class T>
整数 长度(const 列<T>& 各元素) {
  return 各元素.长度();
}

/// 没有元素时为阳。
template <class T>
爻 是空列吗(const 列<T>& 各元素) {
  return 爻(各元素.为空());
}

/// 倒过来的新列。
template <class T>
列<T> 反转(const 列<T>& 各元素) {
  列<T> 结果;
  // Each element goes in front of the earlier ones, so 1, 2, 3 grows as (1), (2, 1), (3, 2, 1).
  for (const T& 元素 : 各元素) 结果 = 列<T>::接上(元素, std::move(结果));
  return 结果;
}

/// 每个元素经 变换 后成的新列，顺序不变。
template <class T, class 函数>
auto 映射(函数&& 变换, const 列<T>& 各元素) {
  using 结果类型 = std::decay_t<std::invoke_result_t<函数&, const T&>>;
  // Results are gathered in a vector because a list grows at its front; attaching them one by one
  // would reverse the order.
  std::vector<结果类型> 暂;
  // std::invoke lets 变换 be a member pointer as well as a function or lambda.
  for (const T& 元素 : 各元素) 暂.push_back(std::invoke(变换, 元素));
  return 列<结果类型>::从向量(std::move(暂));
}

/// 使 判断 为阳的元素个数；判断对每个元素都调用。
template <class T, class 函数>
  requires 谓词<函数, T>
整数 符合个数(函数&& 判断, const 列<T>& 各元素) {
  整数 个数 = 0;
  for (const T& 元素 : 各元素)
    if (static_cast<爻>(std::invoke(判断, 元素))) ++个数;
  return 个数;
}

/// 每个元素都使 判断 为阳；空列为阳。判断对每个元素都调用，有一个不符合之后也照样调用。
template <class T, class 函数>
  requires 谓词<函数, T>
爻 全部符合(函数&& 判断, const 列<T>& 各元素) {
  bool 全符合 = true;
  // Leaving at the first mismatch would skip the remaining calls, and with them any side effects
  // of 判断.
  for (const T& 元素 : 各元素)
    if (!static_cast<爻>(std::invoke(判断, 元素))) 全符合 = false;
  return 爻(全符合);
}

}  // namespace 标准库::数据结构::多态列
