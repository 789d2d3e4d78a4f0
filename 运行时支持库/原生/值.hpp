/// @file
/// 系统的基本值：整数、小数、爻、字符串与字节串、列、可选值、元组。各模块都用它们。
/// 所有值都不可变；复制只共享（加一个引用计数）。单线程：引用计数不是原子的，一个值不要在两个线程里同时复制或放开。
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

/// 有符号 64 位整数；整数操作 的加、减、乘回绕，不是未定义的行为。
using 整数 = std::int64_t;
/// IEEE 754 双精度小数。
using 小数 = double;

/// 布尔值：阳（真）或阴（假）。自成一类，使值打印器与重载能把它和整数分开；与 bool 之间只能明写着转换。
class 爻 {
 public:
  /// 阴。
  constexpr 爻() = default;
  /// 真 为 true 时是阳，否则是阴。
  constexpr explicit 爻(bool 真) : 真_(真) {}
  /// 阳为 true：可以直接写 if (爻值)。
  constexpr explicit operator bool() const { return 真_; }
  /// 同为阳或同为阴。
  friend constexpr bool operator==(爻, 爻) = default;
  /// 写出“阳”或“阴”。
  friend std::ostream& operator<<(std::ostream& 流, 爻 值);

 private:
  bool 真_ = false;
};
/// 真。
inline constexpr 爻 阳{true};
/// 假。
inline constexpr 爻 阴{false};

/// 单元：零元组，只有作用、没有值的操作答它（写为 {}）。
using 单元 = std::tuple<>;

/// 写出 消息 与一个换行到标准错误，以状态 1 结束进程（经 exit：标准流刷出，atexit 的步骤照跑）。
/// 原生层遇到结果表达不了的上限与坏参数时用它。消息：零结尾的文字。不返回。
[[noreturn]] void 报错并中止(const char* 消息);

namespace 运行时 {

// 堆上串块：块头之后紧跟字节和一个结尾零字节。
// 计数用 64 位：每份引用至少占一个指针，计到回绕之前内存早已用尽。
struct 串块 {
  std::uint64_t 计数;
  std::uint32_t 长度;
  std::uint32_t 容量;  // 字节区的大小（不含结尾零字节），供复用大块
  char* 字节() { return reinterpret_cast<char*>(this + 1); }
};

/// 字符串与字节串的字节长度上限：4294967294（2^32 − 2）。做出更长的值时程序以“字节串长度超过运行时上限”中止。
inline constexpr std::uint64_t 串长度上限 = 4294967294u;
/// 长度上限加结尾的零字节：恰好装满 32 位。
inline constexpr std::uint64_t 串全长上限 = 串长度上限 + 1;

// 分配一块能放下“容量”个字节的串块；超过上限时以“字节串长度超过运行时上限”中止。
串块* 分配串块(std::uint64_t 容量);
// 同上，但内存不够时给空指针而不中止：读整个文件这类大小由外部定的分配用它。
串块* 试分配串块(std::uint64_t 容量) noexcept;
// 放开的大块至多留一块给下一次差不多大的分配；超过这么大的不留。
inline constexpr std::uint64_t 备用大块上限 = 256u << 20;
void 释放串块(串块* 块) noexcept;

// 不是零结尾的字符数组：不是常量函数，在编译期被调用即是编译错误。
void 字面量须以零字节结尾();

// 字符串与字节串共用的表示：字节、长度与（堆上的）块。
class 串值 {
 public:
  constexpr 串值() noexcept : 数据_(""), 长度_(0), 块_(nullptr) {}
  // 静态文字：字面量构造用它。
  constexpr 串值(const char* 文字, std::uint32_t 长度) noexcept
      : 数据_(文字), 长度_(长度), 块_(nullptr) {}
  // 接管一块新做好的串块（计数已为 1）。
  explicit 串值(串块* 块) noexcept : 数据_(块->字节()), 长度_(块->长度), 块_(块) {}
  // 源 从字节序数 起 到末尾的一段，共用源的块：尾段照样以零字节结尾。起 不超过源的长度。
  串值(const 串值& 源, std::uint32_t 起) noexcept
      : 数据_(源.数据_ + 起), 长度_(源.长度_ - 起), 块_(源.块_) {
    if (块_) ++块_->计数;
  }
  串值(const 串值& 另) noexcept : 数据_(另.数据_), 长度_(另.长度_), 块_(另.块_) {
    if (块_) ++块_->计数;
  }
  串值(串值&& 另) noexcept : 数据_(另.数据_), 长度_(另.长度_), 块_(另.块_) {
    另.数据_ = "";
    另.长度_ = 0;
    另.块_ = nullptr;
  }
  串值& operator=(串值 另) noexcept {
    std::swap(数据_, 另.数据_);
    std::swap(长度_, 另.长度_);
    std::swap(块_, 另.块_);
    return *this;
  }
  constexpr ~串值() {
    if (块_ && --块_->计数 == 0) 释放串块(块_);
  }

