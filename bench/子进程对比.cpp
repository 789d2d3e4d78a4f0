// 子进程对比基准：在同一次运行里交替测我们的和对照的，取各轮的中位数。
//   收下输出：获取输出("head -c N /dev/zero") 对 sh -c "head -c N /dev/zero | cat >/dev/null"，
//             N 为 16 MiB 与 256 MiB，MiB/s（16 MiB 的一个样本是连着 16 次）；
//             另给 16 MiB 与 256 MiB 两者之比（线性），我们的与壳管道的（每次都派生，小的摊得多），
//             以及扣除每次派生的固定开销（收下 0 字节的时间）之后我们的。
//   派生速率：运行("/bin/true") 对 Python 的 subprocess.run 与一个最简的 C 循环
//             （posix_spawn + waitpid），次/秒。
//   峰值内存：一个新进程只收一次 256 MiB，它的 VmHWM。
// 两边的数都是各轮的中位数，比值是逐轮比值的中位数；派生在每轮里分八份交替。
// 环境变量 ROUNDS（轮数，默认 5）、SPAWNS（每轮派生次数，默认 400）、PYTHON（默认 /usr/bin/python3）。
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "标准库/操作系统/子进程.hpp"
#include "运行时支持库/原生/程序入口.hpp"

extern char** environ;

namespace 子进程 = 标准库::操作系统::子进程;

namespace {

constexpr std::uint64_t 兆 = 1u << 20;

int 环境整数(const char* 名, int 默认) {
  const char* 值 = std::getenv(名);
  return 值 && std::atoi(值) > 0 ? std::atoi(值) : 默认;
}

double 秒数(const std::function<void()>& 做) {
  auto 起 = std::chrono::steady_clock::now();
  做();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - 起).count();
}

double 中位数(std::vector<double> 值) {
  std::sort(值.begin(), 值.end());
  const std::size_t 中 = 值.size() / 2;
  return 值.size() % 2 ? 值[中] : (值[中 - 1] + 值[中]) / 2;
}

列<字符串> 参(std::vector<std::string> 各个) {
  std::vector<字符串> 串;
  for (const auto& 一个 : 各个) 串.push_back(字符串::复制(一个));
  return 列<字符串>::从向量(std::move(串));
}

[[noreturn]] void 不对(const std::string& 说明) {
  std::fprintf(stderr, "基准出错：%s\n", 说明.c_str());
  std::exit(1);
}

// 每个样本都搬 256 MiB：小的收几次，一次的起落不至于淹没在机器的抖动里。
constexpr std::uint64_t 每样本字节 = 256 * 兆;

// 每次搬 字节数，做够一个样本的次数，给 MiB/s。
double 一个样本(std::uint64_t 字节数, const std::function<void()>& 搬一次) {
  return 每样本字节 / 兆 / 秒数([&] {
           for (std::uint64_t 已收 = 0; 已收 < 每样本字节; 已收 += 字节数) 搬一次();
         });
}

double 我们收下(std::uint64_t 字节数) {
  auto 参数 = 参({"-c", std::to_string(字节数), "/dev/zero"});
  return 一个样本(字节数, [&] {
    if (std::get<1>(子进程::获取输出("head", 参数)).大小() != 字节数) 不对("收下的字节数不对");
  });
}

// 收下 0 字节一次的秒数（派生一个 head、等它结束的固定开销），取 16 次的平均。
double 空收一次秒数() {
  auto 参数 = 参({"-c", "0", "/dev/zero"});
  return 秒数([&] {
           for (int 次 = 0; 次 < 16; ++次) (void)子进程::获取输出("head", 参数);
         }) / 16;
}

// 扣除每次的固定开销之后的 MiB/s：只看收下字节本身是不是线性的。
double 扣除固定开销(double 速率, std::uint64_t 字节数, double 固定秒) {
  const double 次数 = static_cast<double>(每样本字节 / 字节数);
  return 每样本字节 / 兆 / (每样本字节 / 兆 / 速率 - 次数 * 固定秒);
}

double 壳管道(std::uint64_t 字节数) {
  auto 参数 = 参({"-c", "head -c " + std::to_string(字节数) + " /dev/zero | cat >/dev/null"});
  return 一个样本(字节数, [&] {
    if (!子进程::运行("sh", 参数)) 不对("壳管道失败");
  });
}

double 我们派生(int 次数) {
  const 字符串 程序 = "/bin/true";
  return 次数 / 秒数([&] {
    for (int 次 = 0; 次 < 次数; ++次)
      if (!子进程::运行(程序, {})) 不对("/bin/true 失败");
  });
}

