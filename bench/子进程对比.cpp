// 子进程对比基准：在同一次运行里交替测我们的和对照的，取各轮的中位数。
//   派生速率：运行("/bin/true") 对一个最简的 C 循环（posix_spawn + waitpid）与 Python 的 subprocess.run，
//             次/秒；另给 运行子进程("/bin/true")（两路收下）的速率作参考。
//   来回 256 MiB：运行子进程("cat", 输入 256 MiB) 同时写入、收下，对 Python 的
//             subprocess.run(["cat"], input=…, capture_output=True)，MiB/s（两边都核对收回的字节）；
//             另给壳管道 head -c 256M /dev/zero | cat | cat >/dev/null（也经两条管道）的数作参考。
// 比值是逐轮比值的中位数；派生在每轮里分八份交替。
// 环境变量 ROUNDS（轮数，默认 5）、SPAWNS（每轮派生次数，默认 400）、PYTHON（默认 /usr/bin/python3）。
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "标准库/操作系统/子进程.hpp"
#include "对比公用.hpp"
#include "运行时支持库/原生/程序入口.hpp"

// Compares the library's process spawning and piping with posix_spawn, Python and a shell
// pipeline. Each measuring function returns a rate, checks the outcome where it can and ends the
// program through 不对 on failure. main runs our side and the references next to each other in every
// round, stores the rates by round, and prints medians at the end.
extern char** environ;

namespace 子进程 = 标准库::操作系统::子进程;

namespace {

using 对比公用::中位数;
using 对比公用::环境整数;
using 对比公用::秒数;

constexpr std::uint64_t 兆 = 1u << 20;

列<字符串> 参(std::vector<std::string> 各个) {
  std::vector<字符串> 串;
  for (const auto& 一个 : 各个) 串.push_back(字符串::复制(一个));
  return 列<字符串>::从向量(std::move(串));
}

[[noreturn]] void 不对(const std::string& 说明) {
  std::fprintf(stderr, "基准出错：%s\n", 说明.c_str());
  std::exit(1);
}

constexpr std::uint64_t 来回字节 = 256 * 兆;

// 来回的图样：以 251 个字节为一周，收回来时核对得出错位；Python 那边做同样的。
const std::string& 来回图样() {
  static const std::string 图 = [] {
    std::string 字节(来回字节, '\0');
    // 251 does not divide the usual power-of-two buffer sizes, so a lost block shifts the pattern:
    // 65536 % 251 is 25, and the following bytes no longer match.
    for (std::size_t 位 = 0; 位 < 字节.size(); ++位) 字节[位] = static_cast<char>(位 % 251);
    return 字节;
  }();
  return 图;
}

double 我们来回() {
  // Static, so the 256 MiB copy is made on the first call alone, and outside the timed part.
  static const 字节串 输入 = 字节串::复制(来回图样());
  // Declared outside the lambda so that the comparison below is not timed.
  子进程::结果 结果;
  const double 秒 = 秒数([&] { 结果 = 子进程::运行子进程("cat", {}, {.输入 = 输入}); });
  if (结果.退出状态 != 0 || !(结果.标准输出 == 输入)) 不对("cat 收回的字节不对");
  // The first division is between integers and exact, giving 256, which is then divided by the
  // seconds.
  return 来回字节 / 兆 / 秒;
}

// Python 在自己进程里做好同样的图样，只计 subprocess.run 那一次。
double Python来回(const std::string& 解释器) {
  const char* 代码 =
      "import subprocess,sys,time\n"
      "n=int(sys.argv[1]);d=(bytes(range(251))*(n//251+1))[:n]\n"
      "t=time.perf_counter();r=subprocess.run(['cat'],input=d,capture_output=True);e=time.perf_counter()-t\n"
      "assert r.stdout==d and r.returncode==0\n"
      "print(n/1048576/e)\n";
  // The script times itself and prints the rate, so interpreter start-up and building the pattern
  // do not count against Python.
  auto [成功, 输出, 错误] = 子进程::获取输出(字符串::复制(解释器), 参({"-c", 代码, std::to_string(来回字节)}));
  if (!成功) 不对("Python 失败：" + std::string(错误.视图()));
  return std::atof(输出.数据());
}

double 壳管道来回() {
  // 256 MiB is written out as a byte count, so head moves the same amount as the other two round
  // trips.
  auto 参数 = 参({"-c", "head -c " + std::to_string(来回字节) + " /dev/zero | cat | cat >/dev/null"});
  const double 秒 = 秒数([&] {
    if (!子进程::运行("sh", 参数)) 不对("壳管道失败");
  });
  return 来回字节 / 兆 / 秒;
}

double 我们派生(int 次数) {
  const 字符串 程序 = "/bin/true";
  // Count divided by seconds gives the rate: 50 runs in 0.05 s are 1000 per second.
  return 次数 / 秒数([&] {
    for (int 次 = 0; 次 < 次数; ++次)
      if (!子进程::运行(程序, {})) 不对("/bin/true 失败");
  });
}

double 我们收下派生(int 次数) {
  const 字符串 程序 = "/bin/true";
  // Unlike 我们派生, this goes through 运行子进程, which also collects both output streams.
  return 次数 / 秒数([&] {
    for (int 次 = 0; 次 < 次数; ++次)
      if (子进程::运行子进程(程序, {}).退出状态 != 0) 不对("/bin/true 失败");
  });
}

// 对照：最简的 C 循环，不改任何标准流。
double C循环派生(int 次数) {
  // posix_spawn takes an array of non-const char pointers, so the path sits in a writable array
  // instead of a literal.
  char 程序[] = "/bin/true";
  char* 参数表[] = {程序, nullptr};
  return 次数 / 秒数([&] {
    for (int 次 = 0; 次 < 次数; ++次) {
      pid_t 号;
      int 状态;
      if (posix_spawn(&号, 程序, nullptr, nullptr, 参数表, environ) != 0) 不对("posix_spawn 失败");
      // Waiting before the next spawn keeps one child at a time and leaves no zombies behind.
      waitpid(号, &状态, 0);
    }
  });
}

double Python派生(const std::string& 解释器, int 次数) {
  const char* 代码 =
      "import subprocess,sys,time\n"
      "n=int(sys.argv[1]);t=time.perf_counter()\n"
      "for _ in range(n): subprocess.run(['/bin/true'])\n"
      "print(n/(time.perf_counter()-t))\n";
  auto [成功, 输出, 错误] = 子进程::获取输出(字符串::复制(解释器), 参({"-c", 代码, std::to_string(次数)}));
  if (!成功) 不对("Python 失败：" + std::string(错误.视图()));
  return std::atof(输出.数据());
}

struct 一行 {
  std::string 名, 单位;
  // Entry i of both vectors comes from the same round; 打印 relies on equal lengths.
  std::vector<double> 我们, 对照;
  double 目标;
};

// 比值取逐轮比值的中位数：同一轮的两边紧挨着测，机器忙闲的起落对两边差不多。
void 打印(const 一行& 行) {
  std::vector<double> 比值;
  for (std::size_t 第 = 0; 第 < 行.我们.size(); ++第) 比值.push_back(行.我们[第] / 行.对照[第]);
  const double 比 = 中位数(比值);
  std::printf("%-40s %10.1f %10.1f %7.2f  ≥%.2f  %s  (%s)\n", 行.名.c_str(), 中位数(行.我们),
              中位数(行.对照), 比, 行.目标, 比 >= 行.目标 ? "达到" : "未达到", 行.单位.c_str());
}

// 派生速率：两边各分成几份交替跑，合起来算每秒次数。
constexpr int 份数 = 8;
std::pair<double, double> 交替派生(int 次数, const std::function<double(int)>& 甲,
                                   const std::function<double(int)>& 乙) {
  double 甲秒 = 0, 乙秒 = 0;
  // Rounds down: 403 spawns give 8 shares of 50, and the return value counts the 400 that were
  // really run.
  const int 每份 = 次数 / 份数;
  for (int 份 = 0; 份 < 份数; ++份) {
    // The callbacks return rates, so dividing turns them back into seconds: 50 at 1000 per second
    // is 0.05 s. Adding seconds weights slow shares properly, which averaging the rates would not.
    甲秒 += 每份 / 甲(每份);
    乙秒 += 每份 / 乙(每份);
  }
  return {每份 * 份数 / 甲秒, 每份 * 份数 / 乙秒};
}

}  // namespace