  // 字面量：N−1 个字节，最后一个须是零字节。
  template <std::size_t N>
  static consteval 串值 字面量(const char (&文字)[N]) {
    if (文字[N - 1] != '\0') 字面量须以零字节结尾();
    return 串值(文字, static_cast<std::uint32_t>(N - 1));
  }

  const char* 数据() const noexcept { return 数据_; }
  std::uint32_t 长度() const noexcept { return 长度_; }
  bool 是静态的() const noexcept { return 块_ == nullptr; }

 private:
  const char* 数据_;
  std::uint32_t 长度_;
  串块* 块_;
};

/// 字符串与字节串共有的只读操作（两者各自持有一个串值而不以它为基类：
/// 以带析构的类为基类时，clang 为 consteval 的字面量构造生成代码会崩溃）。都不会失败。
template <class 串>
class 串接口 {
 public:
  /// 字节数（不含结尾的零字节）。
  整数 字节长度() const noexcept { return 表示().长度(); }
  /// 同 字节长度，是 std::size_t。
  std::size_t 大小() const noexcept { return 表示().长度(); }
  /// 没有字节。
  bool 为空() const noexcept { return 表示().长度() == 0; }
  /// 全部字节的视图，不复制；值活着它就有效。热路径上读字节用它。
  std::string_view 视图() const noexcept { return {表示().数据(), 表示().长度()}; }
  /// 同 视图()：可以直接交给收 std::string_view 的函数。
  operator std::string_view() const noexcept { return 视图(); }
  /// 第一个字节的地址；其后第 字节长度() 个是零字节，可直接交给系统调用（它们只看到第一个零字节之前）。
  const char* 数据() const noexcept { return 表示().数据(); }
  /// 序数 处的字节（0–255）。序数：须小于 字节长度()（等于时给结尾的零字节）；不查，越过是未定义的行为——
  /// 要查的用 字符串术::字符转整数 或 字节串取字节。
  unsigned char 字节(std::size_t 序数) const noexcept {
    return static_cast<unsigned char>(表示().数据()[序数]);
  }
  /// 字面量为静态（指着程序里的常量文字）；运行时做出的为堆上的。值打印器要区分二者。
  bool 是静态的() const noexcept { return 表示().是静态的(); }
  /// 两个值是否共用同一块（字符串与字节串互相转换、复制值时都不复制字节，此时为真）。另：另一个值。
  template <class 另一种>
  bool 同一表示(const 串接口<另一种>& 另) const noexcept {
    return 数据() == 另.数据() && 字节长度() == 另.字节长度();
  }

 private:
  const 串值& 表示() const noexcept { return static_cast<const 串&>(*this).值_; }
};

}  // namespace 运行时

class 字节串;

