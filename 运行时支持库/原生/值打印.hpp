// 值打印器：把任何值按固定格式写到标准错误（调试打印、未捕捉的非消息值、运行时故障都用它）。
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "运行时支持库/原生/值.hpp"
#include "运行时支持库/原生/标记联合.hpp"

namespace 运行时::值打印 {
// 以下都写到标准错误（标准错误不缓冲）。
void 写(std::string_view 文字);
void 写整数(long long 数);
void 写小数(double 数);
void 写串(bool 静态的, unsigned long long 长度);
void 写函数指针(const void* 址);
void 写元组头(unsigned long long 个数);
void 写构造器头(unsigned long long 序号);

// Matches std::tuple and, below, std::pair, so a pair prints as a two-element tuple: (1, 2) comes
// out as 元组(2): [整数：1, 整数：2].
template <class T>
struct 是元组 : std::false_type {};
template <class... 元素>
struct 是元组<std::tuple<元素...>> : std::true_type {};
template <class 甲, class 乙>
struct 是元组<std::pair<甲, 乙>> : std::true_type {};

template <class T>
struct 是函数对象 : std::false_type {};
template <class 签名>
struct 是函数对象<std::function<签名>> : std::true_type {};

// 可变的格（共享指针）：打印器写它当前的内容。
template <class T>
struct 是格 : std::false_type {};
template <class T>
struct 是格<std::shared_ptr<T>> : std::true_type {};

// Depends on the template parameter so that the static_assert in the last branch fails only when
// that branch is instantiated for an unsupported type, not for every use of the template.
template <class T>
inline constexpr bool 总为假 = false;
}  // namespace 运行时::值打印

// 把一个值写到标准错误，末尾不换行。深度超过 10 的部分只写“...”。
template <class T>
void 打印Tovra值(const T& 值, 整数 深度 = 0) {
  namespace 印 = 运行时::值打印;
  using 类 = std::remove_cvref_t<T>;
  if (深度 > 10) {
    印::写("...");
  } else if constexpr (std::is_null_pointer_v<类>) {
    印::写("（空值）");
  } else if constexpr (std::is_same_v<类, 爻> || std::is_same_v<类, bool>) {
    // Must come before the integral branch: bool is itself integral and would otherwise print as
    // 整数：1.
    印::写(static_cast<bool>(值) ? "爻：阳" : "爻：阴");
  } else if constexpr (std::is_integral_v<类> || std::is_enum_v<类>) {
    印::写整数(static_cast<long long>(值));
  } else if constexpr (std::is_floating_point_v<类>) {
    印::写小数(static_cast<double>(值));
  } else if constexpr (运行时::是串<类>) {
    印::写串(值.是静态的(), static_cast<unsigned long long>(值.字节长度()));
  } else if constexpr (标记联合<类>) {
    印::写构造器头(static_cast<unsigned long long>(值.序号()));
    // Fields are written one after another without a separator, unlike tuple elements; each one
    // counts as a level deeper.
    值.按字段([&](const auto& 字段) { 打印Tovra值(字段, 深度 + 1); });
    印::写(">");
  } else if constexpr (印::是元组<类>::value) {
    印::写元组头(std::tuple_size_v<类>);
    std::apply(
        [&](const auto&... 元素) {
          // The comma fold runs left to right, so the flag is true only for the first element and
          // each later one gets ", " before it.
          bool 首个 = true;
          ((印::写(首个 ? "" : ", "), 首个 = false, 打印Tovra值(元素, 深度 + 1)), ...);
        },
        值);
    印::写("]");
  } else if constexpr (印::是格<类>::value) {
    // A cell is transparent: its content prints at the same depth. A cycle of cells still ends,
    // because the fields or elements it passes through raise the depth until the limit cuts it
    // off.
    if (值)
      打印Tovra值(*值, 深度);
    else
      印::写("（空值）");
  } else if constexpr (std::is_function_v<类>) {
    印::写函数指针(reinterpret_cast<const void*>(&值));
  } else if constexpr (std::is_pointer_v<类> && std::is_function_v<std::remove_pointer_t<类>>) {
    印::写函数指针(reinterpret_cast<const void*>(值));
  } else if constexpr (印::是函数对象<类>::value) {
    印::写函数指针(static_cast<const void*>(&值));  // 函数值没有单一的代码地址，写它本身的地址
  } else {
    static_assert(印::总为假<类>, "值打印器不认识这种值");
  }
}

// 向标准错误写“[Tovra通用值打印] 标签: ”、值与一个换行。
template <class T>
void Tovra_打印通用值(const 字符串& 标签, const T& 值) {
  运行时::值打印::写("[Tovra通用值打印] ");
  运行时::值打印::写(std::string_view(标签.数据()));
  运行时::值打印::写(": ");
  打印Tovra值(值, 0);
  运行时::值打印::写("\n");
}

namespace 运行时 {
// 写出消息与换行、再写出值（无换行），然后以 abort 异常结束。只用于运行时自身的故障。
[[noreturn]] void 报错并中止于值(const 字符串& 消息, void (*打印)(const void*), const void* 值);
}  // namespace 运行时

template <class T>
[[noreturn]] void Tovra_运行时报错并中止(const 字符串& 消息, const T& 值) {
  // A lambda without captures converts to a plain function pointer. It restores the type behind
  // const void*, so the function that aborts need not be a template.
  运行时::报错并中止于值(
      消息, [](const void* 址) { 打印Tovra值(*static_cast<const T*>(址), 0); }, &值);
}