// 对照：最简的 C 循环，不改任何标准流。
double C循环派生(int 次数) {
  char 程序[] = "/bin/true";
  char* 参数表[] = {程序, nullptr};
  return 次数 / 秒数([&] {
    for (int 次 = 0; 次 < 次数; ++次) {
      pid_t 号;
      int 状态;
      if (posix_spawn(&号, 程序, nullptr, nullptr, 参数表, environ) != 0) 不对("posix_spawn 失败");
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

// 在新进程里收一次：它的峰值常驻内存（KiB）与这一次的 MiB/s（没有备用块可用，每页都要缺页）。
std::pair<long, double> 新进程收一次() {
  auto [成功, 输出, 错误] = 子进程::获取输出(字符串::复制("/proc/self/exe"), 参({"--只收一次"}));
  if (!成功) 不对("峰值子进程失败");
  char* 尾 = nullptr;
  const long 峰值 = std::strtol(输出.数据(), &尾, 10);
  return {峰值, std::strtod(尾, nullptr)};
}

long 自己的峰值() {
  std::ifstream 状态("/proc/self/status");
  for (std::string 行; std::getline(状态, 行);)
    if (行.rfind("VmHWM:", 0) == 0) return std::atol(行.c_str() + 6);
  return -1;
}

struct 一行 {
  std::string 名, 单位;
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
  const int 每份 = 次数 / 份数;
  for (int 份 = 0; 份 < 份数; ++份) {
    甲秒 += 每份 / 甲(每份);
    乙秒 += 每份 / 乙(每份);
  }
  return {每份 * 份数 / 甲秒, 每份 * 份数 / 乙秒};
}

}  // namespace

int main(int 个数, char** 参数) {
  Tovra_初始化标准库模块();
  if (个数 == 2 && std::string(参数[1]) == "--只收一次") {
    const double 速率 = 我们收下(256 * 兆);
    std::printf("%ld %.1f\n", 自己的峰值(), 速率);
    return 0;
  }
  const int 轮数 = 环境整数("ROUNDS", 5), 派生次数 = 环境整数("SPAWNS", 400);
  const char* 解释器环境 = std::getenv("PYTHON");
  const std::string 解释器 = 解释器环境 ? 解释器环境 : (access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3");

  一行 小{"收下 16 MiB 对 壳管道", "MiB/s", {}, {}, 0.9}, 大{"收下 256 MiB 对 壳管道", "MiB/s", {}, {}, 0.9};
  一行 对Python{"运行 /bin/true 对 Python subprocess.run", "次/秒", {}, {}, 2.0};
  一行 对C{"运行 /bin/true 对 C posix_spawn 循环", "次/秒", {}, {}, 0.9};
  std::vector<double> 线性, 壳线性, 净线性;
  for (int 轮 = 0; 轮 < 轮数; ++轮) {
    小.我们.push_back(我们收下(16 * 兆));
    小.对照.push_back(壳管道(16 * 兆));
    大.我们.push_back(我们收下(256 * 兆));
    大.对照.push_back(壳管道(256 * 兆));
    线性.push_back(小.我们.back() / 大.我们.back());
    壳线性.push_back(小.对照.back() / 大.对照.back());
    const double 固定秒 = 空收一次秒数();
    净线性.push_back(扣除固定开销(小.我们.back(), 16 * 兆, 固定秒) /
                     扣除固定开销(大.我们.back(), 256 * 兆, 固定秒));
    auto [我们对C, C的] = 交替派生(派生次数, 我们派生, C循环派生);
    对C.我们.push_back(我们对C);
    对C.对照.push_back(C的);
    auto [我们对Python, Python的] =
        交替派生(派生次数, 我们派生, [&](int 次数) { return Python派生(解释器, 次数); });
    对Python.我们.push_back(我们对Python);
    对Python.对照.push_back(Python的);
  }
  std::printf("%d 轮，每轮派生 %d 次，Python：%s\n", 轮数, 派生次数, 解释器.c_str());
  std::printf("%-40s %10s %10s %7s  %5s\n", "情形", "我们", "对照", "逐轮比值", "目标");
  for (const 一行* 行 : {&小, &大, &对Python, &对C}) 打印(*行);
  const double 线性比 = 中位数(线性);
  std::printf("16 MiB 与 256 MiB 的 MiB/s 之比（我们）：%.2f，目标 0.80–1.25：%s；壳管道的同一比值：%.2f\n",
              线性比, 线性比 >= 0.8 && 线性比 <= 1.25 ? "达到" : "未达到", 中位数(壳线性));
  std::printf("扣除每次派生 head 的固定开销（收下 0 字节的时间）之后，我们的同一比值：%.2f\n", 中位数(净线性));
  auto [峰值, 冷速率] = 新进程收一次();
  std::printf("新进程只收一次 256 MiB：峰值常驻内存 %ld KiB，%.1f MiB/s（没有备用块，逐页缺页）\n", 峰值, 冷速率);
  std::printf("各轮原始数值：\n");
  for (const 一行* 行 : {&小, &大, &对Python, &对C}) {
    std::printf("  %s：", 行->名.c_str());
    for (std::size_t 第 = 0; 第 < 行->我们.size(); ++第) std::printf(" %.0f/%.0f", 行->我们[第], 行->对照[第]);
    std::printf("\n");
  }
  return 0;
}
