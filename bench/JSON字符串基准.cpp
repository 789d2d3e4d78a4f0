// JSON 字面量的解码在 1、8、64 MiB 上的吞吐，旁边是同样字节的 memcpy：线性的解码各大小的吞吐应相近。
// 字面量里约每 8 个字节有一个转义（47 个字节的一轮段落里 6 个），也夹着多字节的 UTF-8。
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "运行时支持库/原生/JSON字符串.hpp"

namespace {

// Measures how fast a JSON string literal is decoded, with a plain memory copy as the yardstick.
// 造字面量 repeats whole segments, so no escape or UTF-8 character is cut, and closes the quote 4 to
// 15 bytes short of 大小. Both benchmarks build their literal before the timed loop and pass results
// to DoNotOptimize, so the work cannot be optimised away.
字符串 造字面量(std::size_t 大小) {
  static const char* const 段[] = {"plain text ", "\\n", "中文字符", "\\\"quoted\\\"", "a\\\\b", "\\t", "x/y\\/z"};
  std::string 文字 = "\"";
  for (std::size_t 第 = 0; 文字.size() + 16 < 大小; ++第) 文字 += 段[第 % std::size(段)];
  文字 += '"';
  return 字符串::复制(文字);
}

void 解码(benchmark::State& 状态) {
  const 字符串 字面量 = 造字面量(static_cast<std::size_t>(状态.range(0)) << 20);
  for (auto _ : 状态) {
    auto 结果 = Tovra_字符串获取JSON字符串(字面量, 0);
    benchmark::DoNotOptimize(结果);
  }
  // The rate uses the literal's real length, since it falls slightly short of the requested MiB.
  状态.SetBytesProcessed(static_cast<int64_t>(状态.iterations()) * 字面量.字节长度());
}
BENCHMARK(解码)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// 同样大小的复制：每次复制进一块新分配的值，与解码一样付分配与缺页。
void 复制(benchmark::State& 状态) {
  const 字符串 字面量 = 造字面量(static_cast<std::size_t>(状态.range(0)) << 20);
  for (auto _ : 状态) {
    串缓冲 缓冲(字面量.大小());
    std::memcpy(缓冲.数据(), 字面量.数据(), 字面量.大小());
    auto 结果 = std::move(缓冲).成字符串(字面量.大小());
    benchmark::DoNotOptimize(结果);
  }
  状态.SetBytesProcessed(static_cast<int64_t>(状态.iterations()) * 字面量.字节长度());
}
BENCHMARK(复制)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
