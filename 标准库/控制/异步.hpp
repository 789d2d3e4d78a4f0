/// @file
/// 异步：在程序唯一的线程上跑许多小任务。任务排进调度队列，由调度器跑完；
/// 要等套接字的任务（可等待的）报出要等的描述符，描述符就绪后再被跑一次。
/// 等待一个任务不挂起调用者，而是就地推动调度器——跑排着的任务，没有可跑的就在一次多路等待里
/// 阻塞——直到那个任务完成。所以被跑的任务嵌套在等待者的栈上；栈快用尽时（见 栈保留字节数）
/// 等待不再往下嵌套，而是发生事故“异步等待嵌套过深”。
///
/// 并发的活写成协程（协程<T>）：co_await 挂起协程而不嵌套调度器，一个连接一个协程，互不压着。
/// 协程由 派生协程 成为任务，或由顶层的 运行协程 一直跑到完。等在描述符上的是 自有描述符
/// （连接、管道、信号的描述符都用它）：关掉它，等在它上面的每个协程都带着“已取消”恢复。
/// 取消 一个协程的任务，它就在挂起处结束；期限到了的等待是按时间的取消，结果“已超时”。
///
/// 顶层返回时进程就结束（应用初始化 返回即程序结束）：派生了而没人等的任务不会再跑。
/// 所以顶层要么 等待 它要的任务，要么把整个程序写成一个协程交给 运行协程；运行协程 在它的协程
/// 完了时取消其余还没完的协程任务（关掉它们的连接），再返回。
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "标准库/控制/描述符记录.hpp"
#include "标准库/语言核心/异常.hpp"
#include "运行时支持库/原生/值打印.hpp"
#include "运行时支持库/原生/标记联合.hpp"
#include "运行时支持库/原生/值.hpp"

/// 模块 标准库/控制/异步：在程序唯一的线程上跑许多小任务与协程。
namespace 标准库::控制::异步 {

/// 可变的格：几处共用同一份内容，一处写入处处看得见。任务的状态、连接的进度都放在格里。
template <class T>
using 可变格 = std::shared_ptr<T>;

/// 新做一个格，内容由 参 构造。答：只有这一个把手的格。
template <class T, class... 参数>
可变格<T> 新格(参数&&... 参) {
  return std::make_shared<T>(std::forward<参数>(参)...);
}

/// 任务待运行：排着，还没开始；任务运行中：开始了还没完（也包括在等描述符）；
/// 任务成功(结果)；任务失败(消息)：它的操作发生了事故。
enum class 异步任务状态情况 { 任务待运行 = 1, 任务运行中, 任务成功, 任务失败 };

/// 一个任务的状态（见 异步任务状态情况）；任务的格里放着它。
template <class T>
class 异步任务状态 : public 标记联合基<异步任务状态<T>, 异步任务状态情况, std::tuple<>,
                                       std::tuple<>, std::tuple<T>, std::tuple<字符串>> {
  using 基 = 标记联合基<异步任务状态<T>, 异步任务状态情况, std::tuple<>, std::tuple<>,
                        std::tuple<T>, std::tuple<字符串>>;

 public:
  using 基::基;
  /// 做一个 任务待运行。
  static 异步任务状态 任务待运行() { return 基::template 造<异步任务状态情况::任务待运行>(); }
  /// 做一个 任务运行中。
  static 异步任务状态 任务运行中() { return 基::template 造<异步任务状态情况::任务运行中>(); }
  /// 做一个 任务成功(结果)。
  static 异步任务状态 任务成功(T 结果) {
    return 基::template 造<异步任务状态情况::任务成功>(std::move(结果));
  }
  /// 做一个 任务失败(消息)。
  static 异步任务状态 任务失败(字符串 消息) {
    return 基::template 造<异步任务状态情况::任务失败>(std::move(消息));
  }
  /// 任务成功的结果。中止：别的情况以“异步任务状态不是任务成功”中止。
  const T& 结果() const {
    return std::get<0>(this->template 字段<异步任务状态情况::任务成功>("异步任务状态不是任务成功"));
  }
  /// 任务失败的消息。中止：别的情况以“异步任务状态不是任务失败”中止。
  const 字符串& 消息() const {
    return std::get<0>(this->template 字段<异步任务状态情况::任务失败>("异步任务状态不是任务失败"));
  }
};

/// 任务只是它的状态格的把手；调度器从不持有任务值，只持有跑它的函数。
enum class 异步任务情况 { 构造异步任务 = 1 };

/// 一个任务：它的状态格的把手，复制只共享。等待、完成了吗、运行 用在它上面。
template <class T>
class 异步任务
    : public 标记联合基<异步任务<T>, 异步任务情况, std::tuple<可变格<异步任务状态<T>>>> {
  using 基 = 标记联合基<异步任务<T>, 异步任务情况, std::tuple<可变格<异步任务状态<T>>>>;

 public:
  using 基::基;
  /// 以 状态格 做一个任务的把手。
  static 异步任务 构造异步任务(可变格<异步任务状态<T>> 状态格) {
    return 基::template 造<异步任务情况::构造异步任务>(std::move(状态格));
  }
  /// 任务的状态格：调度器跑它时在里面写下运行中、成功或失败。
  const 可变格<异步任务状态<T>>& 状态格() const {
    return std::get<0>(this->template 字段<异步任务情况::构造异步任务>(""));
  }
};

/// 可等待操作跑一次的答复：异步步骤完成(结果)；异步步骤等待输入输出(描述符, 关注)：
/// 描述符就绪（关注 1 可读，2 可写，3 两者之一）后从头再跑一次操作。
enum class 异步步骤情况 { 异步步骤完成 = 1, 异步步骤等待输入输出 };

/// 可等待操作跑一次的答复（见 异步步骤情况）。
template <class T>
class 异步步骤 : public 标记联合基<异步步骤<T>, 异步步骤情况, std::tuple<T>,
                                   std::tuple<整数, 整数>> {
  using 基 = 标记联合基<异步步骤<T>, 异步步骤情况, std::tuple<T>, std::tuple<整数, 整数>>;

 public:
  using 基::基;
  /// 做一个 异步步骤完成(结果)：操作做完了。
  static 异步步骤 异步步骤完成(T 结果) {
    return 基::template 造<异步步骤情况::异步步骤完成>(std::move(结果));
  }
  /// 做一个 异步步骤等待输入输出(描述符, 关注)：描述符就绪后再跑一次。
  static 异步步骤 异步步骤等待输入输出(整数 描述符, 整数 关注) {
    return 基::template 造<异步步骤情况::异步步骤等待输入输出>(描述符, 关注);
  }
  /// 异步步骤完成 的结果。中止：别的情况以“异步步骤不是异步步骤完成”中止。
  const T& 结果() const {
    return std::get<0>(this->template 字段<异步步骤情况::异步步骤完成>("异步步骤不是异步步骤完成"));
  }
  /// 要等的描述符。中止：不是等待输入输出时以“异步步骤不是异步步骤等待输入输出”中止。
  整数 描述符() const { return std::get<0>(等待字段()); }
  /// 要等的关注（1 可读，2 可写，3 两者之一）；中止同 描述符。
  整数 关注() const { return std::get<1>(等待字段()); }

 private:
  const std::tuple<整数, 整数>& 等待字段() const {
    return this->template 字段<异步步骤情况::异步步骤等待输入输出>("异步步骤不是异步步骤等待输入输出");
  }
};

namespace 细节 {

/// 一个待调度任务背后的东西：跑一次它就是调用 运行()。单线程的引用计数。
class 运行器 {
 public:
  运行器() = default;
  运行器(const 运行器&) = delete;
  运行器& operator=(const 运行器&) = delete;
  virtual ~运行器() = default;
  virtual void 运行() = 0;
  /// 运行() 里发生的事故：任务类的运行器把它存进任务的状态，答真；
  /// 默认答假，事故由调度器照样发生给外面。
  virtual bool 失败(const 字符串&) { return false; }
  /// 它等着的描述符被库关掉了：等待项已经拿走，不会再因就绪而跑。可等待任务的运行器以失败结束任务；
  /// 默认什么也不做（只是不再跑）。协程的等待不走这里，由调度器带着“已取消”恢复。
  virtual void 撤销() {}
  std::uint64_t 计数 = 0;
};

template <class 函数>
class 函数运行器 final : public 运行器 {
 public:
  explicit 函数运行器(函数 函) : 函_(std::move(函)) {}
  void 运行() override { (void)语言核心::异常::细节::调用体(函_); }

