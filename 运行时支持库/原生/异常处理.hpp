// 异常处理器槽与根处理器：抛出的值交给槽里的处理器，它不回到抛出处。
#pragma once

#include <any>
#include <type_traits>
#include <utility>

#include "运行时支持库/原生/值打印.hpp"

// 抛出的值。系统只抛消息字符串，别的值也能带着走，并能被打印。
class 异常值 {
 public:
  // The constraint leaves copying to the copy constructor; without it a non-const 异常值 would match
  // this template and be wrapped inside another one.
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, 异常值>)
  explicit 异常值(T&& 值)
      : 值_(std::forward<T>(值)), 打印_([](const std::any& 存) {
          // The lambda remembers the stored type after std::any has erased it, so this cast
          // matches what 值_ holds.
          打印Tovra值(*std::any_cast<std::remove_cvref_t<T>>(&存), 0);
        }) {}

  // 是消息字符串时给出它，否则为空指针。
  const 字符串* 消息() const noexcept { return std::any_cast<字符串>(&值_); }
  template <class T>
  const T* 取() const noexcept {
    return std::any_cast<T>(&值_);
  }
  // 以值打印器的格式写到标准错误。
  void 打印() const { 打印_(值_); }

 private:
  std::any 值_;
  // Set together with 值_ in the constructor; the two must stay a pair.
  void (*打印_)(const std::any&);
};

// 处理器接手一个抛出的值，不回到抛出处：或者逃回它的尝试点，或者结束进程。
using 异常处理器 = void (*)(const 异常值& 值);

异常处理器 Tovra_获取当前异常处理器();
void Tovra_设置当前异常处理器(异常处理器 处理器);

// 根处理器：在标准错误写出三行未捕捉报告，以状态 1 结束。
[[noreturn]] void 全局异常处理器(const 异常值& 值);
