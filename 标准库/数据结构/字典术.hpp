/// @file
/// 以字符串为键的字典：不可变，改动给新字典，新旧共用没改到的部分（像 列 共用尾部）。
/// 键按字节（无符号）比较排序；一个键是另一个的开头时短的在前。查找、插入、删除只走从根到一个键的一条路，
/// 步数不超过键的位数（随机的键约为条目数的以二为底的对数），遍历、构造、销毁都不按元素递归。
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "标准库/数据结构/多态列工具.hpp"
#include "运行时支持库/原生/值.hpp"

/// 模块 标准库/数据结构/字典术：以字符串为键、共用结构的不可变字典。
namespace 标准库::数据结构::字典术 {

void 初始化();

template <class V>
class 字典;

namespace 细节 {

/// 放得下几十个就不上堆的栈：走树时记路用，树深通常不过几十层。
template <class T>
class 小栈 {
 public:
  小栈() = default;
  小栈(const 小栈& 另) : 个数_(另.个数_), 溢出_(另.溢出_) { std::copy_n(另.内_, std::min(个数_, 内容量), 内_); }
  小栈& operator=(const 小栈& 另) {
    个数_ = 另.个数_;
    溢出_ = 另.溢出_;
    std::copy_n(另.内_, std::min(个数_, 内容量), 内_);
    return *this;
  }
  bool 为空() const noexcept { return 个数_ == 0; }
  void 压(T 值) {
    if (个数_ < 内容量)
      内_[个数_] = 值;
    else
      溢出_.push_back(值);
    ++个数_;
  }
  T 弹() noexcept {
    --个数_;
    if (个数_ < 内容量) return 内_[个数_];
    T 值 = 溢出_.back();
    溢出_.pop_back();
    return 值;
  }
  T& 顶() noexcept { return 个数_ <= 内容量 ? 内_[个数_ - 1] : 溢出_.back(); }

 private:
  static constexpr std::size_t 内容量 = 48;
  std::size_t 个数_ = 0;
  T 内_[内容量]{};
  std::vector<T> 溢出_;
};

/// 键的第 序 个符号：在键长之内是 0x100 加那个字节，之外是 0。这样短键排在以它开头的长键之前，
/// 含零字节的键也与别的键分得开。
inline unsigned 符号(std::string_view 键, std::size_t 序) noexcept {
  return 序 < 键.size() ? 0x100u | static_cast<unsigned char>(键[序]) : 0u;
}

/// 两个键第一处不同：哪个符号（序）、那个符号里最高的哪一位不同（位，0–8）。
struct 临界 {
  std::uint32_t 序;
  std::uint32_t 位;
  /// 在树里 甲 比 乙 离根近：符号靠前，同一符号里位高。
  friend bool operator<(临界 甲, 临界 乙) noexcept {
    return 甲.序 != 乙.序 ? 甲.序 < 乙.序 : 甲.位 > 乙.位;
  }
};

/// 两个不同的键的临界。
inline 临界 求临界(std::string_view 甲, std::string_view 乙) noexcept {
  const std::size_t 共长 = std::min(甲.size(), 乙.size());
  std::size_t 序 = 0;
  // 八个字节一比，长的公共开头也快
  for (std::uint64_t 甲段, 乙段; 序 + 8 <= 共长; 序 += 8) {
    std::memcpy(&甲段, 甲.data() + 序, 8);
    std::memcpy(&乙段, 乙.data() + 序, 8);
    if (甲段 != 乙段) break;
  }
  while (序 < 共长 && 甲[序] == 乙[序]) ++序;
  const unsigned 异 = 符号(甲, 序) ^ 符号(乙, 序);
  return {static_cast<std::uint32_t>(序), static_cast<std::uint32_t>(31 - __builtin_clz(异))};
}

/// 键在临界处往哪边：0 是小的一边。
inline unsigned 方向(std::string_view 键, 临界 处) noexcept { return (符号(键, 处.序) >> 处.位) & 1u; }

}  // namespace 细节

/// 以字符串为键、值为 V 的字典。复制只共用；各操作（字典插入、字典删除……）给新字典，原来的照旧。
/// 按键从小到大遍历：for (const auto& [键, 值] : 字典) …
template <class V>
class 字典 {
  // 树：分支在两个键的临界处分开两边，叶是条目。指针最低位为 1 的是叶。
  struct 叶 {
    std::uint64_t 计数;  // 与 列 的节点一样，计不到回绕
    std::pair<字符串, V> 条目;
  };
  struct 枝 {
    std::uint64_t 计数;
    细节::临界 处;
    std::uintptr_t 子[2];
  };
  using 指针 = std::uintptr_t;
  static bool 是叶(指针 点) noexcept { return 点 & 1u; }
  static 叶* 叶于(指针 点) noexcept { return reinterpret_cast<叶*>(点 & ~指针{1}); }
  static 枝* 枝于(指针 点) noexcept { return reinterpret_cast<枝*>(点); }
  static 指针 成指针(叶* 点) noexcept { return reinterpret_cast<指针>(点) | 1u; }
  static 指针 成指针(枝* 点) noexcept { return reinterpret_cast<指针>(点); }
  static std::uint64_t& 计数(指针 点) noexcept { return 是叶(点) ? 叶于(点)->计数 : 枝于(点)->计数; }
  static 指针 加引用(指针 点) noexcept {
    if (点) ++计数(点);
    return 点;
  }
  // 放开一份引用；没人要的节点连同只归它的子孙一起删掉，用显式的栈，深树也不递归。
  static void 放开(指针 点) noexcept {
    if (!点 || --计数(点) != 0) return;
    细节::小栈<指针> 待删;
    待删.压(点);
    while (!待删.为空()) {
      const 指针 这个 = 待删.弹();
      if (是叶(这个)) {
        delete 叶于(这个);
        continue;
      }
      枝* 分支 = 枝于(这个);
      for (指针 子 : 分支->子)
        if (--计数(子) == 0) 待删.压(子);
      delete 分支;
    }
  }
  // 键所在（或该在）的那片叶：只看路上各临界处的位，最后才整个比一次。
  static const 叶* 最近的叶(指针 点, std::string_view 键) noexcept {
    while (!是叶(点)) {
      const 枝* 分支 = 枝于(点);
      点 = 分支->子[细节::方向(键, 分支->处)];
    }
    return 叶于(点);
  }

