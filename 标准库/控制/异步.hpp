/// @file
/// 异步：在程序唯一的线程上跑许多小任务。任务排进调度队列，由调度器跑完；
/// 要等套接字的任务（可等待的）报出要等的描述符，描述符就绪后再被跑一次。
/// 等待一个任务不挂起调用者，而是就地推动调度器——跑排着的任务，没有可跑的就在一次多路等待里
/// 阻塞——直到那个任务完成。所以被跑的任务嵌套在等待者的栈上；栈快用尽时（见 栈保留字节数）
/// 等待不再往下嵌套，而是发生事故“异步等待嵌套过深”。
/// 并发的活写成协程（协程<T>，由 派生协程 成为任务）：co_await 挂起协程而不嵌套调度器，
/// 一个连接一个协程，互不压着。
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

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
  /// 默认什么也不做（只是不再跑）。协程的等待不走这里，由调度器带着“已撤销”恢复。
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
// 调度队列先进先出，进出都是常数时间；等待项按描述符找得到，多路等待的数组一轮轮反复用，
// 期限放在一个堆里，多路等待的超时就是最近的期限。就绪的任务按“最新登记的在前”的次序排队。

/// 把任务排到调度队列的末尾。任务：要跑的函数。
void 加入调度队列(待调度任务 任务);
/// 登记：描述符 就绪（关注 1 可读，2 可写，3 两者之一）后把 任务 排进队列，只排一次。
/// 描述符须在 0..2147483647、关注须是 1、2、3；否则什么也不登记，
/// 发生事故“输入输出多路等待失败，状态码：-22”（在可等待任务里就是这个任务失败）。
void 注册输入输出等待(整数 描述符, 整数 关注, 待调度任务 任务);
/// 没有等待项也没有期限时为阴；否则多路等待一次（有期限时至多等到最近的期限），
/// 把就绪的与到期的排进队列，为阳。多路等待失败时发生事故“输入输出多路等待失败，状态码：”与状态。
爻 推进输入输出();
/// 跑下一个任务（队列空时先推进输入输出）：跑了一个为阳，什么也跑不了为阴。
爻 执行下一个任务();

namespace 细节 {

// 调度器之外只有测试要看的：

/// 此刻的等待项，最新登记的在前。
列<输入输出等待项> 输入输出等待项们();
/// 排在队列里的任务数。
整数 排着的任务数();
/// 每项的 (描述符, 关注)，按列的顺序。
列<std::pair<整数, 整数>> 输入输出关注项们(const 列<输入输出等待项>& 项们);
/// 多路等待一次：(状态, 每项一个事件值)；状态非 0 时列为空。超时 −1 不限。
std::pair<整数, 列<整数>> 输入输出多路等待(const 列<std::pair<整数, 整数>>& 关注项们, 整数 超时毫秒);
/// 事件值非 0 的项的任务按列的顺序排进队列，其余的项按原顺序留下并作为结果；
/// 两个列长短不一时发生事故，什么也不排。
列<输入输出等待项> 处理输入输出事件(const 列<输入输出等待项>& 项们, const 列<整数>& 事件们);

}  // namespace 细节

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

/// 等待项被撤销的任务以此失败。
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
template <class T, class 操作>
class 可等待运行器 final : public 运行器 {
 public:
  可等待运行器(可变格<异步任务状态<T>> 格, 操作 操) : 格_(std::move(格)), 操_(std::move(操)) {}
  void 运行() override;
  bool 失败(const 字符串& 消息) override {
    *格_ = 异步任务状态<T>::任务失败(消息);
    任务完成了(格_.get());
    return true;
  }
  void 撤销() override { (void)失败(撤销消息()); }

 private:
  可变格<异步任务状态<T>> 格_;
  操作 操_;
};

}  // namespace 细节

