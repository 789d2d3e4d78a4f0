// 字符串术按字符走的各操作在 64 KiB、1 MiB、16 MiB 的混合文字上的耗时；
// 跑完给出每个操作 16 MiB 与 1 MiB（以及 1 MiB 与 64 KiB）的耗时之比，线性的应接近 16。
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "标准库/数据结构/多态列工具.hpp"
#include "标准库/数据结构/字符串术.hpp"
#include "运行时支持库/原生/程序入口.hpp"

using namespace 标准库::数据结构::字符串术;
using 标准库::数据结构::多态列工具::元素分隔;

namespace {

// Times string operations on texts of three sizes, each 16 times the one before, to show whether
// cost grows linearly. main prepares the texts in 文字库, registers every operation for each size and
// runs them through 记录报告, which prints as usual and keeps the times. The closing table divides
// those times between neighbouring sizes.
constexpr std::size_t 各大小[] = {64u << 10, 1u << 20, 16u << 20};
constexpr std::string_view 终点 = "«终点»";

// ASCII 与多字节字符混排的文字，以一个独一无二的终点记号结尾（从左搜索要走完全文）。
字符串 造文字(std::size_t 大小) {
  static const std::string_view 词[] = {
      "the", "quick", "path/to", "index.html", "&", "<a href=", "文件", "目录",
      "中文字符", "数据结构", "é", "naïve", "über", "😀", "x", "Größe",
  };
  // A fixed seed gives the same text on every run, so results can be compared.
  std::mt19937 随机(20240611);
  std::uniform_int_distribution<std::size_t> 选(0, std::size(词) - 1);
  std::string 文字;
  文字.reserve(大小 + 64);
  // Stops on whole words, so the finished text is at least 大小 bytes and at most 12 more; the 64
  // spare bytes reserved above cover that.
  while (文字.size() + 终点.size() < 大小) {
    文字 += 词[选(随机)];
    文字 += ' ';
  }
  文字 += 终点;
  return 字符串::复制(文字);
}

// 每种大小备足多份各自分配的文字（合计不少于 64 MiB），每次迭代轮换一份：
// 各大小都从内存读，比值量的是工作量，而不是小文字还在缓存里。
constexpr std::size_t 每组至少 = 64u << 20;

struct 文字组 {
  // The three vectors have equal length, and the same index belongs to one copy of the text.
  std::vector<字符串> 全文, 前缀, 后缀;
};

std::map<std::size_t, 文字组>& 文字库() {
  // Filled by 备文字 before the benchmarks run and only read by them.
  static std::map<std::size_t, 文字组> 库;
  return 库;
}

void 备文字(std::size_t 大小) {
  const 字符串 原 = 造文字(大小);
  文字组& 组 = 文字库()[大小];
  // 64 KiB gives 1024 copies, 1 MiB gives 64 and 16 MiB gives 4, so each size cycles through the
  // same 64 MiB.
  for (std::size_t 份 = 0; 份 < std::max<std::size_t>(2, 每组至少 / 大小); ++份) {
    组.全文.push_back(字符串::复制(原.视图()));
    组.前缀.push_back(字符串::复制(去除串结尾("»", 原).视图()));  // 几乎全文，比较要走完
    组.后缀.push_back(字符串::复制(去除串开头("t", 原).视图()));
  }
}

// 轮换着取第 轮 份。
const 字符串& 取(const std::vector<字符串>& 各份, std::size_t 轮) { return 各份[轮 % 各份.size()]; }
// at throws for a size that was not prepared, instead of silently adding an empty group.
const 文字组& 组(const benchmark::State& 状态) { return 文字库().at(状态.range(0)); }

void 查找替换(benchmark::State& 状态) {
  std::size_t 轮 = 0;
  for (auto _ : 状态) benchmark::DoNotOptimize(串查找替换(取(组(状态).全文, 轮++), "&", "&amp;"));
  状态.SetBytesProcessed(状态.iterations() * 状态.range(0));
}

void 从左搜索(benchmark::State& 状态) {
  const 字符串 目标 = 字符串::复制(终点);
  std::size_t 轮 = 0;
  for (auto _ : 状态) benchmark::DoNotOptimize(串从左搜索单个(目标, 取(组(状态).全文, 轮++)));
  状态.SetBytesProcessed(状态.iterations() * 状态.range(0));
}

void 子字符串(benchmark::State& 状态) {
  // Worked out once from the first copy; it holds for the others because they carry the same text.
  const 整数 中间 = 串长度(组(状态).全文.front()) / 2;
  std::size_t 轮 = 0;
  for (auto _ : 状态)
    benchmark::DoNotOptimize(获取子字符串(中间, 中间 + 64, 取(组(状态).全文, 轮++)));
  // Counts half the text, as reaching the middle means walking about that far.
  状态.SetBytesProcessed(状态.iterations() * 状态.range(0) / 2);
}

// 开头、结尾的测试：缀是几乎全文，比较要走完。
template <std::vector<字符串> 文字组::*缀组, 爻 (*测)(const 字符串&, const 字符串&)>
void 缀测试(benchmark::State& 状态) {
  std::size_t 轮 = 0;
  for (auto _ : 状态) {
    // One index serves both lookups, so the affix and the full text advance together.
    const std::size_t 这份 = 轮++;
    benchmark::DoNotOptimize(测(取(组(状态).*缀组, 这份), 取(组(状态).全文, 这份)));
  }
  状态.SetBytesProcessed(状态.iterations() * 状态.range(0));
}

void 按空格分隔(benchmark::State& 状态) {
  // The predicate takes a string, because 串转通字符 supplies the characters to it as strings.
  const auto 是空格 = [](const 字符串& 字) { return 字符串相等吗(字, " "); };
  std::size_t 轮 = 0;
  for (auto _ : 状态)
    benchmark::DoNotOptimize(元素分隔(是空格, 串转通字符(取(组(状态).全文, 轮++))));
  状态.SetBytesProcessed(状态.iterations() * 状态.range(0));
}

// 照常打印，同时记下每项每次迭代的耗时，跑完算比值。
class 记录报告 : public benchmark::ConsoleReporter {
 public:
  // Calls the base class first to keep the console output, then stores the times under names such
  // as 串查找替换/1048576.
  void ReportRuns(const std::vector<Run>& 各次) override {
    ConsoleReporter::ReportRuns(各次);
    for (const Run& 次 : 各次)
      if (次.run_type == Run::RT_Iteration && !次.error_occurred)
        耗时[次.benchmark_name()] = 次.GetAdjustedRealTime();
  }
  // Values are in the benchmark's own time unit, which cancels out in the ratios.
  std::map<std::string, double> 耗时;
};

}  // namespace