 public:
  /// 空字典。
  字典() noexcept = default;
  /// 复制只共用，不复制条目。
  字典(const 字典& 另) noexcept : 根_(加引用(另.根_)), 大小_(另.大小_) {}
  /// 接过另一个的条目，另一个成为空字典。
  字典(字典&& 另) noexcept : 根_(std::exchange(另.根_, 0)), 大小_(std::exchange(另.大小_, 0)) {}
  /// 换成另一个字典的条目（共用）。
  字典& operator=(字典 另) noexcept {
    std::swap(根_, 另.根_);
    std::swap(大小_, 另.大小_);
    return *this;
  }
  ~字典() { 放开(根_); }

  /// 条目个数。
  整数 大小() const noexcept { return 大小_; }
  /// 没有条目时为真。
  bool 为空() const noexcept { return 大小_ == 0; }

  /// 键对应的值，没有时为空指针；指针在字典活着时有效。
  const V* 找(std::string_view 键) const noexcept {
    if (!根_) return nullptr;
    const 叶* 那片 = 最近的叶(根_, 键);
    return 那片->条目.first.视图() == 键 ? &那片->条目.second : nullptr;
  }

  /// 按键从小到大走过各条目；条目是 std::pair<字符串, V>。
  class 迭代器 {
   public:
    /// 条目的类型。
    using value_type = std::pair<字符串, V>;
    /// 标准库的算法要它。
    using difference_type = std::ptrdiff_t;
    /// 走完之后的迭代器。
    迭代器() = default;
    /// 当前条目。
    const value_type& operator*() const noexcept { return 当前_->条目; }
    /// 当前条目的成员。
    const value_type* operator->() const noexcept { return &当前_->条目; }
    /// 走到下一个条目。
    迭代器& operator++() {
      下一个();
      return *this;
    }
    /// 走到下一个条目，给回走之前的。
    迭代器 operator++(int) {
      迭代器 旧 = *this;
      下一个();
      return 旧;
    }
    /// 指着同一个条目（或都已走完）。
    friend bool operator==(const 迭代器& 甲, const 迭代器& 乙) noexcept { return 甲.当前_ == 乙.当前_; }

   private:
    friend class 字典;
    explicit 迭代器(指针 根) {
      if (根) 下到最左(根);
    }
    // 往左走到底，路过的分支的右边留着以后走。
    void 下到最左(指针 点) {
      while (!是叶(点)) {
        待走_.压(枝于(点)->子[1]);
        点 = 枝于(点)->子[0];
      }
      当前_ = 叶于(点);
    }
    void 下一个() {
      if (待走_.为空())
        当前_ = nullptr;
      else
        下到最左(待走_.弹());
    }
    const 叶* 当前_ = nullptr;
    细节::小栈<指针> 待走_;
  };
  /// 最小的键的条目。
  迭代器 begin() const { return 迭代器(根_); }
  /// 走完之后。
  迭代器 end() const { return 迭代器(); }