template <class T, class 操作>
void 细节::可等待运行器<T, 操作>::运行() {
  *格_ = 异步任务状态<T>::任务运行中();
  异步步骤<T> 步 = [this] {
    if constexpr (std::is_invocable_v<操作&>) return 操_();
    else return 操_(单元{});
  }();
  if (步.情况() == 异步步骤情况::异步步骤完成) {
    *格_ = 异步任务状态<T>::任务成功(步.结果());
    任务完成了(格_.get());
  } else
    注册输入输出等待(步.描述符(), 步.关注(), 待调度任务(this));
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
// 协程由 派生协程 做成一个普通的异步任务，跑在同一个调度队列与同一些等待项上。

template <class T>
class 协程;

namespace 细节 {

class 协程运行器;

/// 协程帧里与结果类型无关的部分。
struct 协程承诺基 {
  std::coroutine_handle<> 柄;
  协程承诺基* 上层 = nullptr;    // co_await 着它的协程；根协程为空
  协程运行器* 任务 = nullptr;    // 这条协程链所属的任务
  std::optional<异常值> 失败;     // 体里发生而没接住的事故
};

/// 协程挂起处交给调度器的恢复点。就绪、到时或撤销之后，任务的运行器先调 再试（为空就不调）：
/// 答真才恢复协程，答假时它已经重新登记了等待。
/// 有期限时到期了为 已超时；连接被库关掉时为 已撤销。其余字段由调度器管：登记着的等待项与期限在堆里的位置。
struct 等待点 {
  协程承诺基* 协程 = nullptr;
  bool (*再试)(等待点*) = nullptr;
  bool 已撤销 = false;
  bool 已超时 = false;
  std::int32_t 槽 = -1;
  std::int64_t 堆位 = -1;
};

/// 派生协程的任务背后的运行器：每跑一次恢复挂在 待恢复 上的协程，一直跑到它再挂起或根协程完结。
class 协程运行器 : public 运行器 {
 public:
  void 运行() override;
  /// 根协程完结（成功或失败）：存进任务的状态并放掉协程帧。
  virtual void 根完结() = 0;
  等待点* 待恢复 = nullptr;
};

/// co_await 一个协程时设下：驱动循环接着恢复的协程。
extern 协程承诺基* 下一个协程;

/// 一次运行里不用挂起就完成了的操作数。一直有数据的连接每次读都立即成功，
/// 不让一让就永远轮不到别的连接：到了 连续完成上限 就挂起一次，排到队尾。
extern int 连续完成;
inline constexpr int 连续完成上限 = 32;
/// 该不该让一让（答真时计数从头算）。
inline bool 该让一让() noexcept {
  if (++连续完成 < 连续完成上限) return false;
  连续完成 = 0;
  return true;
}
/// 把 点 上的协程排到队尾：任务的运行器下次跑时先调 点 的 再试。
void 让一让(等待点& 点);

/// 读的提示：上一次读没读满，接收缓冲多半已空，下一次读先等就绪而不先试（省一次注定落空的接收）。
/// 多路等待报出这个描述符有动静、或它的等待被撤销时提示作废。只是提示：先等也只多等一轮。
void 记下暂无可读(整数 描述符);
bool 暂无可读吗(整数 描述符) noexcept;

/// 把 点 上的协程挂起，等 描述符 就绪（关注 1 可读、2 可写、3 两者之一）；
/// 登记的是它所属任务的运行器，就绪后排进队列。
void 挂起等待(整数 描述符, 整数 关注, 等待点& 点);
/// 把 点 上的协程挂起，等状态格 状态 的任务完成。
void 挂起等任务(const void* 状态, 等待点& 点);
/// 单调时钟的此刻，微秒。
整数 现在微秒();
/// 从现在起 毫秒（负数当 0）之后的那一刻，现在微秒 的刻度。
inline 整数 毫秒后(整数 毫秒) { return 现在微秒() + (毫秒 > 0 ? 毫秒 : 0) * 1000; }
/// 给挂起的 点 设期限：到了 到期（现在微秒 的刻度）就撤下它的等待项，带着 已超时 恢复协程。
/// 等待项先就绪时期限随之撤下：协程只被排一次。只设期限不登记等待项，就是睡眠。
void 设到期(等待点& 点, 整数 到期);

template <class T>
struct 协程承诺 : 协程承诺基 {
  std::optional<T> 值;
  协程<T> get_return_object() noexcept;
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_value(T 结果) { 值.emplace(std::move(结果)); }
  /// 再抛出去，回到驱动循环的尝试里：事故的值由它记进 失败。
  void unhandled_exception() { throw; }
};

/// co_await 一个协程：它接着当前协程跑在同一个任务里，完结后当前协程带着它的结果恢复。
template <class T>
class 子协程等待;

template <class T>
class 派生协程运行器 final : public 协程运行器 {
 public:
  派生协程运行器(可变格<异步任务状态<T>> 格, std::coroutine_handle<协程承诺<T>> 根)
      : 格_(std::move(格)), 根_(根) {
    根_.promise().任务 = this;
    起点_.协程 = &根_.promise();
    待恢复 = &起点_;
  }
  ~派生协程运行器() override {
    if (根_) 根_.destroy();  // 没跑完就被丢下（调度器重新初始化）
  }
  void 运行() override {
    if (格_->情况() == 异步任务状态情况::任务待运行) *格_ = 异步任务状态<T>::任务运行中();
    协程运行器::运行();
  }
  void 根完结() override {
    auto 根 = std::exchange(根_, {});
    协程承诺<T>& 承 = 根.promise();
    if (!承.失败) {
      *格_ = 异步任务状态<T>::任务成功(std::move(*承.值));
    } else if (const 字符串* 消息 = 承.失败->消息()) {
      *格_ = 异步任务状态<T>::任务失败(*消息);
    } else {
      const 异常值 值 = *承.失败;  // 不是消息的值：与派生的任务一样交给外面
      根.destroy();
      语言核心::异常::抛出异常(值);
    }
    根.destroy();
    任务完成了(格_.get());
  }

 private:
  可变格<异步任务状态<T>> 格_;
  std::coroutine_handle<协程承诺<T>> 根_;
  等待点 起点_;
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
    挂起等任务(任务_.状态格().get(), *this);
  }
  T await_resume() const {
    const 异步任务状态<T>& 状态 = *任务_.状态格();
    if (状态.情况() == 异步任务状态情况::任务失败) 语言核心::异常::发生事故(状态.消息());
    return 状态.结果();
  }

 private:
  异步任务<T> 任务_;
};

}  // namespace 细节