 private:
  函数 函_;
};

}  // namespace 细节

/// 待调度任务：接一个单元、给回单元的函数。复制只共享（不复制函数本身）。
class 待调度任务 {
 public:
  待调度任务() noexcept = default;
  /// 接手一个新做的运行器。
  explicit 待调度任务(细节::运行器* 块) noexcept : 块_(块) { ++块_->计数; }
  /// 任何 单元 → 单元（或不带参数）的函数。
  template <class 函数>
    requires(!std::is_same_v<std::decay_t<函数>, 待调度任务> &&
             !std::is_pointer_v<std::decay_t<函数>>)
  待调度任务(函数 函)  // 函数可以隐式成为待调度任务
      : 待调度任务(new 细节::函数运行器<函数>(std::move(函))) {}
  /// 复制只共享同一个运行器。
  待调度任务(const 待调度任务& 另) noexcept : 块_(另.块_) {
    if (块_) ++块_->计数;
  }
  /// 接过 另 的运行器，另 成为空的。
  待调度任务(待调度任务&& 另) noexcept : 块_(std::exchange(另.块_, nullptr)) {}
  /// 换成 另 的运行器；原来的不再有人共享时放开。
  待调度任务& operator=(待调度任务 另) noexcept {
    std::swap(块_, 另.块_);
    return *this;
  }
  ~待调度任务() {
    if (块_ && --块_->计数 == 0) delete 块_;
  }
  /// 不是空的（有运行器）时为真。
  explicit operator bool() const noexcept { return 块_ != nullptr; }
  /// 背后的运行器；空的待调度任务上调用是调用者的错。
  细节::运行器& 运行器() const noexcept { return *块_; }
  /// 跑一次：调用运行器的 运行()。
  单元 operator()(单元 = {}) const {
    块_->运行();
    return {};
  }

 private:
  细节::运行器* 块_ = nullptr;
};

/// 输入输出等待项只有一种情况。
enum class 输入输出等待项情况 { 构造输入输出等待项 = 1 };

/// 登记的一项等待：描述符就绪（关注 1 可读，2 可写，3 两者之一）时把 任务 排进调度队列。
class 输入输出等待项
    : public 标记联合基<输入输出等待项, 输入输出等待项情况, std::tuple<整数, 整数, 待调度任务>> {
  using 基 = 标记联合基<输入输出等待项, 输入输出等待项情况, std::tuple<整数, 整数, 待调度任务>>;

 public:
  using 基::基;
  /// 做一项等待。
  static 输入输出等待项 构造输入输出等待项(整数 描述符, 整数 关注, 待调度任务 任务) {
    return 基::template 造<输入输出等待项情况::构造输入输出等待项>(描述符, 关注, std::move(任务));
  }
  /// 等的描述符。
  整数 描述符() const { return std::get<0>(字段们()); }
  /// 等什么：1 可读，2 可写，3 两者之一。
  整数 关注() const { return std::get<1>(字段们()); }
  /// 就绪时排进队列的任务。
  const 待调度任务& 任务() const { return std::get<2>(字段们()); }

 private:
  const std::tuple<整数, 整数, 待调度任务>& 字段们() const {
    return this->template 字段<输入输出等待项情况::构造输入输出等待项>("");
  }
};

/// 栈余下不到这么多字节时，调度器不再跑下一个任务（等待、让出都经过它），而是发生事故
/// “异步等待嵌套过深”。留的这些给事故的抛出与展开、以及最深那层任务自己用的栈。
inline constexpr 整数 栈保留字节数 = 256 * 1024;

// ── 调度器内部，也是模块的具名定义 ──
// 调度队列先进先出，进出都是常数时间；等待按描述符的记录找得到，多路等待的数组一轮轮反复用，
// 期限放在一个堆里，多路等待的超时就是最近的期限。就绪的任务按“最新登记的在前”的次序排队。

/// 把任务排到调度队列的末尾。任务：要跑的函数。
void 加入调度队列(待调度任务 任务);
/// 登记：描述符 就绪（关注 1 可读，2 可写，3 两者之一）后把 任务 排进队列，只排一次。
/// 描述符须在 0..2147483647、关注须是 1、2、3；否则什么也不登记，
/// 发生事故“输入输出多路等待失败，状态码：-22”（在可等待任务里就是这个任务失败）。
/// 描述符经库关掉（传输控制协议的 关闭、自有描述符的 关闭）时登记撤下，任务不再为它就绪：
/// 可等待任务以“等待的连接已被关闭”失败，别的任务不再跑。
void 注册输入输出等待(整数 描述符, 整数 关注, 待调度任务 任务);
/// 没有等待项也没有期限时为阴；否则多路等待一次（有期限时至多等到最近的期限），
/// 把就绪的与到期的排进队列，为阳。多路等待失败时发生事故“输入输出多路等待失败，状态码：”与状态。
爻 推进输入输出();
/// 跑下一个任务（队列空时先推进输入输出）：跑了一个为阳，什么也跑不了为阴。
爻 执行下一个任务();

namespace 细节 {

template <class 操作>
using 操作结果类 = 语言核心::异常::细节::体结果<操作>;

/// 不返回值的操作按返回单元算。
template <class 操作>
using 任务结果类 = std::conditional_t<std::is_void_v<操作结果类<操作>>, 单元, 操作结果类<操作>>;

template <class 步骤>
struct 步骤结果;
template <class T>
struct 步骤结果<异步步骤<T>> {
  using 类 = T;
};

template <class T>
异步任务状态情况 读情况(const void* 状态) {
  return static_cast<const 异步任务状态<T>*>(状态)->情况();
}

/// 推动调度器，直到 状态 是任务成功或任务失败。
void 等到完成(const void* 状态, 异步任务状态情况 (*读)(const void*));

/// 状态格 状态 成了任务成功或任务失败：co_await 着它的协程排进队列。
void 任务完成了(const void* 状态);

/// 等待的连接被关掉的可等待任务以此失败：“等待的连接已被关闭”。
[[gnu::noinline]] 字符串 撤销消息();

/// 派生的任务：跑一次，把结果存进状态格；事故的消息由 失败 存进去。
template <class T, class 操作>
class 一次运行器 final : public 运行器 {
 public:
  一次运行器(可变格<异步任务状态<T>> 格, 操作 操) : 格_(std::move(格)), 操_(std::move(操)) {}
  /// 这一帧在每层嵌套的等待里都有：状态的临时值都在不内联的 存 里做，这里只留操作的结果。
  void 运行() override {
    存(异步任务状态<T>::任务运行中);
    if constexpr (std::is_void_v<操作结果类<操作>>) {
      if constexpr (std::is_invocable_v<操作&>) 操_(); else 操_(单元{});
      成功(单元{});
    } else if constexpr (std::is_invocable_v<操作&>) {
      成功(操_());
    } else {
      成功(操_(单元{}));
    }
  }
  bool 失败(const 字符串& 消息) override {
    *格_ = 异步任务状态<T>::任务失败(消息);
    任务完成了(格_.get());
    return true;
  }

