// 与对照并排量的基准共用的几个小函数：读环境变量里的轮数、计一段的秒数、取中位数。
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace 对比公用 {

// 环境变量 名 里的正整数，没设或不是正数时为 默认。
inline int 环境整数(const char* 名, int 默认) {
  const char* 值 = std::getenv(名);
  // atoi stops at the first non-digit, so "12x" counts as 12, while "abc", "0" and "-3" give 默认.
  return 值 && std::atoi(值) > 0 ? std::atoi(值) : 默认;
}

// 做 一次用的秒数（单调时钟）。
inline double 秒数(const std::function<void()>& 做) {
  const auto 起 = std::chrono::steady_clock::now();
  做();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - 起).count();
}

// 各值的中位数（偶数个时取中间两个的平均）。
inline double 中位数(std::vector<double> 值) {
  // 值 is a copy, so the caller's round order survives the sort.
  std::sort(值.begin(), 值.end());
  const std::size_t 中 = 值.size() / 2;
  // For 1, 3, 10, 20 中 is 2 and the result is (3 + 10) / 2 = 6.5. The vector must not be empty.
  return 值.size() % 2 ? 值[中] : (值[中 - 1] + 值[中]) / 2;
}

}  // namespace 对比公用