/// 协程的返回类型：`协程<T> 名字(参数) { … co_return 值; }`，不带值的用 `协程<单元>`。
/// 协程做出来先不跑：交给 派生协程 成为任务，或在另一个协程里 co_await 它（接着在同一个任务里跑，
/// 给回它 co_return 的值；它的事故以同样的值在 co_await 处再发生）。只能移动。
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
  细节::子协程等待<T> operator co_await() && noexcept { return 细节::子协程等待<T>(std::move(*this)); }
  /// 交出协程帧（派生协程 用），自己成为空的。
  std::coroutine_handle<promise_type> 交出() noexcept { return std::exchange(柄_, {}); }

 private:
  std::coroutine_handle<promise_type> 柄_;
};

template <class T>
协程<T> 细节::协程承诺<T>::get_return_object() noexcept {
  柄 = std::coroutine_handle<协程承诺>::from_promise(*this);
  return 协程<T>(std::coroutine_handle<协程承诺>::from_promise(*this));
}

template <class T>
class 细节::子协程等待 {
 public:
  explicit 子协程等待(协程<T>&& 子) noexcept : 柄_(子.交出()) {}
  子协程等待(子协程等待&& 另) noexcept : 柄_(std::exchange(另.柄_, {})) {}
  ~子协程等待() {
    if (柄_) 柄_.destroy();
  }
  bool await_ready() const noexcept { return false; }
  子协程等待(const 子协程等待&) = delete;
  子协程等待& operator=(const 子协程等待&) = delete;
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 父) noexcept {
    协程承诺基& 父承 = 父.promise();
    协程承诺基& 子承 = 柄_.promise();
    子承.上层 = &父承;
    子承.任务 = 父承.任务;
    下一个协程 = &子承;
  }
  T await_resume() {
    协程承诺<T>& 承 = 柄_.promise();
    if (承.失败) 语言核心::异常::抛出异常(*承.失败);
    return std::move(*承.值);
  }

 private:
  std::coroutine_handle<协程承诺<T>> 柄_;
};

/// 把协程做成一个普通的异步任务并排进调度队列，立即返回；等待、完成了吗、运行 照常用在它上面。
/// 协程：交出后归任务所有。答：任务，成功时是 co_return 的值；协程里发生的事故（发生事故）
/// 使任务以同样的消息成为任务失败。
template <class T>
异步任务<T> 派生协程(协程<T> 协) {
  auto 格 = 新格<异步任务状态<T>>(异步任务状态<T>::任务待运行());
  加入调度队列(待调度任务(new 细节::派生协程运行器<T>(格, 协.交出())));
  return 异步任务<T>::构造异步任务(std::move(格));
}

/// 在协程里 co_await 一个异步任务：没完成就挂起这个协程（不嵌套调度器），完成后给回它的结果；
/// 任务失败时以同样的消息在 co_await 处发生事故。
template <class T>
细节::任务等待<T> operator co_await(const 异步任务<T>& 任务) {
  return 细节::任务等待<T>(任务);
}

namespace 细节 {

class 睡眠等待 : 等待点 {
 public:
  explicit 睡眠等待(整数 毫秒) noexcept : 毫秒_(毫秒) {}
  bool await_ready() const noexcept { return false; }
  template <class 承诺>
  void await_suspend(std::coroutine_handle<承诺> 柄) {
    this->协程 = &柄.promise();
    设到期(*this, 毫秒后(毫秒_));
  }
  void await_resume() const noexcept {}

 private:
  整数 毫秒_;
};

}  // namespace 细节

/// 在协程里 co_await 睡眠(毫秒)：挂起这个协程至少这么多毫秒，其间别的任务照跑；不用线程也不用信号，
/// 期限就是多路等待的超时。毫秒：0 或负数时只是让别的任务先跑一轮。
[[nodiscard]] inline 细节::睡眠等待 睡眠(整数 毫秒) { return 细节::睡眠等待(毫秒); }

/// 拿走 描述符 上登记的所有等待项：它们不再因就绪而跑（描述符关掉后这个号码会给别的套接字）。
/// 等着它的协程恢复，得到“已撤销”的结果；派生可等待的任务以失败结束，消息为“等待的连接已被关闭”。
/// 描述符：要关掉的连接。传输控制协议的 关闭 每次关闭之前都调用它（调度器初始化时登记）。
void 撤销输入输出等待(整数 描述符);

/// 做出空的调度队列与空的等待项列；再调用时清空它们。没有调用过时，第一次派生、等待之类自己调用它。
void 初始化();

}  // namespace 标准库::控制::异步

/// @cond
// 值打印器把待调度任务当函数值写（“函数指针：”和它的地址）。原生层的特化，不进参考。
template <>
struct 运行时::值打印::是函数对象<标准库::控制::异步::待调度任务> : std::true_type {};
/// @endcond
