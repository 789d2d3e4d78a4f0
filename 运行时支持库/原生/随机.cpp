/*
 * Keeps one process-wide pseudo-random generator and, apart from it, fetches entropy from the
 * kernel. Seeding replaces all four state words, so equal seeds replay the same sequence.
 */
#include "运行时支持库/原生/随机.hpp"

#include <sys/random.h>

#include <cerrno>

namespace {

// Non-zero from the start, because an all-zero state would yield zeros for ever.
std::uint64_t 状态_[4] = {0x9E3779B97F4A7C15u, 0xBF58476D1CE4E5B9u, 0x94D049BB133111EBu, 1};

std::uint64_t 左旋(std::uint64_t 数, int 位) { return (数 << 位) | (数 >> (64 - 位)); }

}  // namespace

void Tovra_随机_播种(整数 种子) {
  // splitmix64 把一个种子展开成四个字，相近的种子也给出毫不相干的状态，且不会全为零
  std::uint64_t 数 = static_cast<std::uint64_t>(种子);
  for (std::uint64_t& 字 : 状态_) {
    数 += 0x9E3779B97F4A7C15u;
    std::uint64_t 混 = 数;
    混 = (混 ^ (混 >> 30)) * 0xBF58476D1CE4E5B9u;
    混 = (混 ^ (混 >> 27)) * 0x94D049BB133111EBu;
    字 = 混 ^ (混 >> 31);
  }
}

std::uint64_t Tovra_随机_下一个() {
  // Taken from the old state, as is 移; both must come before the exclusive-ors change 状态_[1].
  const std::uint64_t 结果 = 左旋(状态_[1] * 5, 7) * 9;
  const std::uint64_t 移 = 状态_[1] << 17;
  状态_[2] ^= 状态_[0];
  状态_[3] ^= 状态_[1];
  状态_[1] ^= 状态_[2];
  状态_[0] ^= 状态_[3];
  状态_[2] ^= 移;
  状态_[3] = 左旋(状态_[3], 45);
  return 结果;
}

std::pair<整数, 字节串> Tovra_随机_系统熵(整数 个数) {
  if (个数 < 0 || static_cast<std::uint64_t>(个数) > 运行时::串长度上限) return {-EINVAL, 字节串()};
  const auto 总数 = static_cast<std::size_t>(个数);
  串缓冲 缓冲(总数);
  std::size_t 已取 = 0;
  // A count of 0 skips the loop and succeeds with an empty result.
  while (已取 < 总数) {
    // 一次至多给 32 MiB 左右，被信号打断时可能给得少
    const ssize_t 这次 = ::getrandom(缓冲.数据() + 已取, 总数 - 已取, 0);
    if (这次 < 0) {
      if (errno == EINTR) continue;
      return {-errno, 字节串()};
    }
    已取 += static_cast<std::size_t>(这次);
  }
  return {0, std::move(缓冲).成字节串(总数)};
}