/// 字符串：不可变的一串字节，按惯例是 UTF-8 但不查；至多 4294967294 字节，其后总有一个不算在长度里的零字节。
/// 复制只加引用计数，与字节串互相转换也不复制。按字符（首字节加续字节）的操作在 字符串术 里。
/// 做出超过长度上限的值时程序以“字节串长度超过运行时上限”中止，要不到内存时以“内存不足：无法分配字节串”中止。
class 字符串 : public 运行时::串接口<字符串> {
 public:
  /// 空串。
  constexpr 字符串() noexcept = default;
  /// 字面量："你好" 直接成为值：指向程序里的常量文字，标为静态，不分配。非字面量的字符数组、
  /// 不以零字节结尾的数组在编译期就被拒绝。
  template <std::size_t N>
  consteval 字符串(const char (&文字)[N]) noexcept  // 字面量可以隐式成为值
      : 值_(运行时::串值::字面量(文字)) {}
  /// 同样字节的字节串当作字符串，不复制（共用一块）。
  explicit 字符串(const 字节串& 字节) noexcept;
  /// 在堆上复制 字节（新值），同 复制；std::string 也经它。失败同 复制。
  explicit 字符串(std::string_view 字节);
  /// 在堆上复制 字节（新值）。中止：超过长度上限时“字节串长度超过运行时上限”，要不到内存时“内存不足：无法分配字节串”。
  static 字符串 复制(std::string_view 字节);
  /// 从字节序数 起 到末尾的一段，不复制，与本串共用一块（整块要等两者都放开才还）。
  /// 起 大于字节长度时按字节长度算，给空串。不会失败。
  字符串 尾段(std::size_t 起) const noexcept {
    return 字符串(运行时::串值(值_, static_cast<std::uint32_t>(std::min<std::size_t>(起, 大小()))));
  }
  /// 字节相同（长度也相同）。
  friend bool operator==(const 字符串& 甲, const 字符串& 乙) noexcept {
    return 甲.视图() == 乙.视图();
  }
  /// 甲后接乙（新值），同 Tovra_字符串拼接。中止：合起来 2^32 字节以上时“字符串拼接结果超过运行时长度上限”，
  /// 恰为 4294967295 字节时“字节串长度超过运行时上限”。
  friend 字符串 operator+(const 字符串& 甲, const 字符串& 乙);
  /// 写出全部字节（零字节也写）。
  friend std::ostream& operator<<(std::ostream& 流, const 字符串& 串);

 private:
  friend class 运行时::串接口<字符串>;
  friend class 字节串;
  friend class 串缓冲;
  explicit 字符串(运行时::串块* 块) noexcept : 值_(块) {}
  explicit 字符串(运行时::串值 值) noexcept : 值_(std::move(值)) {}
  运行时::串值 值_;
};

/// 字节串：与 字符串 同一种表示、同样的上限与结尾零字节，放任意的数据（文件内容、要送的字节）。
/// 与同样字节的字符串互相转换不复制。字节串 模块（标准库/数据结构/字节串）有它的操作。
class 字节串 : public 运行时::串接口<字节串> {
 public:
  /// 空的字节串。
  constexpr 字节串() noexcept = default;
  /// 字面量：指向程序里的常量文字，标为静态，不分配；非字面量的字符数组在编译期就被拒绝。
  template <std::size_t N>
  consteval 字节串(const char (&文字)[N]) noexcept  // 字面量可以隐式成为值
      : 值_(运行时::串值::字面量(文字)) {}
  /// 同样字节的字符串当作字节串，不复制（共用一块）。
  explicit 字节串(const 字符串& 串) noexcept : 值_(串.值_) {}
  /// 在堆上复制 字节（新值），同 复制。
  explicit 字节串(std::string_view 字节);
  /// 在堆上复制 字节（新值）。中止同 字符串::复制。
  static 字节串 复制(std::string_view 字节);
  /// 字节相同（长度也相同）。
  friend bool operator==(const 字节串& 甲, const 字节串& 乙) noexcept {
    return 甲.视图() == 乙.视图();
  }
  /// 甲后接乙（新值），同 Tovra_字节串_拼接。中止：合起来 2^32 字节以上时“拼接字节串：结果长度超过运行时上限”，
  /// 恰为 4294967295 字节时“字节串长度超过运行时上限”。
  friend 字节串 operator+(const 字节串& 甲, const 字节串& 乙);
  /// 写出全部字节。
  friend std::ostream& operator<<(std::ostream& 流, const 字节串& 串);

 private:
  friend class 运行时::串接口<字节串>;
  friend class 字符串;
  friend class 串缓冲;
  explicit 字节串(运行时::串块* 块) noexcept : 值_(块) {}
  运行时::串值 值_;
};

inline 字符串::字符串(const 字节串& 字节) noexcept : 值_(字节.值_) {}

namespace 运行时 {
// 两种串：值打印器只写它们的种类与长度。
template <class T>
inline constexpr bool 是串 = std::is_same_v<T, 字符串> || std::is_same_v<T, 字节串>;
}  // namespace 运行时

/// 一个字符：一个首字节及其后的续字节（0x80–0xBF），不查是否合规的 UTF-8。
using 通字符 = 字符串;