 private:
  [[gnu::noinline]] void 存(异步任务状态<T> (*状态)()) { *格_ = 状态(); }
  [[gnu::noinline]] void 成功(T 结果) {
    *格_ = 异步任务状态<T>::任务成功(std::move(结果));
    任务完成了(格_.get());
  }
  可变格<异步任务状态<T>> 格_;
  操作 操_;
};

/// 可等待的任务：每跑一次就从头调用一次操作；要等描述符时把同一个运行器登记上去。
/// 记着上次等的描述符的记录：就绪之后、跑它之前那个描述符被关掉了，它就失败，不碰那个可能已给了别人的号码。
template <class T, class 操作>
class 可等待运行器 final : public 运行器 {
 public:
  可等待运行器(可变格<异步任务状态<T>> 格, 操作 操) : 格_(std::move(格)), 操_(std::move(操)) {}
  void 运行() override;
  bool 失败(const 字符串& 消息) override {
    已结束_ = true;
    上次等的_.放开();
    *格_ = 异步任务状态<T>::任务失败(消息);
    任务完成了(格_.get());
    return true;
  }
  void 撤销() override {
    if (!已结束_) (void)失败(撤销消息());
  }

 private:
  可变格<异步任务状态<T>> 格_;
  操作 操_;
  描述符记录::把手 上次等的_;
  bool 已结束_ = false;
};

}  // namespace 细节

template <class T, class 操作>
void 细节::可等待运行器<T, 操作>::运行() {
  if (已结束_) return;
  if (上次等的_ && 上次等的_->已关闭吗()) return 撤销();
  *格_ = 异步任务状态<T>::任务运行中();
  异步步骤<T> 步 = [this] {
    if constexpr (std::is_invocable_v<操作&>) return 操_();
    else return 操_(单元{});
  }();
  if (步.情况() == 异步步骤情况::异步步骤完成) {
    已结束_ = true;
    上次等的_.放开();
    *格_ = 异步任务状态<T>::任务成功(步.结果());
    任务完成了(格_.get());
  } else {
    注册输入输出等待(步.描述符(), 步.关注(), 待调度任务(this));
    上次等的_ = 描述符记录::取(步.描述符());
  }
}

// ── 公开的操作 ──

/// 把操作（单元 → T）排成一个新任务，立即返回。
template <class 操作>
异步任务<细节::任务结果类<操作>> 派生(操作 操) {
  using T = 细节::任务结果类<操作>;
  auto 格 = 新格<异步任务状态<T>>(异步任务状态<T>::任务待运行());
  加入调度队列(待调度任务(new 细节::一次运行器<T, 操作>(格, std::move(操))));
  return 异步任务<T>::构造异步任务(std::move(格));
}

/// 把可等待的操作（单元 → 异步步骤<T>）排成一个新任务，立即返回。
/// 操作每次都从头跑；它要的进度放在它自己的格里。
template <class 操作>
auto 派生可等待(操作 操) {
  using T = typename 细节::步骤结果<细节::操作结果类<操作>>::类;
  auto 格 = 新格<异步任务状态<T>>(异步任务状态<T>::任务待运行());
  加入调度队列(待调度任务(new 细节::可等待运行器<T, 操作>(格, std::move(操))));
  return 异步任务<T>::构造异步任务(std::move(格));
}

/// 已经成功的任务；什么也不排。
template <class T>
异步任务<std::decay_t<T>> 立即完成(T&& 值) {
  using 类 = std::decay_t<T>;
  return 异步任务<类>::构造异步任务(
      新格<异步任务状态<类>>(异步任务状态<类>::任务成功(std::forward<T>(值))));
}

/// 任务成功或任务失败为阳。
template <class T>
爻 完成了吗(const 异步任务<T>& 任务) {
  const auto 情况 = 任务.状态格()->情况();
  return 爻(情况 == 异步任务状态情况::任务成功 || 情况 == 异步任务状态情况::任务失败);
}

/// 推动调度器直到任务完成：给回它的结果，或把它的事故以同样的消息再发生一次。
/// 等的任务还没开始而什么也跑不了：“异步调度停止：任务尚未完成，但已无可运行任务”；
/// 已在运行（它等自己，或几个任务互相等）而什么也跑不了：“异步任务死锁：正在运行的任务等待自身或形成等待环”。
template <class T>
T 等待(const 异步任务<T>& 任务) {
  const 异步任务状态<T>& 状态 = *任务.状态格();
  细节::等到完成(&状态, &细节::读情况<T>);
  if (状态.情况() == 异步任务状态情况::任务失败) 语言核心::异常::发生事故(状态.消息());
  return 状态.结果();
}

/// 至多跑一步调度。
void 让出();
/// 有排着的任务就让出；否则对已登记的等待项多路等待一次，至多等这么多毫秒（−1 不限），
/// 把就绪的任务排进队列而不跑它们。多路等待失败时发生事故“限时输入输出等待失败”。
void 限时让出(整数 超时毫秒);

/// 等待(派生(操作))。
template <class 操作>
细节::任务结果类<操作> 运行(操作 操) {
  return 等待(派生(std::move(操)));
}

// ── 协程：并发的活写成直的 ──
// 每个连接一个协程：读、写、循环，从上往下读得懂。co_await 挂起协程而不嵌套调度器；
// 协程由 派生协程 做成一个普通的异步任务，跑在同一个调度队列与同一些等待上。

/// 操作的期限：不限，或单调时钟上的一刻。由时长（std::chrono 的任何时长，如 30s、500ms）做出时
/// 从做出的那一刻算起，也就是从调用操作的那一刻；由时刻做出时就是那一刻。时长为负按 0 算。
class 期限 {
 public:
  /// 不限。
  constexpr 期限() noexcept = default;
  /// 从现在起 时长 之后。
  template <class 表示, class 周期>
  期限(std::chrono::duration<表示, 周期> 时长)  // 时长可以隐式成为期限：连.读取(100, 30s)
      : 到期_(从现在起(std::chrono::duration_cast<std::chrono::duration<double, std::micro>>(时长).count())) {}
  /// 单调时钟（std::chrono::steady_clock）上的 时刻。
  static 期限 于(std::chrono::steady_clock::time_point 时刻) noexcept;
  /// 不限时为真。
  constexpr bool 不限吗() const noexcept { return 到期_ < 0; }
  /// 到期的那一刻，单调时钟的微秒数；不限时为 −1。
  constexpr 整数 到期微秒() const noexcept { return 到期_; }