int main(int 参数个数, char** 参数) {
  Tovra_初始化标准库模块();
  // Removes the library's own flags from the arguments, so whatever is left afterwards is reported
  // as unknown.
  benchmark::Initialize(&参数个数, 参数);
  if (benchmark::ReportUnrecognizedArguments(参数个数, 参数)) return 1;
  // Must come before the run, since the benchmarks look up their texts by size.
  for (const std::size_t 大小 : 各大小) 备文字(大小);

  const std::pair<const char*, void (*)(benchmark::State&)> 各项[] = {
      {"串查找替换", 查找替换}, {"串从左搜索单个", 从左搜索}, {"获取子字符串", 子字符串},
      {"串开头是它吗", 缀测试<&文字组::前缀, 串开头是它吗>}, {"串结尾是它吗", 缀测试<&文字组::后缀, 串结尾是它吗>},       {"元素分隔(串转通字符)", 按空格分隔},
  };
  for (const auto& [名, 函数] : 各项) {
    auto* 项 = benchmark::RegisterBenchmark(名, 函数)->Unit(benchmark::kMicrosecond);
    for (const std::size_t 大小 : 各大小) 项->Arg(static_cast<std::int64_t>(大小));
  }

  记录报告 报告;
  benchmark::RunSpecifiedBenchmarks(&报告);
  // 另给 1 MiB 与 64 KiB 之比作对照。
  std::printf("\n耗时之比（线性时约为 16）：  16 MiB / 1 MiB   1 MiB / 64 KiB\n");
  for (const auto& 项 : 各项) {
    const char* 名 = 项.first;  // 具名而非结构化绑定：clang 14 的 lambda 捕获不了结构化绑定
    const auto 取 = [&](std::size_t 大小) {
      // The key has to match the registered name, a slash and the argument exactly as 记录报告 stored
      // it.
      const auto 处 = 报告.耗时.find(std::string(名) + "/" + std::to_string(大小));
      // Zero stands for not measured, for example when a filter left the benchmark out.
      return 处 == 报告.耗时.end() ? 0.0 : 处->second;
    };
    const double 小 = 取(64u << 10), 中 = 取(1u << 20), 大 = 取(16u << 20);
    // Skips an operation lacking any of the three times, which also avoids dividing by zero.
    if (小 <= 0 || 中 <= 0 || 大 <= 0) continue;
    std::printf("  %-24s %8.2f %12.2f\n", 名, 大 / 中, 中 / 小);
  }
  benchmark::Shutdown();
  return 0;
}