int main() {
  Tovra_初始化标准库模块();
  const int 轮数 = 环境整数("ROUNDS", 5), 派生次数 = 环境整数("SPAWNS", 400);
  const char* 解释器环境 = std::getenv("PYTHON");
  // PYTHON wins if set; otherwise the fixed path is used when executable, and failing that the
  // bare name.
  const std::string 解释器 = 解释器环境 ? 解释器环境 : (access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3");

  一行 对C{"运行 /bin/true 对 C posix_spawn 循环", "次/秒", {}, {}, 0.95};
  一行 对Python{"运行 /bin/true 对 Python subprocess.run", "次/秒", {}, {}, 1.0};
  一行 来回{"来回 256 MiB 经 cat 对 Python run(input=)", "MiB/s", {}, {}, 1.0};
  std::vector<double> 收下派生, 壳管道, 对壳管道;
  (void)来回图样();
  for (int 轮 = 0; 轮 < 轮数; ++轮) {
    // Our spawn rate is measured anew against each reference, so both sides of a ratio share the
    // same moments.
    auto [我们对C, C的] = 交替派生(派生次数, 我们派生, C循环派生);
    对C.我们.push_back(我们对C);
    对C.对照.push_back(C的);
    auto [我们对Python, Python的] =
        交替派生(派生次数, 我们派生, [&](int 次数) { return Python派生(解释器, 次数); });
    对Python.我们.push_back(我们对Python);
    对Python.对照.push_back(Python的);
    收下派生.push_back(我们收下派生(派生次数));
    来回.我们.push_back(我们来回());
    来回.对照.push_back(Python来回(解释器));
    壳管道.push_back(壳管道来回());
    // Uses the two values just appended, so this ratio also stays within one round.
    对壳管道.push_back(来回.我们.back() / 壳管道.back());
  }
  std::printf("%d 轮，每轮派生 %d 次，Python：%s\n", 轮数, 派生次数, 解释器.c_str());
  std::printf("%-40s %10s %10s %7s  %5s\n", "情形", "我们", "对照", "逐轮比值", "目标");
  for (const 一行* 行 : {&对C, &对Python, &来回}) 打印(*行);
  std::printf("运行子进程 /bin/true（两路收下）：%.1f 次/秒\n", 中位数(收下派生));
  std::printf("壳管道 head | cat | cat 搬 256 MiB：%.1f MiB/s；我们的来回与它之比 %.2f（参考，无目标）\n",
              中位数(壳管道), 中位数(对壳管道));
  std::printf("各轮原始数值：\n");
  for (const 一行* 行 : {&对C, &对Python, &来回}) {
    std::printf("  %s：", 行->名.c_str());
    // Prints the pairs as ours/reference in round order, so an outlier hidden by the median can be
    // seen.
    for (std::size_t 第 = 0; 第 < 行->我们.size(); ++第) std::printf(" %.0f/%.0f", 行->我们[第], 行->对照[第]);
    std::printf("\n");
  }
  return 0;
}