 private:
  static 整数 从现在起(double 微秒) noexcept;
  整数 到期_ = -1;
};

/// 协程里的操作的结果：成功(T)；已关闭：另一头结束了（对端关了流、通道关了且取空了）；
/// 失败(状态)：系统的失败，负的 errno 或解析器代码 − 20000；已超时：期限到了还没有结果；
/// 已取消：等着的东西被它的主人关掉了（连接、描述符），或操作所在的任务被取消。
enum class 异步结果情况 { 成功 = 1, 已关闭, 失败, 已超时, 已取消 };

namespace 细节 {
// 取错情况时中止：消息、“：它是”、情况的名字，失败时再带上系统的说明。
[[noreturn]] void 结果情况不对(const char* 消息, 异步结果情况 情况, 整数 状态);
// 情况的说明：失败给系统的文字。
字符串 结果说明(异步结果情况 情况, 整数 状态);
}  // namespace 细节

/// 协程里的操作的结果（见 异步结果情况）。只能移动的 T（如连接）用 取出 拿走。
template <class T>
class [[nodiscard]] 异步结果 : public 标记联合基<异步结果<T>, 异步结果情况, std::tuple<T>, std::tuple<>,
                                                 std::tuple<整数>, std::tuple<>, std::tuple<>> {
  using 基 = 标记联合基<异步结果<T>, 异步结果情况, std::tuple<T>, std::tuple<>, std::tuple<整数>,
                        std::tuple<>, std::tuple<>>;

 public:
  using 基::基;
  /// 做一个 成功(值)。
  static 异步结果 成功(T 值) { return 基::template 造<异步结果情况::成功>(std::move(值)); }
  /// 做一个 已关闭。
  static 异步结果 已关闭() { return 基::template 造<异步结果情况::已关闭>(); }
  /// 做一个 失败(状态)。
  static 异步结果 失败(整数 状态) { return 基::template 造<异步结果情况::失败>(状态); }
  /// 做一个 已超时。
  static 异步结果 已超时() { return 基::template 造<异步结果情况::已超时>(); }
  /// 做一个 已取消。
  static 异步结果 已取消() { return 基::template 造<异步结果情况::已取消>(); }
  /// 是 成功 时为真。
  bool 成功了吗() const noexcept { return this->情况() == 异步结果情况::成功; }
  /// 成功的值。中止：别的情况取值是调用者的错，程序以“异步结果没有值：它是已超时”（它实际的情况；
  /// 失败时再带上系统的说明）中止。
  const T& 值() const& {
    查有值();
    return std::get<0>(this->template 字段<异步结果情况::成功>(""));
  }
  /// 同上，可以改动。
  T& 值() & {
    查有值();
    return std::get<0>(this->template 字段<异步结果情况::成功>(""));
  }
  /// 拿走成功的值（只能移动的 T 用它）；中止同 值。
  T 取出() && { return std::move(值()); }
  /// 失败的状态（负的 errno 或解析器代码 − 20000）。中止：别的情况以“异步结果不是失败：它是成功”中止。
  整数 状态() const {
    if (this->情况() != 异步结果情况::失败) 细节::结果情况不对("异步结果不是失败", this->情况(), 0);
    return std::get<0>(this->template 字段<异步结果情况::失败>(""));
  }
  /// 一句说明，写日志用：成功为“成功”，已关闭、已超时、已取消为它们的名字，失败为系统的文字
  /// （如 "Connection refused"，与传输控制协议的 错误消息 一样）。
  字符串 说明() const {
    const 整数 失败状态 =
        this->情况() == 异步结果情况::失败 ? std::get<0>(this->template 字段<异步结果情况::失败>("")) : 0;
    return 细节::结果说明(this->情况(), 失败状态);
  }
  /// 同样情况的另一种结果（成功除外，它有值）：把不是成功的结果原样传出去时用。
  /// 中止：是成功时以“异步结果没有值：它是成功”中止。
  template <class U>
  异步结果<U> 转成() const {
    switch (this->情况()) {
      case 异步结果情况::成功: break;
      case 异步结果情况::已关闭: return 异步结果<U>::已关闭();
      case 异步结果情况::失败: return 异步结果<U>::失败(状态());
      case 异步结果情况::已超时: return 异步结果<U>::已超时();
      case 异步结果情况::已取消: return 异步结果<U>::已取消();
    }
    细节::结果情况不对("异步结果没有值", this->情况(), 0);
  }

 private:
  void 查有值() const {
    if (this->情况() == 异步结果情况::成功) return;
    const 整数 失败状态 =
        this->情况() == 异步结果情况::失败 ? std::get<0>(this->template 字段<异步结果情况::失败>("")) : 0;
    细节::结果情况不对("异步结果没有值", this->情况(), 失败状态);
  }
};

template <class T>
class 协程;

namespace 细节 {

// 这一段是 co_await 的对象与调度器之间的约定，模板要看得见它；用的人不直接碰。

class 协程运行器;

/// 协程帧里与结果类型无关的部分。
struct 协程承诺基 {
  std::coroutine_handle<> 柄;
  协程承诺基* 上层 = nullptr;               // co_await 着它的协程；根协程为空
  协程运行器* 任务 = nullptr;               // 这条协程链所属的任务
  std::coroutine_handle<>* 持有处 = nullptr; // 谁握着这一帧（上层 co_await 它的对象，或任务）：拆时先放掉
  std::optional<异常值> 失败;                // 体里发生而没接住的事故
};

/// 一项等候的结局：还在等；就绪（描述符有了动静、任务完成、通道轮到它）；到期；被取消（等的描述符被关掉）。
enum class 结局 : std::uint8_t { 未决, 就绪, 超时, 取消 };

/// 挂起的协程等的一样东西：描述符就绪、一个期限、一个任务完成、通道的一个位置。放在 co_await 的对象里，
/// 同时可以在期限堆里（堆位）和一条等待链上（描述符的记录的、任务的、通道的）。
/// 触发时撤下它在各处的登记、记下结局、把所属任务排进队列；析构时撤下还在的登记，所以协程帧一拆，它就不再等。
struct 等候 : 描述符记录::挂钩 {
  协程运行器* 任务 = nullptr;          // 触发时排进队列的任务；为空的是调度器自己做的旧式等待
  描述符记录::记录* 记录 = nullptr;    // 等描述符时：它的记录（等候挂在记录的链上）
  std::int32_t 关注 = 0;               // 等描述符时等什么：1 可读，2 可写，3 两者之一；0 为不在等描述符
  std::int64_t 堆位 = -1;              // 在期限堆里的位置
  std::uint64_t 序 = 0;                // 登记的先后：同时就绪的按它从新到旧排队
  整数 事件 = 0;                       // 多路等待报出的事件位（就绪时）
  结局 果 = 结局::未决;
  等候() = default;
  等候(const 等候&) = delete;
  等候& operator=(const 等候&) = delete;
  ~等候() {
    if (挂着吗() || 堆位 >= 0) 撤下(*this);
  }
  /// 撤下它在描述符的记录、期限堆与等待链上的登记。
  static void 撤下(等候& 候) noexcept;
};

/// 协程挂起处交给调度器的恢复点。任务的运行器恢复协程之前先调 再试（为空就不调）：答真才恢复，
/// 答假时它已经重新登记了等候。取消所等：任务被取消时调用，取消它正等着的任务（为空就不调）。
struct 等待点 {
  协程承诺基* 协程 = nullptr;
  bool (*再试)(等待点*) = nullptr;
  void (*取消所等)(等待点*) = nullptr;
};

/// 派生协程的任务背后的运行器：每跑一次恢复挂在 待恢复 上的协程，一直跑到它再挂起或根协程完结。
class 协程运行器 : public 运行器 {
 public:
  协程运行器() = default;
  ~协程运行器() override;
  void 运行() override;
  /// 根协程完结：存进任务的状态，放掉根帧。
  virtual void 根完结() = 0;
  /// 任务被取消：帧已经拆了，存下失败“异步任务已取消”。
  virtual void 以取消结束() = 0;
  /// 从最内层往外一帧帧拆掉（不递归：百万层的链也只用一帧栈）。
  void 拆帧() noexcept;
  const void* 状态 = nullptr;          // 任务的状态格：取消、登记都按它找
  std::coroutine_handle<> 根;          // 根帧（拆掉或完结后为空）
  协程承诺基* 最内层 = nullptr;        // 链上正挂起（或还没开始）的那一帧
  等待点* 待恢复 = nullptr;
  bool 已排 = false;                   // 在调度队列里：不再排第二次
  bool 正在运行 = false;               // 在栈上跑着：取消等它挂起再做
  bool 要取消 = false;
  bool 已结束 = false;                 // 完结或取消了：还排着的那一次什么也不做
};

/// 登记一个新派生的协程任务（取消、顶层收尾、重新初始化时找得到它）并排进队列。
void 登记协程(协程运行器* 任务);
/// 下一步接着恢复 子（co_await 一个协程时）。
void 接着跑(协程承诺基* 子) noexcept;
/// 该不该让一让：一次运行里连着好多次不用挂起就完成的操作，到了上限就挂起一次，排到队尾。
bool 该让一让() noexcept;
/// 把 点 上的协程排到队尾：任务的运行器下次跑时先调 点 的 再试。
void 让一让(等待点& 点);
/// 把 点 上的协程挂起，以 候 等 记录 的描述符就绪（关注 1 可读、2 可写、3 两者之一）；
/// 到期微秒 不为负时同时设期限。看此刻：此刻已就绪就算（否则等的是操作答了“会阻塞”之后的下一次变化）。
void 挂起等描述符(等待点& 点, 等候& 候, 描述符记录::记录& 记录, 整数 关注, 整数 到期微秒, bool 看此刻 = false);
/// 把 点 上的协程挂起，以 候 等状态格 状态 的任务完成。
void 挂起等任务(等待点& 点, 等候& 候, const void* 状态);
/// 把 点 上的协程挂起，以 候 等到 到期微秒（单调时钟）。
void 挂起到期(等待点& 点, 等候& 候, 整数 到期微秒);
/// 把 点 上的协程挂起，以 候 挂在 链 上等别人触发；到期微秒 不为负时同时设期限。
void 挂起在链上(等待点& 点, 等候& 候, 描述符记录::等待链& 链, 整数 到期微秒);
/// 点 上的协程再挂着不动（再试 答假之前，它的等候还登记着时用）。
void 仍挂起(等待点& 点);
/// 触发 候：撤下它的登记，记下结局 果，把它的任务排进队列（已排着就不再排）。
void 触发(等候& 候, 结局 果);
/// 取消状态格 状态 的协程任务；不是协程任务或已完成时答假。
bool 取消任务(const void* 状态);
/// 处理新关闭的描述符记录：挂在上面的等候以“取消”触发，旧式的等待撤下。
void 处理新关闭的();
/// 运行协程 的开头：在任务里调用时发生事故“运行协程不能在任务里调用”。
void 顶层开始();
/// 运行协程 的收尾：取消其余还没完的协程任务。
void 顶层收尾();
/// 取消的任务以此失败：“异步任务已取消”。
[[gnu::noinline]] 字符串 取消消息();
/// 不是消息的异常离开协程时，任务以此失败：“协程抛出了不是消息的异常”。
[[gnu::noinline]] 字符串 异常消息();

template <class T>
struct 协程承诺;

/// 协程的值：T，void 的协程按单元算（它的任务是 异步任务<单元>）。
template <class T>
using 协程值 = std::conditional_t<std::is_void_v<T>, 单元, T>;

template <class T>
struct 承诺公共 : 协程承诺基 {
  协程<T> get_return_object() noexcept;
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  /// 再抛出去，回到驱动循环的尝试里：事故的值由它记进 失败。
  void unhandled_exception() { throw; }
};

template <class T>
struct 协程承诺 : 承诺公共<T> {
  std::optional<T> 值;
  void return_value(T 结果) { 值.emplace(std::move(结果)); }
  T 取值() { return std::move(*值); }
};

template <>
struct 协程承诺<void> : 承诺公共<void> {
  void return_void() noexcept {}
  单元 取值() noexcept { return {}; }
};

/// co_await 一个协程：它接着当前协程跑在同一个任务里，完结后当前协程带着它的结果恢复。
template <class T>
class 子协程等待 {
 public:
  explicit 子协程等待(std::coroutine_handle<> 柄) noexcept : 柄_(柄) {}
  子协程等待(子协程等待&& 另) noexcept : 柄_(std::exchange(另.柄_, {})) {}
  子协程等待(const 子协程等待&) = delete;
  子协程等待& operator=(const 子协程等待&) = delete;
  ~子协程等待() {
    if (柄_) 柄_.destroy();
  }
  bool await_ready() const noexcept { return false; }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 父) noexcept {
    协程承诺基& 父承 = 父.promise();
    协程承诺<T>& 子承 = 子承诺();
    子承.上层 = &父承;
    子承.任务 = 父承.任务;
    子承.持有处 = &柄_;
    接着跑(&子承);
  }
  T await_resume() {
    协程承诺<T>& 承 = 子承诺();
    if (承.失败) 语言核心::异常::抛出异常(*承.失败);
    if constexpr (!std::is_void_v<T>) return 承.取值();
  }

