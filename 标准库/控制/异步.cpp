/*
 * Runs tasks from one first-in, first-out queue and, when it is empty, waits for descriptors or
 * deadlines that put more tasks in it. A suspended coroutine leaves a wait point in a descriptor
 * slot, the deadline heap or the table of awaited tasks, and its runner remembers that point.
 * Whichever event comes first takes the point out of the other structure and queues the runner,
 * which resumes the coroutine chain. Ordinary tasks that wait for a result run other queued tasks
 * nested on their own stack. The scheduler's state is shared and unlocked, and is created on first
 * use.
 */
#include "标准库/控制/异步.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "标准库/网络/传输控制协议.hpp"
#include "运行时支持库/原生/多路等待.hpp"
#include "运行时支持库/原生/字符串.hpp"

namespace 标准库::控制::异步 {

namespace {

using 语言核心::异常::发生事故;

// 栈将用尽：再往下嵌套一层就可能越界，让进程死于信号、丢掉所有任务。
[[gnu::noinline]] void 查栈余量() {
  // The check is skipped when the remaining stack could not be measured.
  const std::pair<整数, 整数> 余量 = Tovra_异步_栈余量();
  if (余量.first == 0 && 余量.second < 栈保留字节数) 发生事故("异步等待嵌套过深");
}

}  // namespace

namespace 细节 {

[[gnu::noinline]] void 调度停止() { 发生事故("异步调度停止：任务尚未完成，但已无可运行任务"); }
[[gnu::noinline]] void 任务死锁() { 发生事故("异步任务死锁：正在运行的任务等待自身或形成等待环"); }

}  // namespace 细节


namespace {

// 调度队列：环形缓冲，容量是 2 的幂；满了才翻倍，稳定下来就不再分配。
class 任务环 {
 public:
  bool 为空() const noexcept { return 个数_ == 0; }
  std::size_t 个数() const noexcept { return 个数_; }
  // The empty ring has size 0 and count 0, so the first insertion also goes through growth and
  // gets 64 cells.
  void 放入(待调度任务 任务) {
    if (个数_ == 格_.size()) 扩();
    // The mask wraps the index and works only for powers of two: with 64 cells, head 60 and 5
    // tasks, the next goes to 65 & 63 = 1.
    格_[(头_ + 个数_) & (格_.size() - 1)] = std::move(任务);
    ++个数_;
  }
  // The ring must not be empty; callers check first.
  待调度任务 取出() noexcept {
    待调度任务 任务 = std::move(格_[头_]);
    头_ = (头_ + 1) & (格_.size() - 1);
    --个数_;
    return 任务;
  }

 private:
  void 扩() {
    std::vector<待调度任务> 新(格_.empty() ? 64 : 格_.size() * 2);
    // Copies in queue order starting from the old head, so the tasks lie unwrapped and the head
    // can return to 0.
    for (std::size_t 序 = 0; 序 < 个数_; ++序) 新[序] = std::move(格_[(头_ + 序) & (格_.size() - 1)]);
    格_.swap(新);
    头_ = 0;
  }
  std::vector<待调度任务> 格_;
  std::size_t 头_ = 0, 个数_ = 0;
};

// 一个等待项。空出来的留着给下一个用；同一描述符上的项串成双向链，关闭时一次找全。
struct 等待槽 {
  整数 描述符 = -1;
  整数 关注 = 0;
  待调度任务 任务;
  细节::等待点* 点 = nullptr;  // 协程的等待：就绪时要撤掉它的期限
  std::uint64_t 序 = 0;         // 登记的先后：就绪的按它从新到旧排队
  std::uint32_t 位 = 0;         // 在多路等待数组里的位置
  std::int32_t 前 = -1, 后 = -1;
  bool 用着 = false;
};

// 期限堆的一项：点 在 到期（微秒）时超时。期限项握着协程的运行器，睡着的协程才不会被放掉。
struct 期限项 {
  整数 到期;
  // Breaks ties between equal due times, in the order the deadlines were set.
  std::uint64_t 序;
  细节::等待点* 点;
  待调度任务 任务;
};

struct 调度器 {
  任务环 队列;
  std::vector<等待槽> 槽们;
  std::vector<std::int32_t> 空槽;
  std::vector<std::int32_t> 首槽;        // 按描述符：它的第一项，没有为 −1
  std::vector<std::uint8_t> 暂无可读;     // 按描述符：读的提示
  // Kept dense by moving entries, so a position can change whenever a slot is added or removed;
  // the table below and each slot's 位 must change with it.
  std::vector<多路等待槽> 轮询;           // 每个用着的槽一项，次序无关
  std::vector<std::int32_t> 轮询的槽;     // 轮询[位] 属于 槽们[轮询的槽[位]]
  std::vector<期限项> 期限堆;
  // One counter serves both descriptor slots and deadlines.
  std::uint64_t 下一个序 = 0;
  std::vector<std::pair<std::uint64_t, std::int32_t>> 就绪;  // 每轮反复用
  // co_await 着还没完成的任务的协程，按任务的状态格找；任务完成时排进队列。
  std::unordered_map<const void*, std::vector<待调度任务>> 等任务的协程;
};

// 模块在第一次用到时自己初始化：自己写 main、没有跑模块表的程序照样能派生、等待。
class 自初始化的调度器 {
 public:
  调度器* operator->() { return &**this; }
  调度器& operator*() {
    // 初始化 assigns this object through the operator below, so the pointer is set by the time it is
    // dereferenced.
    if (!指针_) 初始化();
    return *指针_;
  }
  自初始化的调度器& operator=(调度器* 指针) {
    指针_ = 指针;
    return *this;
  }