  /// 条目个数相同、按序逐个的键与值都相同。
  friend bool operator==(const 字典& 甲, const 字典& 乙) {
    if (甲.大小_ != 乙.大小_) return false;
    if (甲.根_ == 乙.根_) return true;
    auto 乙位 = 乙.begin();
    for (const auto& 条目 : 甲) {
      if (!(条目.first == 乙位->first && 条目.second == 乙位->second)) return false;
      ++乙位;
    }
    return true;
  }

  /// 插入或换掉 键 的值。字典：这份是自己独有的（移进来的、别处不再用）时就地改，否则只复制从根到那个键的一条路。
  static 字典 插入(字典 表, const 字符串& 键, V 值) {
    if (!表.根_) {
      表.根_ = 成指针(new 叶{1, {键, std::move(值)}});
      表.大小_ = 1;
      return 表;
    }
    const 叶* 近 = 最近的叶(表.根_, 键);
    const bool 已有 = 近->条目.first.视图() == 键.视图();
    // 已有这个键时一直走到它的叶；否则走到新分支该挂的地方：路上的临界都比新键与近叶的临界靠前
    细节::临界 新处{};
    if (!已有) 新处 = 细节::求临界(键, 近->条目.first);
    // 槽：要写入的那个孩子位置；手里握着 点 的一份引用，最后交给槽
    指针 点 = std::exchange(表.根_, 0);
    指针* 槽 = &表.根_;
    bool 独有 = 计数(点) == 1;
    while (!是叶(点) && (已有 || 枝于(点)->处 < 新处)) {
      枝* 分支 = 枝于(点);
      const unsigned 向 = 细节::方向(键, 分支->处);
      if (独有) {  // 就地：分支原样接上，它对孩子的那份引用归我们
        *槽 = 点;
        槽 = &分支->子[向];
        点 = 分支->子[向];
      } else {  // 复制这个分支：另一边共用，这一边待写
        枝* 新 = new 枝{1, 分支->处, {0, 0}};
        新->子[1 - 向] = 加引用(分支->子[1 - 向]);
        *槽 = 成指针(新);
        槽 = &新->子[向];
        点 = 加引用(分支->子[向]);
        放开(成指针(分支));
      }
      独有 = 计数(点) == 1;
    }
    if (已有) {
      if (独有) {
        叶于(点)->条目.second = std::move(值);
        *槽 = 点;
      } else {
        *槽 = 成指针(new 叶{1, {叶于(点)->条目.first, std::move(值)}});
        放开(点);
      }
      return 表;
    }
    枝* 新 = new 枝{1, 新处, {0, 0}};
    const unsigned 向 = 细节::方向(键, 新处);
    新->子[向] = 成指针(new 叶{1, {键, std::move(值)}});
    新->子[1 - 向] = 点;
    *槽 = 成指针(新);
    ++表.大小_;
    return 表;
  }

  /// 去掉 键 的条目；没有这个键时原样给回。复制与就地改的规矩同 插入。
  static 字典 删除(字典 表, std::string_view 键) {
    if (!表.根_) return 表;
    if (const 叶* 近 = 最近的叶(表.根_, 键); 近->条目.first.视图() != 键) return 表;
    指针 点 = std::exchange(表.根_, 0);
    指针* 槽 = &表.根_;
    --表.大小_;
    if (是叶(点)) {  // 唯一的条目
      放开(点);
      return 表;
    }
    bool 独有 = 计数(点) == 1;
    for (;;) {
      枝* 分支 = 枝于(点);
      const unsigned 向 = 细节::方向(键, 分支->处);
      const 指针 那边 = 分支->子[向];
      if (是叶(那边)) {  // 这个分支连同那片叶去掉，另一边顶上来
        *槽 = 加引用(分支->子[1 - 向]);
        放开(点);
        return 表;
      }
      if (独有) {
        *槽 = 点;
        槽 = &分支->子[向];
        点 = 那边;
      } else {
        枝* 新 = new 枝{1, 分支->处, {0, 0}};
        新->子[1 - 向] = 加引用(分支->子[1 - 向]);
        *槽 = 成指针(新);
        槽 = &新->子[向];
        点 = 加引用(那边);
        放开(成指针(分支));
      }
      独有 = 计数(点) == 1;
    }
  }