 private:
  协程承诺<T>& 子承诺() const noexcept {
    return std::coroutine_handle<协程承诺<T>>::from_address(柄_.address()).promise();
  }
  std::coroutine_handle<> 柄_;
};

template <class T>
class 派生协程运行器 final : public 协程运行器 {
 public:
  派生协程运行器(可变格<异步任务状态<协程值<T>>> 格, std::coroutine_handle<协程承诺<T>> 柄)
      : 格_(std::move(格)) {
    根 = 柄;
    状态 = 格_.get();
    柄.promise().任务 = this;
    柄.promise().持有处 = &根;
    最内层 = &柄.promise();
  }
  void 运行() override {
    if (格_->情况() == 异步任务状态情况::任务待运行) *格_ = 异步任务状态<协程值<T>>::任务运行中();
    协程运行器::运行();
  }
  void 根完结() override {
    auto 柄 = std::coroutine_handle<协程承诺<T>>::from_address(std::exchange(根, {}).address());
    协程承诺<T>& 承 = 柄.promise();
    if (!承.失败) {
      *格_ = 异步任务状态<协程值<T>>::任务成功(承.取值());
    } else if (const 字符串* 消息 = 承.失败->消息()) {
      *格_ = 异步任务状态<协程值<T>>::任务失败(*消息);
    } else {
      *格_ = 异步任务状态<协程值<T>>::任务失败(异常消息());  // 不是消息的值：任务照样失败，等它的都醒来
    }
    柄.destroy();
    任务完成了(格_.get());
  }
  void 以取消结束() override {
    *格_ = 异步任务状态<协程值<T>>::任务失败(取消消息());
    任务完成了(格_.get());
  }

 private:
  可变格<异步任务状态<协程值<T>>> 格_;
};

/// co_await 一个异步任务：没完成就挂起，完成后带着结果恢复，失败则以同样的消息再发生事故。
template <class T>
class 任务等待 : 等待点 {
 public:
  explicit 任务等待(异步任务<T> 任务) : 任务_(std::move(任务)) {}
  bool await_ready() const noexcept {
    const auto 情况 = 任务_.状态格()->情况();
    return 情况 == 异步任务状态情况::任务成功 || 情况 == 异步任务状态情况::任务失败;
  }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    this->取消所等 = &取消它;
    挂起等任务(*this, 候_, 任务_.状态格().get());
  }
  T await_resume() const {
    const 异步任务状态<T>& 状态 = *任务_.状态格();
    if (状态.情况() == 异步任务状态情况::任务失败) 语言核心::异常::发生事故(状态.消息());
    return 状态.结果();
  }

 private:
  static void 取消它(等待点* 点) { (void)取消任务(static_cast<任务等待*>(点)->任务_.状态格().get()); }
  异步任务<T> 任务_;
  等候 候_;
};

}  // namespace 细节

/// 协程的返回类型：`协程<T> 名字(参数) { … co_return 值; }`，不带值的用 `协程<void>` 与 `co_return;`。
/// 协程做出来先不跑：交给 派生协程 成为任务、交给 运行协程 在顶层跑完，或在另一个协程里 co_await 它
/// （接着在同一个任务里跑，给回它 co_return 的值；它的事故以同样的值在 co_await 处再发生）。只能移动。
template <class T>
class [[nodiscard]] 协程 {
 public:
  /// 编译器据此做协程帧。
  using promise_type = 细节::协程承诺<T>;
  /// 接手一个协程帧（由编译器经 promise_type 调用）。
  explicit 协程(std::coroutine_handle<promise_type> 柄) noexcept : 柄_(柄) {}
  /// 接过 另 的协程帧，另 成为空的。
  协程(协程&& 另) noexcept : 柄_(std::exchange(另.柄_, {})) {}
  /// 换成 另 的协程帧；原来的帧销毁。
  协程& operator=(协程 另) noexcept {
    std::swap(柄_, 另.柄_);
    return *this;
  }
  ~协程() {
    if (柄_) 柄_.destroy();
  }
  /// 在另一个协程里 co_await 它：接着在同一个任务里跑，给回它 co_return 的值。
  细节::子协程等待<T> operator co_await() && noexcept { return 细节::子协程等待<T>(交出()); }
  /// 交出协程帧（派生协程 用），自己成为空的。
  std::coroutine_handle<promise_type> 交出() noexcept { return std::exchange(柄_, {}); }