/// 字节 是续字节（10xxxxxx，0x80–0xBF）：它不开始一个字符，依附在前面的首字节上。
/// 串开头的续字节前面没有首字节，自成一个字符。
constexpr bool 是续字节(char 字节) noexcept {
  return (static_cast<unsigned char>(字节) & 0xC0) == 0x80;
}

/// 首字节 宣告其后跟几个续字节：110xxxxx 一个，1110xxxx 两个，11110xxx 三个；别的字节不宣告，为 0。
constexpr std::size_t 宣告的续字节数(char 首) noexcept {
  const auto 字节 = static_cast<unsigned char>(首);
  if ((字节 & 0xE0) == 0xC0) return 1;
  if ((字节 & 0xF0) == 0xE0) return 2;
  if ((字节 & 0xF8) == 0xF0) return 3;
  return 0;
}

/// 就地写一个新串：先按容量分配，写好后定下实际长度（不超过容量），再成为不可变的值，不再复制。
/// 读文件时直接写进要返回的值，不经第二块缓冲。例：串缓冲 缓(3); std::memcpy(缓.数据(), "abc", 3);
/// 字符串 串 = std::move(缓).成字符串(3);
class 串缓冲 {
 public:
  /// 能写 容量 个字节的一块。中止：超过长度上限时“字节串长度超过运行时上限”，要不到内存时“内存不足：无法分配字节串”。
  explicit 串缓冲(std::uint64_t 容量) : 块_(运行时::分配串块(容量)) {}
  /// 同上，只是内存不够时不中止：有效() 为假，此时除了放掉不可再用。超过长度上限时仍以同样的消息中止。
  串缓冲(std::uint64_t 容量, std::nothrow_t) noexcept : 块_(运行时::试分配串块(容量)) {}
  /// 要到了那一块。
  bool 有效() const noexcept { return 块_ != nullptr; }
  串缓冲(const 串缓冲&) = delete;
  串缓冲& operator=(const 串缓冲&) = delete;
  ~串缓冲() {
    if (块_) 运行时::释放串块(块_);
  }
  /// 写字节的地方，共 容量() 个字节。
  char* 数据() noexcept { return 块_->字节(); }
  /// 能写的字节数。
  std::uint64_t 容量() const noexcept { return 块_->容量; }
  /// 把容量扩大到至少 新容量，已写的字节不动（大块经 realloc 搬动页表，不逐字节复制）。
  /// 答：成了为真；内存不够或超过串长度上限时为假，原块照旧可用。
  bool 试扩大(std::uint64_t 新容量) noexcept;
  /// 前 长度 个字节成为一个字符串（长度 不超过容量），缓冲从此不可再用。
  字符串 成字符串(std::uint64_t 长度) &&;
  /// 同 成字符串，成为字节串。
  字节串 成字节串(std::uint64_t 长度) &&;

 private:
  运行时::串块* 定长(std::uint64_t 长度) noexcept;
  运行时::串块* 块_;
};

/// 列：不可变的单链列，空列或一个头元素接着一个尾列；尾部共享，复制只加引用计数。
/// 遍历、构造、销毁都不按元素递归：一百万个元素的列也不会压爆栈。可用 for (const T& 元素 : 列值) 遍历。
/// 节点要不到内存时按程序的分配失败处理（程序入口装上的：“内存不足：无法分配内存”，状态 1）。
template <class T>
class 列 {
  struct 节点 {
    std::uint64_t 计数;  // 与串块一样，计不到回绕
    T 头;
    列 尾;
  };

 public:
  /// 空列。
  列() noexcept = default;
  /// 按给的顺序：`列<字符串>{"-l", "/"}`。
  列(std::initializer_list<T> 元素) {
    for (auto 位 = 元素.end(); 位 != 元素.begin();) *this = 接上(*--位, std::move(*this));
  }
  /// 与 另 共用全部节点。
  列(const 列& 另) noexcept : 节点_(另.节点_) {
    if (节点_) ++节点_->计数;
  }
  /// 接过 另 的节点，另 成为空列。
  列(列&& 另) noexcept : 节点_(std::exchange(另.节点_, nullptr)) {}
  /// 换成 另 的节点；原来的节点没人用了就逐个放开。
  列& operator=(列 另) noexcept {
    std::swap(节点_, 另.节点_);
    return *this;
  }
  ~列() { 放开(); }