  /// 从按键排好、各不相同的条目一次造好：按相邻两键的临界从左往右接，不递归。
  static 字典 从排好的(std::vector<std::pair<字符串, V>> 条目们) {
    字典 结果;
    if (条目们.empty()) return 结果;
    细节::小栈<枝*> 右脊;  // 从根往下的右边一溜分支，临界越来越靠后
    指针 最右 = 成指针(new 叶{1, std::move(条目们[0])});
    for (std::size_t 序 = 1; 序 < 条目们.size(); ++序) {
      const 细节::临界 处 = 细节::求临界(叶于(最右)->条目.first, 条目们[序].first);
      指针 左边 = 最右;
      while (!右脊.为空() && 处 < 右脊.顶()->处) {
        枝* 更深 = 右脊.弹();
        更深->子[1] = 左边;
        左边 = 成指针(更深);
      }
      右脊.压(new 枝{1, 处, {左边, 0}});
      最右 = 成指针(new 叶{1, std::move(条目们[序])});
    }
    while (!右脊.为空()) {
      枝* 分支 = 右脊.弹();
      分支->子[1] = 最右;
      最右 = 成指针(分支);
    }
    结果.根_ = 最右;
    结果.大小_ = static_cast<整数>(条目们.size());
    return 结果;
  }

 private:
  指针 根_ = 0;
  整数 大小_ = 0;
};

/// 键 的值，或可无。键：要找的键（字符串、字面量、std::string_view 都行）；表：在哪个字典里找。
template <class V>
可选值<V> 字典查找(std::string_view 键, const 字典<V>& 表) {
  if (const V* 值 = 表.找(键)) return *值;
  return 可无;
}

/// 字典里有 键 时为阳。
template <class V>
爻 字典有键吗(std::string_view 键, const 字典<V>& 表) {
  return 爻(表.找(键) != nullptr);
}

/// 多了（或换了）键 → 值 这个条目的新字典；原来的字典照旧。只复制从根到这个键的一条路，
/// 表 是移进来的独一份时就地改：表 = 字典插入(键, 值, std::move(表)) 不复制什么。
template <class V>
字典<V> 字典插入(const 字符串& 键, std::type_identity_t<V> 值, 字典<V> 表) {
  return 字典<V>::插入(std::move(表), 键, std::move(值));
}

/// 去掉 键 的条目的新字典；没有这个键时给回同一个字典。原来的照旧，复制的规矩同 字典插入。
template <class V>
字典<V> 字典删除(std::string_view 键, 字典<V> 表) {
  return 字典<V>::删除(std::move(表), 键);
}

/// 条目个数。
template <class V>
整数 字典大小(const 字典<V>& 表) {
  return 表.大小();
}

/// 由 (键, 值) 对的列做成字典；同一个键出现几次时后面的算数。
template <class V>
字典<V> 对列转字典(const 列<std::pair<字符串, V>>& 对列) {
  std::vector<std::pair<字符串, V>> 条目们(对列.begin(), 对列.end());
  // 按键排好，同键的保持原来的先后，再每个键只留最后一个
  const auto 键小 = [](const auto& 甲, const auto& 乙) { return 甲.first.视图() < 乙.first.视图(); };
  多态列工具::细节::稳定排序向量(条目们, 键小);
  std::size_t 留 = 0;
  for (std::size_t 序 = 0; 序 < 条目们.size(); ++序) {
    if (序 + 1 < 条目们.size() && 条目们[序 + 1].first == 条目们[序].first) continue;
    if (留 != 序) 条目们[留] = std::move(条目们[序]);
    ++留;
  }
  条目们.resize(留);
  return 字典<V>::从排好的(std::move(条目们));
}

/// 各条目按键从小到大成 (键, 值) 对的列。
template <class V>
列<std::pair<字符串, V>> 字典转对列(const 字典<V>& 表) {
  return 列<std::pair<字符串, V>>::从向量(std::vector<std::pair<字符串, V>>(表.begin(), 表.end()));
}

/// 各键从小到大成列。
template <class V>
列<字符串> 字典各键(const 字典<V>& 表) {
  std::vector<字符串> 各键;
  各键.reserve(static_cast<std::size_t>(表.大小()));
  for (const auto& 条目 : 表) 各键.push_back(条目.first);
  return 列<字符串>::从向量(std::move(各键));
}

}  // namespace 标准库::数据结构::字典术