 private:
  调度器* 指针_ = nullptr;
};
自初始化的调度器 调;

// 多路等待（或登记进去的那一项）坏了：状态是原生层给的负的 errno。
[[noreturn]] void 多路等待失败(整数 状态) {
  发生事故(Tovra_字符串拼接("输入输出多路等待失败，状态码：", Tovra_整数转字符串(状态)));
}

// ── 等待项 ──

std::int32_t 登记(整数 描述符, 整数 关注, 待调度任务 任务, 细节::等待点* 点) {
  // Done before any table is touched, so a refused descriptor leaves the scheduler unchanged.
  auto [状态, 项] = Tovra_异步_做等待槽(描述符, 关注);
  if (状态 != 0)  // 登记进去就会让以后每一轮多路等待都失败：只让登记它的这一方失败
    多路等待失败(状态);
  调度器& 调度 = *调;
  std::int32_t 号;
  if (!调度.空槽.empty()) {
    号 = 调度.空槽.back();
    调度.空槽.pop_back();
  } else {
    号 = static_cast<std::int32_t>(调度.槽们.size());
    调度.槽们.emplace_back();
  }
  const auto 描 = static_cast<std::size_t>(描述符);
  // At least doubles, so rising descriptor numbers do not cause a resize each time. New entries
  // are -1, meaning no slot.
  if (描 >= 调度.首槽.size()) 调度.首槽.resize(std::max(描 + 1, 调度.首槽.size() * 2), -1);
  // Taken only now, because adding a slot above may have moved the whole vector.
  等待槽& 槽 = 调度.槽们[static_cast<std::size_t>(号)];
  槽.描述符 = 描述符;
  槽.关注 = 关注;
  槽.任务 = std::move(任务);
  槽.点 = 点;
  槽.序 = 调度.下一个序++;
  槽.前 = -1;
  槽.后 = 调度.首槽[描];
  槽.用着 = true;
  if (槽.后 >= 0) 调度.槽们[static_cast<std::size_t>(槽.后)].前 = 号;
  调度.首槽[描] = 号;
  // 新登记的放在数组最前（原来最前的挪到末尾）：与等待项列“最新的在前”一样。poll 遇到就绪的项后
  // 就不再给其后的项挂等待，刚登记的多半最先就绪，放前面省下这些。
  if (调度.轮询.empty()) {
    槽.位 = 0;
    调度.轮询.push_back(项);
    调度.轮询的槽.push_back(号);
  } else {
    // With polling order A, B, registering C gives C, B, A: one entry moves instead of the whole
    // array.
    const std::int32_t 挪的 = 调度.轮询的槽.front();
    调度.槽们[static_cast<std::size_t>(挪的)].位 = static_cast<std::uint32_t>(调度.轮询.size());
    调度.轮询.push_back(调度.轮询.front());
    调度.轮询的槽.push_back(挪的);
    槽.位 = 0;
    调度.轮询.front() = 项;
    调度.轮询的槽.front() = 号;
  }
  return 号;
}

// 撤下一项，给回它的任务。
待调度任务 撤下(std::int32_t 号) {
  调度器& 调度 = *调;
  等待槽& 槽 = 调度.槽们[static_cast<std::size_t>(号)];
  const std::uint32_t 末 = static_cast<std::uint32_t>(调度.轮询.size() - 1);
  // Fills the gap with the last entry, so C, B, A without C becomes A, B. The moved slot must
  // learn its new position, or its own removal would later hit the wrong entry.
  if (槽.位 != 末) {
    调度.轮询[槽.位] = 调度.轮询[末];
    调度.轮询的槽[槽.位] = 调度.轮询的槽[末];
    调度.槽们[static_cast<std::size_t>(调度.轮询的槽[槽.位])].位 = 槽.位;
  }
  调度.轮询.pop_back();
  调度.轮询的槽.pop_back();
  // A slot without a predecessor is the first of its descriptor, so the head table has to be
  // changed instead of a neighbour.
  if (槽.前 >= 0)
    调度.槽们[static_cast<std::size_t>(槽.前)].后 = 槽.后;
  else
    调度.首槽[static_cast<std::size_t>(槽.描述符)] = 槽.后;
  if (槽.后 >= 0) 调度.槽们[static_cast<std::size_t>(槽.后)].前 = 槽.前;
  槽.用着 = false;
  // Callers that still need the wait point must read it before calling this function.
  槽.点 = nullptr;
  调度.空槽.push_back(号);
  return std::move(槽.任务);
}

// ── 期限堆：按 (到期, 序) 的最小堆，点 记着自己的位置 ──

bool 先于(const 期限项& 甲, const 期限项& 乙) {
  return 甲.到期 != 乙.到期 ? 甲.到期 < 乙.到期 : 甲.序 < 乙.序;
}

void 放到(std::size_t 位, 期限项 项) {
  // Moves within the heap pass through here, so the position stored in the wait point stays right
  // and a deadline can be cancelled without searching.
  项.点->堆位 = static_cast<std::int64_t>(位);
  调->期限堆[位] = std::move(项);
}

void 上浮(std::size_t 位) {
  auto& 堆 = 调->期限堆;
  期限项 项 = std::move(堆[位]);
  while (位 > 0) {
    const std::size_t 父 = (位 - 1) / 2;
    if (!先于(项, 堆[父])) break;
    放到(位, std::move(堆[父]));
    位 = 父;
  }
  放到(位, std::move(项));
}

void 下沉(std::size_t 位) {
  auto& 堆 = 调->期限堆;
  期限项 项 = std::move(堆[位]);
  for (;;) {
    std::size_t 子 = 位 * 2 + 1;
    if (子 >= 堆.size()) break;
    // Takes the earlier of the two children; lifting the later one would put it above its sibling.
    if (子 + 1 < 堆.size() && 先于(堆[子 + 1], 堆[子])) ++子;
    if (!先于(堆[子], 项)) break;
    放到(位, std::move(堆[子]));
    位 = 子;
  }
  放到(位, std::move(项));
}

// 撤下 点 的期限，给回期限项握着的任务。
待调度任务 撤期限(细节::等待点& 点) {
  auto& 堆 = 调->期限堆;
  // The wait point must have a deadline set; -1 would become a huge index.
  const auto 位 = static_cast<std::size_t>(点.堆位);
  待调度任务 任务 = std::move(堆[位].任务);
  点.堆位 = -1;
  期限项 末 = std::move(堆.back());
  堆.pop_back();
  // If the removed entry was the last one, there is no gap to fill and 末 is just the emptied
  // entry.
  if (位 < 堆.size()) {
    // The last entry may come from another branch and be earlier than its new parent. In 1, 10, 2,
    // 11, 12, 3, removing 11 puts 3 below 10, so it must rise; sinking alone would break the
    // order.
    const bool 要上浮 = 位 > 0 && 先于(末, 堆[(位 - 1) / 2]);
    放到(位, std::move(末));
    if (要上浮)
      上浮(位);
    else
      下沉(位);
  }
  return 任务;
}

void 作废提示(整数 描述符) {
  auto& 提示 = 调->暂无可读;
  if (static_cast<std::size_t>(描述符) < 提示.size()) 提示[static_cast<std::size_t>(描述符)] = 0;
}

// 就绪的一项：协程的等待还要撤掉它的期限。
void 排出就绪项(std::int32_t 号) {
  细节::等待点* 点 = 调->槽们[static_cast<std::size_t>(号)].点;
  // Readiness makes the remembered "nothing to read" out of date, so the next reader will try
  // again.
  作废提示(调->槽们[static_cast<std::size_t>(号)].描述符);
  待调度任务 任务 = 撤下(号);
  if (点) {
    点->槽 = -1;
    // Leaving the deadline in place would queue the same runner a second time when it expires.
    if (点->堆位 >= 0) (void)撤期限(*点);
  }
  加入调度队列(std::move(任务));
}

// 到期的都排进队列：同一刻到期的按设期限的先后。
void 排出到期的() {
  auto& 堆 = 调->期限堆;
  if (堆.empty()) return;
  // The clock is read once, so deadlines that pass during the loop wait for the next round and the
  // loop cannot be kept going by time itself.
  const 整数 现在 = Tovra_异步_单调微秒();
  while (!堆.empty() && 堆.front().到期 <= 现在) {
    细节::等待点& 点 = *堆.front().点;
    // The task taken out here keeps the runner alive while its wait point is still being used
    // below.
    待调度任务 任务 = 撤期限(点);
    点.已超时 = true;
    if (点.槽 >= 0) {
      (void)撤下(点.槽);
      点.槽 = -1;
    }
    加入调度队列(std::move(任务));
  }
}

// 多路等待的超时：不超过 上限（−1 不限）也不超过最近的期限。
整数 这轮超时(整数 上限) {
  if (调->期限堆.empty()) return 上限;
  // 向上取整到毫秒：醒早了还得再等一轮。
  const 整数 剩 = (std::max<整数>(0, 调->期限堆.front().到期 - Tovra_异步_单调微秒()) + 999) / 1000;
  // A negative limit means none, so it cannot go through min, which would choose it. With 1200
  // microseconds left the result is (1200 + 999) / 1000 = 2 milliseconds.
  return 上限 < 0 ? 剩 : std::min(上限, 剩);
}

// 推进输入输出与限时让出的那一次多路等待：一块反复用的数组，等完把就绪的按登记从新到旧排队
// （与把等待项列给 处理输入输出事件 的次序一样），再排到期的。给回多路等待的状态。
整数 多路等待一轮(整数 超时毫秒) {
  调度器& 调度 = *调;
  auto [状态, 有回报的] = Tovra_异步_槽多路等待(调度.轮询, 超时毫秒);
  if (状态 != 0) return 状态;
  if (有回报的 > 0) {
    auto& 就绪 = 调度.就绪;
    // Ready slots are collected first and drained afterwards, because draining reorders the
    // polling array that the loop walks through.
    就绪.clear();
    for (std::size_t 位 = 0; 位 < 调度.轮询.size(); ++位)
      if (调度.轮询[位].回报 != 0) {
        const std::int32_t 号 = 调度.轮询的槽[位];
        就绪.emplace_back(调度.槽们[static_cast<std::size_t>(号)].序, 号);
      }
    std::sort(就绪.begin(), 就绪.end(), [](const auto& 甲, const auto& 乙) { return 甲.first > 乙.first; });
    for (const auto& [序, 号] : 就绪) 排出就绪项(号);
  }
  // Comes after the ready ones, so a wait that is both ready and expired counts as ready: its
  // deadline is already gone.
  排出到期的();
  return 0;
}

}  // namespace

void 加入调度队列(待调度任务 任务) { 调->队列.放入(std::move(任务)); }

void 注册输入输出等待(整数 描述符, 整数 关注, 待调度任务 任务) {
  (void)登记(描述符, 关注, std::move(任务), nullptr);
}

列<输入输出等待项> 细节::输入输出等待项们() {
  std::vector<const 等待槽*> 用着的;
  for (const 等待槽& 槽 : 调->槽们)
    if (槽.用着) 用着的.push_back(&槽);
  std::sort(用着的.begin(), 用着的.end(), [](auto 甲, auto 乙) { return 甲->序 > 乙->序; });
  std::vector<输入输出等待项> 项们;
  for (const 等待槽* 槽 : 用着的)
    项们.push_back(输入输出等待项::构造输入输出等待项(槽->描述符, 槽->关注, 槽->任务));
  return 列<输入输出等待项>::从向量(std::move(项们));
}

整数 细节::排着的任务数() { return static_cast<整数>(调->队列.个数()); }

列<std::pair<整数, 整数>> 细节::输入输出关注项们(const 列<输入输出等待项>& 项们) {
  std::vector<std::pair<整数, 整数>> 对们;
  for (const 输入输出等待项& 项 : 项们) 对们.emplace_back(项.描述符(), 项.关注());
  return 列<std::pair<整数, 整数>>::从向量(std::move(对们));
}

std::pair<整数, 列<整数>> 细节::输入输出多路等待(const 列<std::pair<整数, 整数>>& 关注项们, 整数 超时毫秒) {
  const std::vector<std::pair<整数, 整数>> 数组 = 关注项们.转向量();
  auto [状态, 结果] = Tovra_异步_输入输出多路等待(数组, 超时毫秒);
  auto& [事件们, 个数] = 结果;
  // Cuts the array to the reported count, so the result has no surplus entries.
  事件们.resize(static_cast<std::size_t>(个数));
  return {状态, 列<整数>::从向量(std::move(事件们))};
}

namespace {

// 事件值非 0 的项的任务按列的顺序排进队列，其余的项按原顺序留下并作为结果；长短已经比过。
// 最后一个就绪项之后的那段原样共用，不为每项做新的列节点。
列<输入输出等待项> 排出就绪的(const 列<输入输出等待项>& 项们, const std::vector<整数>& 事件们) {
  // The length stands for "none ready", since no valid index can equal it.
  std::size_t 最后就绪 = 事件们.size();
  for (std::size_t 序 = 0; 序 < 事件们.size(); ++序)
    if (事件们[序] != 0) 最后就绪 = 序;
  if (最后就绪 == 事件们.size()) return 项们;  // 都没就绪：列不变
  std::vector<const 输入输出等待项*> 前段留下;
  const 列<输入输出等待项>* 尾 = &项们;
  // For A, B, C with events 0, 1, 0, B is queued, A is set aside and the tail from C on is shared;
  // the result is A, C.
  for (std::size_t 序 = 0; 序 <= 最后就绪; ++序, 尾 = &尾->尾()) {
    const 输入输出等待项& 项 = 尾->头();
    if (事件们[序] != 0)
      加入调度队列(项.任务());
    else
      前段留下.push_back(&项);
  }
  列<输入输出等待项> 留下 = *尾;
  // Lists grow at the front, so going backwards restores the original order.
  for (auto 位 = 前段留下.rbegin(); 位 != 前段留下.rend(); ++位)
    留下 = 列<输入输出等待项>::接上(**位, std::move(留下));
  return 留下;
}

}  // namespace

列<输入输出等待项> 细节::处理输入输出事件(const 列<输入输出等待项>& 项们, const 列<整数>& 事件们) {
  // 先比长短：排了一半再发生事故，排过的任务会同时留在等待项里，就绪后被跑两次。
  if (项们.长度() != 事件们.长度()) 发生事故("输入输出多路等待返回了错误数量的事件");
  return 排出就绪的(项们, 事件们.转向量());
}


爻 推进输入输出() {
  // Without a descriptor or a deadline, an unlimited wait would never end; the answer tells the
  // caller that nothing can wake up.
  if (调->轮询.empty() && 调->期限堆.empty()) return 阴;
  const 整数 状态 = 多路等待一轮(这轮超时(-1));
  if (状态 != 0)
    多路等待失败(状态);
  return 阳;
}

namespace {

// 从队列前面取下一个任务；队列空了就推进输入输出。
// 给回的运行器已多记了一份引用，由调用者放开；什么也跑不了时给空指针。
// 不内联：它的局部变量不该留在每层嵌套的栈帧里。
[[gnu::noinline]] 细节::运行器* 取下一个任务() {
  for (;;) {
    if (!调->队列.为空()) {
      const 待调度任务 任务 = 调->队列.取出();
      细节::运行器* 块 = &任务.运行器();
      // Counted before the local task handle is destroyed at return, which might otherwise release
      // the last reference.
      ++块->计数;
      return 块;
    }
    // A successful round may still queue nothing, so the loop looks at the queue again rather than
    // assuming a task is there.
    if (!推进输入输出()) return nullptr;
  }
}

[[gnu::noinline]] void 放开(细节::运行器* 块) noexcept {
  if (--块->计数 == 0) delete 块;
}

// 运行器的事故交给它的 失败（任务的运行器存进状态）；没存下的与不是消息的值照样抛给外面。
[[gnu::noinline]] void 跑失败(细节::运行器* 块, const 异常值& 值) {
  const 字符串* 消息 = 值.消息();
  // A runner that stored the failure counts as handled, and the normal path in 跑下一个 releases it.
  if (消息 && 块->失败(*消息)) return;
  放开(块);  // 抛出去就回不到 跑下一个 了：这一份引用不会再有人放开
  语言核心::异常::抛出异常(值);
}

// 在尝试里跑一次。这一帧和调用它的那一帧在每层嵌套的等待里都有，所以出事的那条路另成一个函数。
[[gnu::noinline]] void 跑一次(细节::运行器* 块) {
  语言核心::异常::内建尝试运行(
      std::pair([块] { 块->运行(); }, [块](const 异常值& 值) { 跑失败(块, 值); }));
}

// 执行下一个任务，答 bool：嵌套的每层都经过它，不留取地址的局部变量。
[[gnu::noinline]] bool 跑下一个() {
  // Checked before a task is taken out, so that raising here does not lose one.
  查栈余量();
  细节::运行器* 块 = 取下一个任务();
  if (!块) return false;
  跑一次(块);
  放开(块);
  return true;
}

}  // namespace

爻 执行下一个任务() { return 爻(跑下一个()); }

void 细节::等到完成(const void* 状态, 异步任务状态情况 (*读)(const void*)) {
  for (;;) {
    switch (读(状态)) {
      case 异步任务状态情况::任务成功:
      case 异步任务状态情况::任务失败: return;
      case 异步任务状态情况::任务待运行:
        // Nobody is running the awaited task and nothing is left that could start it.
        if (!跑下一个()) 调度停止();
        break;
      case 异步任务状态情况::任务运行中:
        // The awaited task has started but not finished, and no other work is left that could let
        // it go on.
        if (!跑下一个()) 任务死锁();
        break;
    }
  }
}

// With an empty queue this can block until a descriptor or deadline wakes something; with neither,
// it returns at once.
void 让出() { (void)执行下一个任务(); }

void 限时让出(整数 超时毫秒) {
  // Queued work goes first, and the timeout is then not used.
  if (!调->队列.为空()) {
    让出();
    return;
  }
  // Polls once and only queues what became ready; those tasks run on a later call.
  if (多路等待一轮(这轮超时(超时毫秒)) != 0) 发生事故("限时输入输出等待失败");
}

// ── 协程 ──

namespace {

// 恢复一次协程；它体里没接住的事故（经 unhandled_exception 再抛到这里）记进它的 失败。
[[gnu::noinline]] void 恢复一次(细节::协程承诺基* 协) {
  语言核心::异常::内建尝试运行(std::pair([协] { 协->柄.resume(); },
                                          [协](const 异常值& 值) { 协->失败.emplace(值); }));
}

// 从 协 起恢复，一直到这条链挂起在外面的等待上或根协程完结。co_await 协程不在栈上往下嵌套：
// 子协程由这个循环接着恢复，完结了再回到它的上层，所以一百万层的链也只用这一帧。
void 驱动(细节::协程承诺基* 协) {
  while (协) {
    恢复一次(协);
    // Not done means it either awaits a child, which is then in 下一个协程, or waits on something
    // outside, which leaves null and ends the loop. The exchange clears the pointer so that it is
    // not followed twice.
    if (!协->柄.done()) {
      协 = std::exchange(细节::下一个协程, nullptr);
    } else if (协->上层) {
      // If A awaits B, finishing B leads back here to A; when A finishes without a parent, the
      // root's task is completed.
      协 = 协->上层;
    } else {
      协->任务->根完结();
      return;
    }
  }
}

}  // namespace

细节::协程承诺基* 细节::下一个协程 = nullptr;
int 细节::连续完成 = 0;

字符串 细节::撤销消息() { return 字符串("等待的连接已被关闭"); }

void 细节::协程运行器::运行() {
  连续完成 = 0;
  // Taken out once, so a second queue entry for the same runner finds nothing and returns.
  等待点* 点 = std::exchange(待恢复, nullptr);
  if (!点) return;
  // A false answer leaves the coroutine suspended. The pending point was cleared beforehand, so a
  // retry that suspends again can set it anew.
  if (点->再试 && !点->再试(点)) return;
  驱动(点->协程);
}

void 细节::挂起等待(整数 描述符, 整数 关注, 等待点& 点) {
  协程运行器* 任务 = 点.协程->任务;
  // May raise an error for a bad descriptor; the runner's pending point is set only after it
  // succeeds.
  点.槽 = 登记(描述符, 关注, 待调度任务(任务), &点);
  任务->待恢复 = &点;
}

void 细节::让一让(等待点& 点) {
  协程运行器* 任务 = 点.协程->任务;
  任务->待恢复 = &点;
  // Joins the end of the queue, so tasks already waiting run first.
  加入调度队列(待调度任务(任务));
}

void 细节::挂起等任务(const void* 状态, 等待点& 点) {
  协程运行器* 任务 = 点.协程->任务;
  // Several coroutines may await the same task; they are queued in the order they arrived here.
  调->等任务的协程[状态].push_back(待调度任务(任务));
  任务->待恢复 = &点;
}

整数 细节::现在微秒() { return Tovra_异步_单调微秒(); }

void 细节::设到期(等待点& 点, 整数 到期) {
  协程运行器* 任务 = 点.协程->任务;
  任务->待恢复 = &点;
  // A wait point has at most one deadline, so setting a new one replaces the old.
  if (点.堆位 >= 0) (void)撤期限(点);
  auto& 堆 = 调->期限堆;
  堆.push_back({到期, 调->下一个序++, &点, 待调度任务(任务)});
  上浮(堆.size() - 1);
}

void 细节::任务完成了(const void* 状态) {
  auto& 表 = 调->等任务的协程;
  if (表.empty()) return;
  const auto 位 = 表.find(状态);
  if (位 == 表.end()) return;
  std::vector<待调度任务> 们 = std::move(位->second);
  // Removed before queueing, so a later task whose state lies at the same address does not inherit
  // these waiters.
  表.erase(位);
  for (待调度任务& 任务 : 们) 加入调度队列(std::move(任务));
}

void 细节::记下暂无可读(整数 描述符) {
  // Descriptors outside the range of a 32-bit int are ignored, which also bounds the table's
  // growth.
  if (描述符 < 0 || 描述符 > 2147483647) return;
  auto& 提示 = 调->暂无可读;
  const auto 描 = static_cast<std::size_t>(描述符);
  if (描 >= 提示.size()) 提示.resize(std::max(描 + 1, 提示.size() * 2), 0);
  提示[描] = 1;
}

bool 细节::暂无可读吗(整数 描述符) noexcept {
  const auto& 提示 = 调->暂无可读;
  return 描述符 >= 0 && static_cast<std::size_t>(描述符) < 提示.size() &&
         提示[static_cast<std::size_t>(描述符)] != 0;
}

void 撤销输入输出等待(整数 描述符) {
  if (描述符 < 0) return;
  作废提示(描述符);
  if (static_cast<std::size_t>(描述符) >= 调->首槽.size()) return;
  for (;;) {
    // The head is read again each time because removing a slot changes it.
    const std::int32_t 号 = 调->首槽[static_cast<std::size_t>(描述符)];
    if (号 < 0) return;
    细节::等待点* 点 = 调->槽们[static_cast<std::size_t>(号)].点;
    待调度任务 任务 = 撤下(号);
    if (点) {  // 协程：带着“已撤销”恢复
      点->槽 = -1;
      点->已撤销 = true;
      if (点->堆位 >= 0) (void)撤期限(*点);
      加入调度队列(std::move(任务));
    } else {
      // An ordinary task is told directly and not queued, so its normal run does not happen
      // through this wait.
      任务.运行器().撤销();
    }
  }
}

void 初始化() {
  // 旧的调度器连同排着的任务、等着的协程一起放掉；放的时候已经换上了新的。
  static std::unique_ptr<调度器> 现在的;
  std::unique_ptr<调度器> 旧的 = std::exchange(现在的, std::make_unique<调度器>());
  调 = 现在的.get();
  // Could otherwise still point to a coroutine that is released with the old scheduler.
  细节::下一个协程 = nullptr;
  // 经库关掉的连接都先撤掉它的等待。
  网络::传输控制协议::细节::登记关闭前(撤销输入输出等待);
}

}  // namespace 标准库::控制::异步
