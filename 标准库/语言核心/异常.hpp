/// @file
/// 抛出与捕捉不是结果值的失败。抛出的值交给当前异常处理器；尝试运行装上自己的处理器，
/// 出事时经一个只有它捕捉的私有 C++ 异常类型逃回自己的尝试点；没有尝试运行接住时由根处理器报告并以 1 结束。
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "运行时支持库/原生/异常处理.hpp"

/// 模块 标准库/语言核心/异常：抛出与捕捉不是结果值的失败。
namespace 标准库::语言核心::异常 {

void 初始化();

namespace 细节 {

/// 逃回尝试点时携带抛出的值。只有内建尝试运行捕捉它；它不派生自 std::exception。
struct 逃逸 {
  异常值 值;
};

/// 尝试运行期间的当前处理器：带着值逃回最内层的尝试点。
[[noreturn]] void 尝试处理器(const 异常值& 值);

/// 把值交给当前处理器；处理器若竟然返回，就是运行时的故障。
[[noreturn]] void 交给处理器(const 异常值& 值);

/// 接住的值：逃逸的异常对象在 catch 结束时就没了，处理器要在 catch 之外跑（它自己抛出的
/// 值要去往外层），所以先放在这里。从 catch 结束到 交给处理 之间什么也不跑，一个位置就够；
/// 不放在尝试运行的栈帧里，那一帧在每层嵌套里都有。
void 暂存捕获(异常值&& 值);
异常值 取出捕获();

template <class 处理类>
[[gnu::noinline]] decltype(auto) 交给处理(处理类& 处理) {
  const 异常值 值 = 取出捕获();
  return 处理(值);
}

/// 函数体可以不带参数，也可以接一个单元。
template <class 函数>
decltype(auto) 调用体(函数& 体) {
  if constexpr (std::is_invocable_v<函数&>)
    return 体();
  else
    return 体(单元{});
}

template <class 函数>
using 体结果 = std::remove_cvref_t<decltype(调用体(std::declval<函数&>()))>;

/// 离开作用域时（正常返回或逃逸）放回外层处理器。
class 放回处理器 {
 public:
  explicit 放回处理器(异常处理器 外层) noexcept : 外层_(外层) {}
  放回处理器(const 放回处理器&) = delete;
  放回处理器& operator=(const 放回处理器&) = delete;
  ~放回处理器() { Tovra_设置当前异常处理器(外层_); }

 private:
  异常处理器 外层_;
};

}  // namespace 细节

/// 把任何值交给当前的异常处理器，不返回。
template <class T>
[[noreturn]] void 抛出异常(T&& 值) {
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, 异常值>)
    细节::交给处理器(值);
  else
    细节::交给处理器(异常值(std::forward<T>(值)));
}

/// 文字常量作为消息字符串抛出。
template <std::size_t N>
[[noreturn]] void 抛出异常(const char (&文字)[N]) {
  细节::交给处理器(异常值(字符串::复制(std::string_view(文字, N - 1))));
}

/// 尝试机制：运行 体，期间抛出而未被体内的尝试接住的值交给 处理（接一个 const 异常值&），
/// 其结果作为这次尝试的结果；体的其余部分被放弃。两条路上外层处理器都会放回，
/// 所以 处理 自己抛出的值去往外层处理器。
template <class 体类, class 处理类>
细节::体结果<体类> 内建尝试运行(std::pair<体类, 处理类> 对) {
  {
    const 异常处理器 外层 = Tovra_获取当前异常处理器();
    try {
      细节::放回处理器 放回(外层);
      Tovra_设置当前异常处理器(&细节::尝试处理器);
      return 细节::调用体(对.first);
    } catch (细节::逃逸& 逃) {
      细节::暂存捕获(std::move(逃.值));
    }
  }
  return 细节::交给处理(对.second);
}

/// 抛出消息：所有不作为结果值的库与应用失败都这样报出，不返回。消息：说什么失败了。
/// 最内层的 尝试运行 接住它；没人接住时根处理器在标准错误写“未捕捉的Tovra异常：”、
/// “尝试打印异常值（打印过程也可能失败）：”和消息三行，以状态 1 结束。
[[noreturn]] void 发生事故(const 字符串& 消息);

/// 运行 体（单元 → T）；其中发生事故时以 处理（字符串 → T）对消息的结果作为结果。
/// 抛出的值不是消息字符串时不在这里处理，交给外层。
template <class 体类, class 处理类>
细节::体结果<体类> 尝试运行(体类 体, 处理类 处理) {
  using 结果类 = 细节::体结果<体类>;
  auto 只接消息 = [处理 = std::move(处理)](const 异常值& 值) mutable -> 结果类 {
    if (const 字符串* 消息 = 值.消息()) return 处理(*消息);
    抛出异常(值);
  };
  return 内建尝试运行(std::pair(std::move(体), std::move(只接消息)));
}

}  // namespace 标准库::语言核心::异常