 private:
  std::coroutine_handle<promise_type> 柄_;
};

template <class T>
协程<T> 细节::承诺公共<T>::get_return_object() noexcept {
  auto& 承 = static_cast<协程承诺<T>&>(*this);
  柄 = std::coroutine_handle<协程承诺<T>>::from_promise(承);
  return 协程<T>(std::coroutine_handle<协程承诺<T>>::from_promise(承));
}

/// 把协程做成一个普通的异步任务并排进调度队列，立即返回；等待、完成了吗、运行、取消 照常用在它上面。
/// 协程：交出后归任务所有。答：任务，成功时是 co_return 的值（协程<void> 的是单元）；协程里发生的事故
/// （发生事故）使任务以同样的消息成为任务失败；不是消息的异常（抛出的别的值、C++ 异常）使它以
/// “协程抛出了不是消息的异常”失败。等它的协程与 等待 都随之醒来。
template <class T>
异步任务<细节::协程值<T>> 派生协程(协程<T> 协) {
  using 值类 = 细节::协程值<T>;
  auto 格 = 新格<异步任务状态<值类>>(异步任务状态<值类>::任务待运行());
  细节::登记协程(new 细节::派生协程运行器<T>(格, 协.交出()));
  return 异步任务<值类>::构造异步任务(std::move(格));
}

/// 在协程里 co_await 一个异步任务：没完成就挂起这个协程（不嵌套调度器），完成后给回它的结果；
/// 任务失败时以同样的消息在 co_await 处发生事故。挂起着的协程被取消时，它等的这个任务也被取消。
template <class T>
细节::任务等待<T> operator co_await(const 异步任务<T>& 任务) {
  return 细节::任务等待<T>(任务);
}

/// 取消 任务：它是派生协程做的、还没完成时，它就在此刻挂起的地方结束——那里的等待撤下（描述符、睡眠、
/// 等别的任务、通道），它的协程帧从里往外拆掉（局部的连接随之关闭），任务以“异步任务已取消”失败，
/// 等它的都带着这个失败醒来；它正 co_await 着的任务也一并取消。正在跑的任务（取消自己，或在它嵌套的
/// 等待里被取消）在它下一次挂起时结束。答：取消了为阳；不是协程的任务或已经完成了为阴。
template <class T>
爻 取消(const 异步任务<T>& 任务) {
  return 爻(细节::取消任务(任务.状态格().get()));
}

/// 一次运行协程：把 协 作为任务，推动调度器直到它完成，答它的结果（协程<void> 为单元），
/// 或以同样的消息再发生它的事故。它完成时，其余还没完成的协程任务都被取消（见 取消），然后才返回；
/// 别的任务（派生、派生可等待 的）照旧排着。这是顶层用的：在任务里（也就在另一个 运行协程 里）调用时
/// 发生事故“运行协程不能在任务里调用”；什么也跑不了而它还没完成时，发生与 等待 一样的事故。
template <class T>
细节::协程值<T> 运行协程(协程<T> 协) {
  细节::顶层开始();
  const auto 任务 = 派生协程(std::move(协));
  const auto& 状态 = *任务.状态格();
  语言核心::异常::尝试运行(
      [&] {
        细节::等到完成(&状态, &细节::读情况<细节::协程值<T>>);
        return 单元{};
      },
      [](const 字符串& 消息) -> 单元 {
        细节::顶层收尾();
        语言核心::异常::发生事故(消息);
      });
  细节::顶层收尾();
  if (状态.情况() == 异步任务状态情况::任务失败) 语言核心::异常::发生事故(状态.消息());
  return 状态.结果();
}

namespace 细节 {

class 睡眠等待 : 等待点 {
 public:
  explicit 睡眠等待(期限 到) noexcept : 到_(到) {}
  bool await_ready() const noexcept { return false; }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    挂起到期(*this, 候_, 到_.不限吗() ? 0 : 到_.到期微秒());
  }
  void await_resume() const noexcept {}

 private:
  期限 到_;
  等候 候_;
};

}  // namespace 细节

/// 在协程里 co_await 睡眠(时长)：挂起这个协程到 时长 之后（如 睡眠(100ms)），其间别的任务照跑；
/// 期限就是多路等待的超时。时长为 0 或负数时只是让别的任务与到期的等待先走一轮。
/// 也可以给一个 期限（如 期限::于(某时刻)）；不限的期限按 0 算。
[[nodiscard]] inline 细节::睡眠等待 睡眠(期限 到) { return 细节::睡眠等待(到); }

namespace 细节 {

/// 原生层的 (状态, 值) 成为异步结果：0 成功，2 已关闭，负数失败。
template <class T>
异步结果<T> 从原生(std::pair<整数, T> 对) {
  if (对.first == 0) return 异步结果<T>::成功(std::move(对.second));
  if (对.first == 2) return 异步结果<T>::已关闭();
  return 异步结果<T>::失败(对.first);
}

template <class 操作>
using 原生值类 = typename std::invoke_result_t<操作&, 描述符记录::记录&>::second_type;

/// 先试、试不成再挂起的 co_await 对象共有的一段。派生 给出（可以是私有的，它把 先试后等 当友元）：
///   bool 试()：试一次，有了结果答真；
///   void 挂起()：登记它要等的（描述符、通道的一边），连同期限；
///   bool 醒了()：从等的那里被叫醒（就绪、到期、取消）之后先看的：答真就恢复协程，答假时它已重新挂起。
/// 一次运行里连着许多次立即完成时先让一让（排到队尾，下次跑时再试）：一直有活的协程也不饿着别的。
template <class 派生>
class 先试后等 : protected 等待点 {
 protected:
  /// await_ready 里用：该让一让时先不试。
  bool 先试() {
    让_ = 该让一让();
    return !让_ && 自己().试();
  }
  /// await_suspend 里用：让了一让就排到队尾，否则挂起等。
  template <class 承诺>
  void 挂起于(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    this->再试 = &再试一次;
    if (让_)
      让一让(*this);
    else
      自己().挂起();
  }

 private:
  派生& 自己() { return static_cast<派生&>(*this); }
  static bool 再试一次(等待点* 点) {
    派生& 自 = static_cast<派生&>(*static_cast<先试后等*>(点));
    if (!std::exchange(自.让_, false)) return 自.醒了();
    if (自.试()) return true;  // 让了一让之后的这一试
    自.挂起();
    return false;
  }
  bool 让_ = false;
};

/// 试 操作，答“暂需等待”（状态 1）就挂起等描述符就绪，就绪后再试，直到有了别的结果、期限到了、
/// 或描述符被关掉。操作对象放在协程帧里，它的进度（写到哪儿）就在它自己身上。
/// 上一次读没读满时（记录的 暂无可读）读先等可读再试。
template <class 操作>
class 就绪再试 : public 先试后等<就绪再试<操作>> {
  friend class 先试后等<就绪再试<操作>>;

 public:
  using 值类 = 原生值类<操作>;
  就绪再试(描述符记录::把手 记, 整数 关注, 期限 限, 操作 操)
      : 记_(std::move(记)), 关注_(关注), 到期_(限.到期微秒()), 操_(std::move(操)) {}
  bool await_ready() {
    if (!记_ || 记_->已关闭吗()) {
      已取消_ = true;
      return true;
    }
    if (关注_ == 1 && 记_->暂无可读 && !记_->对端结束了) return false;  // 先等可读
    return this->先试();
  }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->挂起于(柄);
  }
  异步结果<值类> await_resume() {
    if (已取消_ || 候_.果 == 结局::取消) return 异步结果<值类>::已取消();
    if (候_.果 == 结局::超时) return 异步结果<值类>::已超时();
    return 从原生(std::move(*结果_));
  }

