// 工具对比基准：字典、排序与日期的写法，在同一次运行里与标准库的对照交替测，取各轮的中位数。
//   字典查找：一百万个条目的字典里查一百万次（次序打乱），对 std::map<std::string, 整数>；键有短的
//             （8 字节，std::string 放得进自身）与长的（"用户:" 加十几位数字）两种。
//   字典改动的内存：一百万个条目的字典上一百万次改一个键的值，每个旧版本都留着；每次改动多占的字节
//             （malloc 记的在用字节之差除以次数），以及除去那个新条目之后的。
//   排序：一千万个随机整数，稳定排序 一个列（含列转成数组再接回列）对 std::stable_sort 一个 std::vector。
//   日期：一百万个时刻写成 ISO 8601 与 HTTP 日期，对 gmtime_r 加 strftime 写进缓冲；
//         另给读回（理解ISO8601、理解HTTP日期）对 strptime 加 timegm 的数作参考。
// 比值是对照的耗时除以我们的（大于 1 即我们快），取逐轮比值的中位数。
// 环境变量 ROUNDS（轮数，默认 5）。
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "标准库/操作系统/时间.hpp"
#include "标准库/数据结构/多态列工具.hpp"
#include "标准库/数据结构/字典术.hpp"
#include "对比公用.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace 时间 = 标准库::操作系统::时间;
using namespace 标准库::数据结构::字典术;
using 标准库::数据结构::多态列工具::稳定排序;

