// 控制台输出、进程结束、命令行参数、异常处理器槽与值打印器的原生函数。
// 所有输出只写到串的第一个零字节为止，每次调用后立即刷新。
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "运行时支持库/原生/值.hpp"

// ---- 控制台输出 ----

// 写到标准输出，不加换行。
void Tovra_打印字符串(const 字符串& 串);
// 写到标准输出，再加一个换行。
void Tovra_打印行(const 字符串& 串);
// 写到标准错误，再加一个换行。
void Tovra_标准错误打印行(const 字符串& 串);

// ---- 进程 ----

// 经平台的 exit 结束进程（会刷新标准流、运行 atexit 的步骤）；父进程只看到低 8 位。
[[noreturn]] void Tovra_退出进程(整数 状态);

// ---- 命令行参数 ----

// 程序名之后的各参数，按原顺序；没有参数时为空列。
列<字符串> Tovra_获取命令行参数();
// 参数向量的第一个元素，原样；没有参数向量时（测试里）为空串。
字符串 Tovra_获取命令行程序名();

namespace 运行时 {
// 入口在去掉性能分析参数之后登记参数向量；数组与文字须活到进程结束。
void 设置参数向量(int 个数, char** 参数表);
}  // namespace 运行时

// ---- 值打印器 ----

namespace 运行时::值打印 {
// 以下都写到标准错误（标准错误不缓冲）。
void 写(std::string_view 文字);
void 写整数(long long 数);
void 写小数(double 数);
void 写串(bool 静态的, unsigned long long 长度);
void 写函数指针(const void* 址);
void 写元组头(unsigned long long 个数);
void 写构造器头(unsigned long long 序号);

template <class T>
struct 是元组 : std::false_type {};
template <class... 元素>
struct 是元组<std::tuple<元素...>> : std::true_type {};
template <class 甲, class 乙>
struct 是元组<std::pair<甲, 乙>> : std::true_type {};

// 各情况字段类型不同的标记联合以变体交出字段：按当前候选打印。
template <class T>
struct 是变体 : std::false_type {};
template <class... 候选>
struct 是变体<std::variant<候选...>> : std::true_type {};

template <class T>
struct 是函数对象 : std::false_type {};
template <class 签名>
struct 是函数对象<std::function<签名>> : std::true_type {};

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
    印::写(static_cast<bool>(值) ? "爻：阳" : "爻：阴");
  } else if constexpr (std::is_integral_v<类> || std::is_enum_v<类>) {
    印::写整数(static_cast<long long>(值));
  } else if constexpr (std::is_floating_point_v<类>) {
    印::写小数(static_cast<double>(值));
  } else if constexpr (运行时::是串<类>) {
    印::写串(值.是静态的(), static_cast<unsigned long long>(值.字节长度()));
  } else if constexpr (标记联合<类>) {
    印::写构造器头(static_cast<unsigned long long>(值.序号()));
    打印Tovra值(值.字段(), 深度 + 1);
    印::写(">");
  } else if constexpr (印::是变体<类>::value) {
    std::visit([&](const auto& 候选) { 打印Tovra值(候选, 深度); }, 值);
  } else if constexpr (印::是元组<类>::value) {
    印::写元组头(std::tuple_size_v<类>);
    std::apply(
        [&](const auto&... 元素) {
          bool 首个 = true;
          ((印::写(首个 ? "" : ", "), 首个 = false, 打印Tovra值(元素, 深度 + 1)), ...);
        },
        值);
    印::写("]");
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
  运行时::报错并中止于值(
      消息, [](const void* 址) { 打印Tovra值(*static_cast<const T*>(址), 0); }, &值);
}

// ---- 异常处理器 ----

// 抛出的值。系统只抛消息字符串，别的值也能带着走，并能被打印。
class 异常值 {
 public:
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, 异常值>)
  explicit 异常值(T&& 值)
      : 值_(std::forward<T>(值)), 打印_([](const std::any& 存) {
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
  void (*打印_)(const std::any&);
};

// 处理器接手一个抛出的值，不回到抛出处：或者逃回它的尝试点，或者结束进程。
using 异常处理器 = void (*)(const 异常值& 值);

异常处理器 Tovra_获取当前异常处理器();
void Tovra_设置当前异常处理器(异常处理器 处理器);

// 根处理器：在标准错误写出三行未捕捉报告，以状态 1 结束。
[[noreturn]] void 全局异常处理器(const 异常值& 值);