 private:
  bool 试() {
    if (记_->已关闭吗()) {  // 就绪或让了一让之后、跑到这里之前被关掉了：号码可能已是别人的
      已取消_ = true;
      return true;
    }
    auto 对 = 操_(*记_);
    if (对.first == 1) return false;
    结果_.emplace(std::move(对));
    return true;
  }
  void 挂起() { 挂起等描述符(*this, 候_, *记_, 关注_, 到期_); }
  bool 醒了() {
    if (候_.果 == 结局::超时 || 候_.果 == 结局::取消) return true;
    候_.果 = 结局::未决;
    if (试()) return true;
    挂起();
    return false;
  }
  描述符记录::把手 记_;
  整数 关注_;
  整数 到期_;
  bool 已取消_ = false;
  操作 操_;
  std::optional<std::pair<整数, 值类>> 结果_;
  等候 候_;
};

}  // namespace 细节

namespace 细节 {

/// co_await 自有描述符的 等就绪：挂起到描述符有了动静、期限到了或它被关掉。
class 就绪等待 : 等待点 {
 public:
  就绪等待(描述符记录::把手 记, 整数 关注, 期限 限) noexcept
      : 记_(std::move(记)), 关注_(关注), 到期_(限.到期微秒()) {}
  bool await_ready() noexcept {
    已取消_ = !记_ || 记_->已关闭吗();
    return 已取消_;
  }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    this->再试 = &再试一次;
    挂起等描述符(*this, 候_, *记_, 关注_, 到期_, true);
  }
  异步结果<整数> await_resume() const {
    if (已取消_ || 候_.果 == 结局::取消) return 异步结果<整数>::已取消();
    if (候_.果 == 结局::超时) return 异步结果<整数>::已超时();
    return 异步结果<整数>::成功(候_.事件);
  }

 private:
  static bool 再试一次(等待点* 点) {
    auto& 自 = static_cast<就绪等待&>(*点);
    自.已取消_ = 自.记_->已关闭吗();  // 就绪之后、轮到它之前被关掉了
    return true;
  }
  描述符记录::把手 记_;
  整数 关注_;
  整数 到期_;
  bool 已取消_ = false;
  等候 候_;
};

}  // namespace 细节

/// 协程里等的一个描述符，归它所有：管道、信号的描述符、唤醒用的 eventfd……（连接也建在它上面）。
/// 只能移动；关闭（显式的 关闭，或析构）时，此刻等在它上面的每个协程——在多路等待里的、已就绪还没轮到的、
/// 让了一让的——都带着“已取消”恢复，之后对它的操作也只答“已取消”，从不碰那个可能已给了别人的号码。
/// 描述符须是非阻塞的（读写会阻塞时答 EAGAIN），否则一次读写就压住整个线程。
class 自有描述符 {
 public:
  /// 空的：不拥有任何描述符，操作都答“已取消”。
  自有描述符() noexcept = default;
  /// 接管 描述符（0..2147483647；别的数得到空的）：从此由它关闭。
  explicit 自有描述符(整数 描述符);
  /// 接过 另 的描述符，另 成为空的。
  自有描述符(自有描述符&& 另) noexcept = default;
  /// 先关掉自己的，再接过 另 的。
  自有描述符& operator=(自有描述符&& 另) noexcept;
  自有描述符(const 自有描述符&) = delete;
  自有描述符& operator=(const 自有描述符&) = delete;
  /// 还开着就关掉（同 关闭）。
  ~自有描述符();
  /// 描述符的号码；空的或关掉了为 −1。
  整数 号() const noexcept;
  /// 拥有一个还没关的描述符时为真（经传输控制协议的 关闭 关掉了的也为假）。
  bool 开着吗() const noexcept;
  /// 它的记录（自己写 co_await 对象时用）；空的为空把手。
  const 描述符记录::把手& 记录() const noexcept { return 记_; }
  /// co_await 它：挂起到描述符就绪（关注 1 可读、2 可写、3 两者之一），至多到 限。
  /// 答：成功(事件位：1 可读、2 可写、4 出错、8 挂断)、已超时，或已取消（描述符被关掉了）。
  /// 关注须是 1、2、3，否则发生事故“输入输出多路等待失败，状态码：-22”。
  [[nodiscard]] 细节::就绪等待 等就绪(整数 关注, 期限 限 = {}) const { return {记_, 关注, 限}; }
  /// co_await 它：试 操作，它答“会阻塞”就挂起到描述符就绪（关注）再试，直到有了别的结果，至多到 限。
  /// 操作：接描述符的 记录&（号码是 记录.描述符()），答原生层那样的 (状态, 值)：0 成功，1 会阻塞，
  /// 2 另一头结束了，负的 errno 为失败。答：成功(值)、已关闭、失败(状态)、已超时，或已取消。
  template <class 操作>
  [[nodiscard]] auto 试到(整数 关注, 操作 操, 期限 限 = {}) const {
    return 细节::就绪再试<操作>(记_, 关注, 限, std::move(操));
  }
  /// 关掉描述符：记录标上已关闭，等在上面的都带着“已取消”恢复，再关。
  /// 答：成功，失败(状态)（关的系统调用失败，描述符照样不再归它），或已取消（已经关了：什么也不做）。
  异步结果<单元> 关闭();
  /// 交出描述符而不关：答它的号码（空的或关掉了为 −1），自己成为空的。
  整数 交出() noexcept;

 private:
  描述符记录::把手 记_;
};

// ── 几个任务一起等，与有界的通道 ──

namespace 细节 {

/// co_await 几个任务：要全部 时等它们都完成，否则等第一个完成的（其余的取消）。
template <class T, bool 要全部>
class 多任务等待 : 等待点 {
 public:
  using 结果类 = std::conditional_t<要全部, std::vector<T>, std::pair<std::size_t, T>>;
  explicit 多任务等待(std::vector<异步任务<T>> 们)
      : 们_(std::move(们)), 候们_(std::make_unique<等候[]>(们_.size())) {}
  bool await_ready() const noexcept {
    if constexpr (要全部) return 第一个没完的() == 们_.size();
    else return 们_.empty() || 第一个完了的() < 们_.size();
  }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    this->再试 = &再试一次;
    this->取消所等 = &取消它们;
    for (std::size_t 序 = 0; 序 < 们_.size(); ++序)
      if (!完了(序)) 挂起等任务(*this, 候们_[序], 们_[序].状态格().get());
  }
  结果类 await_resume() {
    if constexpr (要全部) {
      std::vector<T> 值们;
      for (const 异步任务<T>& 任务 : 们_) 值们.push_back(结果(任务));  // 第一个失败的事故在这里再发生
      return 值们;
    } else {
      if (们_.empty()) 语言核心::异常::发生事故("等第一个：没有任务可等");
      const std::size_t 第一 = 第一个完了的();
      for (std::size_t 序 = 0; 序 < 们_.size(); ++序)
        if (序 != 第一) (void)取消任务(们_[序].状态格().get());
      return {第一, 结果(们_[第一])};
    }
  }

 private:
  bool 完了(std::size_t 序) const noexcept {
    const auto 情况 = 们_[序].状态格()->情况();
    return 情况 == 异步任务状态情况::任务成功 || 情况 == 异步任务状态情况::任务失败;
  }
  std::size_t 第一个没完的() const noexcept {
    std::size_t 序 = 0;
    while (序 < 们_.size() && 完了(序)) ++序;
    return 序;
  }
  std::size_t 第一个完了的() const noexcept {
    std::size_t 序 = 0;
    while (序 < 们_.size() && !完了(序)) ++序;
    return 序;
  }
  static const T& 结果(const 异步任务<T>& 任务) {
    const 异步任务状态<T>& 状态 = *任务.状态格();
    if (状态.情况() == 异步任务状态情况::任务失败) 语言核心::异常::发生事故(状态.消息());
    return 状态.结果();
  }
  static bool 再试一次(等待点* 点) {
    auto& 自 = static_cast<多任务等待&>(*点);
    if constexpr (要全部) {
      if (自.第一个没完的() < 自.们_.size()) {  // 完了一个，还有没完的：接着挂着
        仍挂起(*点);
        return false;
      }
    }
    return true;
  }
  static void 取消它们(等待点* 点) {
    for (const 异步任务<T>& 任务 : static_cast<多任务等待*>(点)->们_) (void)取消任务(任务.状态格().get());
  }
  std::vector<异步任务<T>> 们_;
  std::unique_ptr<等候[]> 候们_;
};

}  // namespace 细节