  /// 头 接在 尾 前面的新列（尾 不变，与新列共用）。
  static 列 接上(T 头, 列 尾) {
    列 结果;
    结果.节点_ = new 节点{1, std::move(头), std::move(尾)};
    return 结果;
  }
  /// [起, 止) 的各元素按顺序成列。
  template <class 迭代器>
  static 列 从范围(迭代器 起, 迭代器 止) {
    std::vector<T> 暂(起, 止);
    return 从向量(std::move(暂));
  }
  /// 向量的各元素按顺序成列。
  static 列 从向量(std::vector<T> 元素) {
    列 结果;
    for (auto 位 = 元素.rbegin(); 位 != 元素.rend(); ++位) 结果 = 接上(std::move(*位), std::move(结果));
    return 结果;
  }
  /// 各元素按顺序成向量（复制元素）。
  std::vector<T> 转向量() const {
    std::vector<T> 结果;
    for (const T& 元素 : *this) 结果.push_back(元素);
    return 结果;
  }

  /// 没有元素。
  bool 为空() const noexcept { return 节点_ == nullptr; }
  /// 第一个元素。列 须不为空（空列上是未定义的行为：先问 为空）。
  const T& 头() const noexcept { return 节点_->头; }
  /// 第一个之后的各元素。列 须不为空，同 头。
  const 列& 尾() const noexcept { return 节点_->尾; }
  /// 元素个数，要走一遍。
  整数 长度() const noexcept {
    整数 数 = 0;
    for (const 节点* 点 = 节点_; 点; 点 = 点->尾.节点_) ++数;
    return 数;
  }

  /// 向前走的迭代器（std::forward_iterator）：从头到尾，只读。
  class 迭代器 {
   public:
    using value_type = T;                 ///< 元素的类型
    using difference_type = std::ptrdiff_t;  ///< 两个迭代器之间的距离
    /// 尾后的迭代器。
    迭代器() = default;
    /// 从这个节点起（内部用，空指针即尾后）。
    explicit 迭代器(const 节点* 点) : 点_(点) {}
    /// 这个元素。
    const T& operator*() const { return 点_->头; }
    /// 这个元素的地址。
    const T* operator->() const { return &点_->头; }
    /// 走到下一个。
    迭代器& operator++() {
      点_ = 点_->尾.节点_;
      return *this;
    }
    /// 走到下一个，答走之前的。
    迭代器 operator++(int) {
      迭代器 旧 = *this;
      ++*this;
      return 旧;
    }
    /// 指着同一个节点（或都在尾后）。
    bool operator==(const 迭代器&) const = default;

   private:
    const 节点* 点_ = nullptr;
  };
  /// 第一个元素处。
  迭代器 begin() const { return 迭代器(节点_); }
  /// 尾后。
  迭代器 end() const { return 迭代器(); }

  /// 元素个数相同且逐个相等（T 的 ==）。
  friend bool operator==(const 列& 甲, const 列& 乙) {
    auto 甲位 = 甲.begin(), 乙位 = 乙.begin();
    for (; 甲位 != 甲.end() && 乙位 != 乙.end(); ++甲位, ++乙位)
      if (!(*甲位 == *乙位)) return false;
    return 甲位 == 甲.end() && 乙位 == 乙.end();
  }

 private:
  // 逐个放开节点：先摘下尾，再删节点，所以长列不会递归。
  void 放开() noexcept {
    节点* 点 = std::exchange(节点_, nullptr);
    while (点 && --点->计数 == 0) {
      节点* 下 = std::exchange(点->尾.节点_, nullptr);
      delete 点;
      点 = 下;
    }
  }
  节点* 节点_ = nullptr;
};

/// 可选值：可有（带一个值）或可无，即 std::optional：if (值) 问有没有，*值 取出来。
template <class T>
using 可选值 = std::optional<T>;
/// 带着 值 的可选值：可有(3) 是 `可选值<int>`。
template <class T>
constexpr 可选值<std::decay_t<T>> 可有(T&& 值) {
  return 可选值<std::decay_t<T>>(std::forward<T>(值));
}
/// 没有值的可选值，可以赋给任何 `可选值<T>`。
inline constexpr std::nullopt_t 可无 = std::nullopt;