namespace {

using 对比公用::中位数;
using 对比公用::环境整数;
using 对比公用::秒数;

// 按终端上占的宽度补空格到 宽：汉字与全角标点占两格。
std::string 补齐(std::string_view 文字, int 宽) {
  int 占 = 0;
  for (std::size_t 位 = 0; 位 < 文字.size(); ++位) {
    const auto 字节 = static_cast<unsigned char>(文字[位]);
    // ASCII bytes count one column, the lead byte of a multibyte character two, continuation bytes
    // none. "比值" is 6 bytes but 4 columns, so padding to 8 adds 4 spaces.
    if (字节 < 0x80) ++占;
    else if ((字节 & 0xC0) != 0x80) 占 += 2;
  }
  return std::string(文字) + std::string(std::max(0, 宽 - 占), ' ');
}

// Ends the whole run, so a wrong result never reaches the table as a timing.
[[noreturn]] void 不对(const char* 说明) {
  std::fprintf(stderr, "基准出错：%s\n", 说明);
  std::exit(1);
}

// 一行对比：每轮先后交替跑两边，各记秒数。
struct 对比 {
  const char* 名;
  const char* 单位;       // 每次操作的单位
  // Divides the seconds of a round to give the time per operation, so it must match the loop count
  // in both closures.
  double 次数;            // 一轮里做了多少次
  // Zero means the row is for reference, and no verdict is printed.
  double 目标;            // 比值（对照耗时 / 我们的耗时）至少要多少
  // The closures may hold references, so the data they use must outlive the row.
  std::function<void()> 我们, 对照;
  // Filled by 跑, one entry per round; the defaults let the factories leave them out.
  std::vector<double> 我们秒 = {}, 对照秒 = {}, 比值 = {};
};

void 跑(对比& 行, int 轮数) {
  for (int 轮 = 0; 轮 < 轮数; ++轮) {
    double 甲, 乙;
    // Even rounds start with our side and odd rounds with the reference, so neither always profits
    // from running second.
    if (轮 % 2 == 0) {
      甲 = 秒数(行.我们);
      乙 = 秒数(行.对照);
    } else {
      乙 = 秒数(行.对照);
      甲 = 秒数(行.我们);
    }
    行.我们秒.push_back(甲);
    行.对照秒.push_back(乙);
    // Reference time over ours: 2 s against 1 s gives 2, meaning we are twice as fast.
    行.比值.push_back(乙 / 甲);
  }
}

std::string 随机键(std::mt19937_64& 随机, bool 长) {
  if (长) return "用户:" + std::to_string(随机() % 100000000000000ull);
  static constexpr char 字母[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string 键(8, ' ');
  // 62 is the number of characters without the terminating zero, so that byte is never picked.
  for (char& 字 : 键) 字 = 字母[随机() % 62];
  return 键;
}

// 一百万个各不相同的键、打乱了次序的查询序列，两边同样的数据。
struct 字典数据 {
  // Index i names the same key here and in 我们的键, and both dictionaries map that key to i.
  std::vector<std::string> 键;
  std::vector<字符串> 我们的键;
  字典<整数> 我们的;
  std::map<std::string, 整数> 对照的;
  std::vector<std::size_t> 查询;
};

字典数据 造字典数据(bool 长) {
  constexpr std::size_t 个数 = 1000000;
  字典数据 数据;
  // Separate fixed seeds make each data set repeatable from run to run.
  std::mt19937_64 随机(长 ? 2 : 1);
  while (数据.对照的.size() < 个数) {
    std::string 键 = 随机键(随机, 长);
    // The value is the key's future index. On a duplicate, emplace refuses, nothing is pushed and
    // the index stays free for the next key. emplace copies the key, so moving it afterwards is
    // fine.
    if (数据.对照的.emplace(键, static_cast<整数>(数据.键.size())).second) 数据.键.push_back(std::move(键));
  }
  std::vector<std::pair<字符串, 整数>> 对们;
  for (std::size_t 序 = 0; 序 < 个数; ++序) {
    数据.我们的键.push_back(字符串::复制(数据.键[序]));
    对们.emplace_back(数据.我们的键.back(), static_cast<整数>(序));
  }
  数据.我们的 = 对列转字典(列<std::pair<字符串, 整数>>::从向量(std::move(对们)));
  数据.查询.resize(个数);
  for (std::size_t 序 = 0; 序 < 个数; ++序) 数据.查询[序] = 序;
  // Shuffling a full list of indices means each key is looked up exactly once per round, in an
  // order unrelated to insertion.
  std::shuffle(数据.查询.begin(), 数据.查询.end(), 随机);
  return 数据;
}

// Builds a row whose closures refer to 数据, so it must stay alive until 跑 has finished. Both sides
// walk the same query order and add up the values found, which keeps the lookups from being
// optimised away.
对比 字典查找对比(const 字典数据& 数据, const char* 名) {
  return {名, "次查找", 1e6, 1.0,
          [&数据] {
            整数 和 = 0;
            for (std::size_t 序 : 数据.查询) 和 += *数据.我们的.找(数据.我们的键[序]);
            // The values are 0 to 999999, and 999999 × 1000000 / 2 = 499999500000; a single wrong
            // value would normally change the sum.
            if (和 != 499999500000) 不对("字典查到的值不对");
          },
          [&数据] {
            整数 和 = 0;
            for (std::size_t 序 : 数据.查询) 和 += 数据.对照的.find(数据.键[序])->second;
            if (和 != 499999500000) 不对("std::map 查到的值不对");
          }};
}

std::size_t 在用字节() { return mallinfo2().uordblks; }

// 一百万次改一个键的值，每个版本都留着：每次多占多少字节。
void 量改动的内存(const 字典数据& 数据) {
  constexpr std::size_t 次数 = 1000000;
  std::vector<字典<整数>> 各版本;
  // Reserved before the first memory reading, so growth of this vector is not counted as
  // dictionary memory.
  各版本.reserve(次数 + 1);
  各版本.push_back(数据.我们的);
  std::mt19937_64 随机(3);
  const std::size_t 之前 = 在用字节();
  for (std::size_t 次 = 0; 次 < 次数; ++次) {
    // Picks an existing key, so each step replaces a value and the number of entries stays the
    // same.
    const 字符串& 键 = 数据.我们的键[随机() % 数据.我们的键.size()];
    // Every version starts from the previous one, and keeping them all prevents the replaced parts
    // from being released.
    各版本.push_back(字典插入(键, static_cast<整数>(次), 各版本.back()));
  }
  const double 每次 = static_cast<double>(在用字节() - 之前) / 次数;
  // 新条目本身：一片叶（计数、键、值），malloc 再加它的块头、按 16 字节取整
  const double 条目 = static_cast<double>((8 + sizeof(std::pair<字符串, 整数>) + 8 + 15) / 16 * 16);
  std::printf("字典改动的内存：每次 %.0f 字节（除去新条目 %.0f 字节后 %.0f 字节），目标至多 2048，%s\n", 每次, 条目,
              每次 - 条目, 每次 - 条目 <= 2048 ? "达到" : "未达到");
  // The untouched dictionary must still map key 0 to 0 after a million updates made from it.
  if (字典查找(数据.我们的键[0], 数据.我们的) != 可有(整数{0})) 不对("旧版本被改了");
}

对比 排序对比() {
  constexpr std::size_t 个数 = 10000000;
  // Static because the closures capture nothing and run after this function has returned. The loop
  // below appends, so the function is meant to be called once.
  static std::vector<整数> 原数;
  std::mt19937_64 随机(4);
  for (std::size_t 序 = 0; 序 < 个数; ++序) 原数.push_back(static_cast<整数>(随机()));
  static const 列<整数> 原列 = 列<整数>::从向量(原数);
  static std::vector<整数> 排好的;
  return {"排序一千万个整数", "个元素", static_cast<double>(个数), 0.5,
          [] {
            // Conversion from list to array and back happens inside the call, so it is part of our
            // time.
            const 列<整数> 结果 = 稳定排序([](整数 甲, 整数 乙) { return 甲 < 乙; }, 原列);
            // Checks the first element against the smallest input; this scan also runs inside the
            // timed closure.
            if (结果.头() != *std::min_element(原数.begin(), 原数.end())) 不对("排序的结果不对");
          },
          [] {
            排好的 = 原数;  // 复制不算进去太便宜了对照：它本就是就地排的，只多这一遍抄
            std::stable_sort(排好的.begin(), 排好的.end());
          }};
}

std::vector<整数> 各时刻() {
  std::vector<整数> 时刻;
  std::mt19937_64 随机(5);
  // The range is in milliseconds and ends with year 9999, so years keep four digits in both
  // formats.
  std::uniform_int_distribution<整数> 选(0, 253402300799000);  // 公元 1970 至 9999 年
  for (int 次 = 0; 次 < 1000000; ++次) 时刻.push_back(选(随机));
  return 时刻;
}

对比 日期写法对比(const std::vector<整数>& 时刻, bool HTTP) {
  return {HTTP ? "写 HTTP 日期" : "写 ISO 8601", "个", 1e6, 1.0,
          [&时刻, HTTP] {
            std::size_t 长 = 0;
            // For ISO 8601 the milliseconds are cut off first, 1234567 becoming 1234000, so that
            // our side also writes whole seconds.
            for (整数 刻 : 时刻)
              长 += (HTTP ? 时间::HTTP日期表示(刻) : 时间::ISO8601表示(时间::UTC日期时间(刻 / 1000 * 1000))).大小();
            if (长 == 0) 不对("没写出什么");
          },
          [&时刻, HTTP] {
            std::size_t 长 = 0;
            char 缓冲[64];
            for (整数 刻 : 时刻) {
              // gmtime_r expects seconds, while the test values are milliseconds.
              const std::time_t 秒 = static_cast<std::time_t>(刻 / 1000);
              std::tm 分解;
              ::gmtime_r(&秒, &分解);
              // Summing the lengths uses each result, and the check after the loop catches a side
              // that wrote nothing.
              长 += std::strftime(缓冲, sizeof 缓冲, HTTP ? "%a, %d %b %Y %H:%M:%S GMT" : "%Y-%m-%dT%H:%M:%SZ", &分解);
            }
            if (长 == 0) 不对("没写出什么");
          }};
}

对比 日期读法对比(const std::vector<整数>& 时刻, bool HTTP) {
  // One slot per format, indexed by HTTP, and static so that the closures can still read the texts
  // after the return.
  static std::vector<std::string> 文字[2];
  static std::vector<字符串> 我们的文字[2];
  for (整数 刻 : 时刻) {
    // Both sides read text written by our own functions, in whole seconds so that the strptime
    // pattern fits.
    const 字符串 写出 = HTTP ? 时间::HTTP日期表示(刻) : 时间::ISO8601表示(时间::UTC日期时间(刻 / 1000 * 1000));
    文字[HTTP].emplace_back(写出.视图());
    我们的文字[HTTP].push_back(写出);
  }
  return {HTTP ? "读 HTTP 日期（参考）" : "读 ISO 8601（参考）", "个", 1e6, 0,
          [HTTP] {
            整数 和 = 0;
            // The parsers' results are dereferenced directly, which relies on the text coming from
            // the matching writer.
            for (const 字符串& 文 : 我们的文字[HTTP])
              和 += HTTP ? *时间::理解HTTP日期(文) : 时间::日期时间转时刻(*时间::理解ISO8601(文));
            if (和 == 0) 不对("没读出什么");
          },
          [HTTP] {
            整数 和 = 0;
            for (const std::string& 文 : 文字[HTTP]) {
              // Cleared for each text, because strptime sets just the fields its pattern names.
              std::tm 分解{};
              if (!::strptime(文.c_str(), HTTP ? "%a, %d %b %Y %H:%M:%S GMT" : "%Y-%m-%dT%H:%M:%SZ", &分解))
                不对("strptime 读不了");
              // timegm reads the fields as UTC, whatever the local time zone; the factor 1000
              // returns to milliseconds.
              和 += static_cast<整数>(::timegm(&分解)) * 1000;
            }
            if (和 == 0) 不对("没读出什么");
          }};
}

}  // namespace

int main() {
  Tovra_初始化标准库模块();
  const int 轮数 = 环境整数("ROUNDS", 5);
  std::printf("准备数据……\n");
  std::fflush(stdout);
  // These data sets and 时刻 are declared before 各行, whose closures refer to them.
  const 字典数据 短键 = 造字典数据(false);
  const 字典数据 长键 = 造字典数据(true);
  const std::vector<整数> 时刻 = 各时刻();
  std::vector<对比> 各行;
  各行.push_back(字典查找对比(短键, "字典查找（8 字节的键）"));
  各行.push_back(字典查找对比(长键, "字典查找（“用户:”加数字的键）"));
  各行.push_back(排序对比());
  各行.push_back(日期写法对比(时刻, false));
  各行.push_back(日期写法对比(时刻, true));
  各行.push_back(日期读法对比(时刻, false));
  各行.push_back(日期读法对比(时刻, true));
  for (对比& 行 : 各行) 跑(行, 轮数);

  std::printf("\n%d 轮的中位数（比值 = 对照耗时 / 我们的耗时，逐轮比值的中位数）\n", 轮数);
  std::printf("%s%s%s%s%s\n", 补齐("", 36).c_str(), 补齐("我们 ns/次", 14).c_str(), 补齐("对照 ns/次", 14).c_str(),
              补齐("比值", 8).c_str(), "目标");
  for (const 对比& 行 : 各行) {
    const double 比 = 中位数(行.比值);
    // Seconds per round become nanoseconds per operation: 0.25 s over 1e6 operations is 250 ns.
    std::printf("%s%-14.1f%-14.1f%-8.2f", 补齐(行.名, 36).c_str(), 中位数(行.我们秒) / 行.次数 * 1e9,
                中位数(行.对照秒) / 行.次数 * 1e9, 比);
    if (行.目标 > 0) std::printf("%.2f %s", 行.目标, 比 >= 行.目标 ? "达到" : "未达到");
    std::printf("\n");
  }
  std::printf("\n");
  // Runs after all timing, so the million kept versions cannot disturb the measured rounds.
  量改动的内存(短键);
  量改动的内存(长键);
  std::printf("\n各轮秒数（我们 / 对照）：\n");
  for (const 对比& 行 : 各行) {
    std::printf("  %s:", 行.名);
    for (std::size_t 轮 = 0; 轮 < 行.我们秒.size(); ++轮) std::printf(" %.3f/%.3f", 行.我们秒[轮], 行.对照秒[轮]);
    std::printf("\n");
  }
  return 0;
}