/// 在协程里 co_await 等全部(任务们)：挂起到它们都完成，答它们的结果，次序同 任务们。
/// 有失败的：都完成之后，以排在最前的那个失败的消息在 co_await 处发生事故。挂起着的协程被取消时它们都被取消。
template <class T>
[[nodiscard]] 细节::多任务等待<T, true> 等全部(std::vector<异步任务<T>> 任务们) {
  return 细节::多任务等待<T, true>(std::move(任务们));
}

/// 在协程里 co_await 等第一个(任务们)：挂起到其中一个完成，其余的随即取消（见 取消；不是协程的任务取消不了，
/// 照旧跑完）。答：(它在 任务们 里的序号, 它的结果)；同时有几个已完成的，取序号最小的。
/// 它失败了：以它的消息在 co_await 处发生事故（其余的照样已取消）。任务们 为空：发生事故“等第一个：没有任务可等”。
template <class T>
[[nodiscard]] 细节::多任务等待<T, false> 等第一个(std::vector<异步任务<T>> 任务们) {
  return 细节::多任务等待<T, false>(std::move(任务们));
}

template <class T>
class 通道;

namespace 细节 {

/// 通道的一个等着的发送者或接收者：它带着的（或将收到的）值。
template <class T>
struct 带值的等候 : 等候 {
  std::optional<T> 值;
};

/// 通道两端共用的状态：缓冲（环形）、容量、是否关了，与两边等着的。
template <class T>
struct 通道状态 {
  explicit 通道状态(std::size_t 容) : 容量(容), 格(容) {}
  std::size_t 容量;
  std::vector<std::optional<T>> 格;
  std::size_t 头 = 0, 个数 = 0;
  bool 已关闭 = false;
  描述符记录::等待链 发送者们, 接收者们;
  void 放入(T 值) {
    格[(头 + 个数) % 容量].emplace(std::move(值));
    ++个数;
  }
  T 取出() {
    T 值 = std::move(*格[头]);
    格[头].reset();
    头 = (头 + 1) % 容量;
    --个数;
    return 值;
  }
  static 带值的等候<T>* 第一个(const 描述符记录::等待链& 链) {
    return static_cast<带值的等候<T>*>(链.首());
  }
};

/// co_await 通道 的一端：先试；试不成（满了、空着）就挂在通道的那一边等，轮到它或期限到了、通道关了再恢复。
template <class T, bool 是发送>
class 通道等待 : public 先试后等<通道等待<T, 是发送>> {
  friend class 先试后等<通道等待<T, 是发送>>;

 public:
  using 结果类 = std::conditional_t<是发送, 异步结果<单元>, 异步结果<T>>;
  通道等待(std::shared_ptr<通道状态<T>> 通, std::optional<T> 值, 期限 限)
      : 通_(std::move(通)), 到期_(限.到期微秒()) {
    候_.值 = std::move(值);
  }
  bool await_ready() { return this->先试(); }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->挂起于(柄);
  }
  结果类 await_resume() {
    if (结果_) return std::move(*结果_);
    if (候_.果 == 结局::超时) return 结果类::已超时();
    if (候_.果 == 结局::取消) return 结果类::已关闭();  // 通道关了（发送的值丢下）
    if constexpr (是发送)
      return 结果类::成功({});  // 接收的一方把值取走了
    else
      return 结果类::成功(std::move(*候_.值));  // 发送的一方直接交来的
  }

 private:
  bool 试() {
    通道状态<T>& 通 = *通_;
    if constexpr (是发送) {
      if (通.已关闭) return 结束(结果类::已关闭());
      if (带值的等候<T>* 收 = 通道状态<T>::第一个(通.接收者们)) {  // 有人在等：直接交给它
        收->值.emplace(std::move(*候_.值));
        触发(*收, 结局::就绪);
      } else if (通.个数 < 通.容量) {
        通.放入(std::move(*候_.值));
      } else {
        return false;
      }
      return 结束(结果类::成功({}));
    } else {
      if (通.个数 == 0) return 通.已关闭 && 结束(结果类::已关闭());
      T 值 = 通.取出();
      if (带值的等候<T>* 发 = 通道状态<T>::第一个(通.发送者们)) {  // 空出一格：等着的发送者放进来
        通.放入(std::move(*发->值));
        触发(*发, 结局::就绪);
      }
      return 结束(结果类::成功(std::move(值)));
    }
  }
  bool 结束(结果类 果) {
    结果_.emplace(std::move(果));
    return true;
  }
  void 挂起() { 挂起在链上(*this, 候_, 是发送 ? 通_->发送者们 : 通_->接收者们, 到期_); }
  bool 醒了() { return true; }  // 从链上被叫醒：轮到它了、到期了或通道关了
  std::shared_ptr<通道状态<T>> 通_;
  整数 到期_;
  std::optional<结果类> 结果_;
  带值的等候<T> 候_;
};

}  // namespace 细节

/// 有界的通道：协程之间传 T 的先进先出队列，缓冲至多 容量 个。满了时发送挂起，直到有人取走一个；
/// 空着时接收挂起，直到有人送来。所以快的生产者不会让内存无界地长。复制只共享同一个通道。
template <class T>
class 通道 {
 public:
  /// 缓冲 容量 个值的新通道；容量小于 1 时按 1。
  explicit 通道(整数 容量)
      : 通_(std::make_shared<细节::通道状态<T>>(static_cast<std::size_t>(容量 < 1 ? 1 : 容量))) {}
  /// co_await 它：送出 值；满了就挂起到有空位，至多到 限。
  /// 答：成功；已关闭（通道关了，值丢下）；已超时（值没送出去）。
  [[nodiscard]] 细节::通道等待<T, true> 发送(T 值, 期限 限 = {}) const { return {通_, std::move(值), 限}; }
  /// co_await 它：取出最早送来的值；空着就挂起到有，至多到 限。
  /// 答：成功(值)；已关闭（通道关了，而且缓冲里的都取完了）；已超时。
  [[nodiscard]] 细节::通道等待<T, false> 接收(期限 限 = {}) const { return {通_, std::nullopt, 限}; }
  /// 关掉通道：挂着的发送者都以“已关闭”醒来（值丢下），挂着的接收者也是；缓冲里的还能取走，取完了才答“已关闭”。
  /// 之后的发送都答“已关闭”。再关什么也不做。
  void 关闭() const {
    通_->已关闭 = true;
    while (auto* 发 = 细节::通道状态<T>::第一个(通_->发送者们)) 细节::触发(*发, 细节::结局::取消);
    while (auto* 收 = 细节::通道状态<T>::第一个(通_->接收者们)) 细节::触发(*收, 细节::结局::取消);
  }
  /// 关过了时为真。
  bool 已关闭吗() const noexcept { return 通_->已关闭; }
  /// 缓冲里此刻有几个值。
  整数 个数() const noexcept { return static_cast<整数>(通_->个数); }
  /// 缓冲至多几个值。
  整数 容量() const noexcept { return static_cast<整数>(通_->容量); }

 private:
  std::shared_ptr<细节::通道状态<T>> 通_;
};

/// 做出空的调度队列与空的等待；再调用时先拆掉旧的：排着的任务放掉，挂着的协程帧从里往外拆掉
/// （不递归）。没有调用过时，第一次派生、等待之类自己调用它。进程退出时同样拆掉。
void 初始化();

}  // namespace 标准库::控制::异步

/// @cond
// 值打印器把待调度任务当函数值写（“函数指针：”和它的地址）。原生层的特化，不进参考。
template <>
struct 运行时::值打印::是函数对象<标准库::控制::异步::待调度任务> : std::true_type {};
/// @endcond
