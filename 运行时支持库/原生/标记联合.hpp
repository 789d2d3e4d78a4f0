// 标记联合：各情况按声明顺序编号 1..n，每个情况带一个字段元组（没有字段就是零元组）。
// 值打印器读 序号() 与 按字段()；一个联合由 标记联合基 做出，自己只写 using 基::基、
// 各情况的构造函数（调用 造<情况>）和取值函数（调用 字段<情况>）。
#pragma once

#include <concepts>
#include <cstddef>
#include <tuple>
#include <utility>
#include <variant>

#include "运行时支持库/原生/值.hpp"

template <class T>
concept 标记联合 = requires(const T& 值) {
  { 值.序号() } -> std::convertible_to<整数>;
  值.按字段([](const auto&) {});
};

// 派生：联合自己的类型；情况类：值为 1..n 的枚举，与 各字段 一一对应。
// 字段不必能默认构造；各情况字段类型相同也可以（按位置区分）。
template <class 派生, class 情况类, class... 各字段>
class 标记联合基 {
 public:
  // The variant counts from 0 and the cases from 1, so index 0 is case 1.
  情况类 情况() const noexcept { return static_cast<情况类>(值_.index() + 1); }
  整数 序号() const noexcept { return static_cast<整数>(值_.index()) + 1; }

  // 情况 情 的字段元组。当前不是 情 时是调用者的错：写出 消息，以状态 1 结束。
  template <情况类 情>
  const auto& 字段(const char* 消息) const {
    constexpr std::size_t 位 = static_cast<std::size_t>(情) - 1;
    // Looked up by position, not by type, because two cases may have the same field types. The
    // result points into 值_ and is valid only while this case stays in place.
    const auto* 有 = std::get_if<位>(&值_);
    if (!有) 报错并中止(消息);
    return *有;
  }
  // 同上，可以改动或移走字段（只能移动的载荷，如连接，由此取出）。
  template <情况类 情>
  auto& 字段(const char* 消息) {
    constexpr std::size_t 位 = static_cast<std::size_t>(情) - 1;
    auto* 有 = std::get_if<位>(&值_);
    if (!有) 报错并中止(消息);
    return *有;
  }

  // 以当前情况的字段元组调用 访问器。
  template <class 访问器>
  decltype(auto) 按字段(访问器&& 访) const {
    // std::visit needs the visitor to accept the tuple of every case and to return one type for
    // all of them.
    return std::visit(std::forward<访问器>(访), 值_);
  }

  // Different cases are never equal, even when their field tuples hold the same values.
  friend bool operator==(const 标记联合基& 甲, const 标记联合基& 乙) { return 甲.值_ == 乙.值_; }

 protected:
  // 情况 情，字段依次为 参数。
  template <情况类 情, class... 参数>
  static 派生 造(参数&&... 参) {
    // A 情 of 0 wraps to a huge position, so the assertion below catches it as well as a value that
    // is too large.
    constexpr std::size_t 位 = static_cast<std::size_t>(情) - 1;
    static_assert(位 < sizeof...(各字段), "情况的值须在 1 与情况数之间");
    return 派生(std::in_place_index<位>, std::forward<参数>(参)...);
  }

  // 派生 must inherit this constructor, since 造 builds a 派生 through it.
  template <std::size_t 位, class... 参数>
  explicit 标记联合基(std::in_place_index_t<位> 处, 参数&&... 参)
      : 值_(处, std::forward<参数>(参)...) {}

 private:
  std::variant<各字段...> 值_;
};
