// 随机数的原生函数：程序的伪随机发生器（程序入口播种），以及系统的熵。
#pragma once

#include <cstdint>
#include <utility>

#include "运行时支持库/原生/值.hpp"

// 把程序的伪随机发生器（xoshiro256**，状态由 splitmix64 从种子展开）播种为 种子。
void Tovra_随机_播种(整数 种子);
// 发生器的下一个 64 位。
std::uint64_t Tovra_随机_下一个();
// 系统熵（getrandom）的 个数 个字节，被信号打断或给得不够就接着取。个数 为 0 到字节串长度上限。
// 成功为 (0, 字节)，失败为 (−errno, 空)；个数 超出范围为 (−EINVAL, 空)。
[[nodiscard]] std::pair<整数, 字节串> Tovra_随机_系统熵(整数 个数);
