/// @file
/// 以字符串为键的字典：不可变，改动给新字典，新旧共用没改到的部分（像 列 共用尾部）。
/// 键按字节（无符号）比较排序；一个键是另一个的开头时短的在前。里面是一棵按半个字节分叉的树：
/// 查找、插入、删除只走从根到一个键的一条路，每层最多十七个分叉，层数不超过键的半字节数
/// （一百万个随机的键约六层）；遍历、构造、销毁都不按元素递归。
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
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

/// 放得下几十个就不上堆的栈：走树时记路用，树深通常不过十来层。
template <class T>
class 小栈 {
 public:
  bool 为空() const noexcept { return 个数_ == 0; }
  void 压(T 值) {
    // The first 32 values sit in the array and later ones in the vector, so the 33rd goes to 溢出_.
    if (个数_ < 内容量)
      内_[个数_] = 值;
    else
      溢出_.push_back(值);
    ++个数_;
  }
  T 弹() noexcept {
    // The stack must not be empty, or the count would wrap around. After the decrement 个数_ is the
    // index of the value taken.
    --个数_;
    if (个数_ < 内容量) return 内_[个数_];
    T 值 = 溢出_.back();
    溢出_.pop_back();
    return 值;
  }
  // The count is not lowered here, hence <=: with 32 values the top is still 内_[31]. Don't keep
  // the reference across a push, which may move the vector's storage.
  T& 顶() noexcept { return 个数_ <= 内容量 ? 内_[个数_ - 1] : 溢出_.back(); }

 private:
  static constexpr std::size_t 内容量 = 32;
  std::size_t 个数_ = 0;
  T 内_[内容量]{};
  std::vector<T> 溢出_;
};

/// 分叉看的地方：第 字节序 个字节的高四位（低半 为假）或低四位。
struct 位置 {
  std::uint32_t 字节序;
  bool 低半;
  /// 甲在乙之前：字节靠前，同一字节里高四位在前。树里离根近的在前。
  friend bool operator<(位置 甲, 位置 乙) noexcept {
    return 甲.字节序 != 乙.字节序 ? 甲.字节序 < 乙.字节序 : !甲.低半 && 乙.低半;
  }
  /// 同一处。
  friend bool operator==(位置, 位置) = default;
};

/// 键在 处 的符号：0 是键在那个字节之前就完了（所以短键排在以它开头的长键之前），
/// 1 至 16 是那半个字节的值加一。
inline unsigned 符号(std::string_view 键, 位置 处) noexcept {
  if (处.字节序 >= 键.size()) return 0;
  // The cast keeps bytes from 0x80 up positive, so they sort after ASCII. For 'a' (0x61) the high
  // half gives 7 and the low half 2.
  const unsigned 字节 = static_cast<unsigned char>(键[处.字节序]);
  return 1 + (处.低半 ? 字节 & 15u : 字节 >> 4);
}

/// 两个不同的键第一处不同的半个字节。
inline 位置 第一处不同(std::string_view 甲, std::string_view 乙) noexcept {
  const std::size_t 共长 = std::min(甲.size(), 乙.size());
  std::size_t 序 = 0;
  // 八个字节一比，长的公共开头也快
  for (std::uint64_t 甲段, 乙段; 序 + 8 <= 共长; 序 += 8) {
    std::memcpy(&甲段, 甲.data() + 序, 8);
    std::memcpy(&乙段, 乙.data() + 序, 8);
    // A differing block only ends this loop; the byte loop below finds the exact place.
    if (甲段 != 乙段) break;
  }
  while (序 < 共长 && 甲[序] == 乙[序]) ++序;
  // "ab" and "ac" differ at byte 1, where 0x62 ^ 0x63 = 0x01 leaves the high halves equal, so the
  // low half is named. If one key is a prefix of the other, the high half just past its end is
  // named, and there 符号 gives 0 for the shorter key.
  const bool 低半 = 序 < 共长 && ((甲[序] ^ 乙[序]) & 0xF0) == 0;
  return {static_cast<std::uint32_t>(序), 低半};
}

}  // namespace 细节

/// 以字符串为键、值为 V 的字典。复制只共用；各操作（字典插入、字典删除……）给新字典，原来的照旧。
/// 按键从小到大遍历：for (const auto& [键, 值] : 字典) …
template <class V>
class 字典 {
  using 指针 = std::uintptr_t;  // 最低位为 1 的是叶
  // A leaf keeps the whole key, because branches record only where keys differ and a lookup has to
  // compare the rest here.
  struct 叶 {
    std::uint64_t 计数;  // 与 列 的节点一样，计不到回绕
    std::pair<字符串, V> 条目;
  };
  // 分支：头之后紧跟它的各个孩子，按符号从小到大；位图的第 s 位表示有符号为 s 的孩子（s 为 0 至 16），
  // 第 31 位是 低半。
  struct 枝 {
    std::uint64_t 计数;
    std::uint32_t 字节序;
    std::uint32_t 位图;
    // The children start right after the header, in the room 新枝 reserves; the static_assert below
    // keeps that address aligned for them.
    指针* 子() noexcept { return reinterpret_cast<指针*>(this + 1); }
    const 指针* 子() const noexcept { return reinterpret_cast<const 指针*>(this + 1); }
    细节::位置 处() const noexcept { return {字节序, (位图 >> 31) != 0}; }
    unsigned 个数() const noexcept { return static_cast<unsigned>(__builtin_popcount(位图 & 0x1FFFFu)); }
    // 符号为 符 的孩子在第几个（有没有它都给）。
    unsigned 序号(unsigned 符) const noexcept {
      // Counts the children with smaller symbols. With 2, 5 and 9 present, 5 gives 1, and the
      // absent 7 gives 2, the place where it would be inserted.
      return static_cast<unsigned>(__builtin_popcount(位图 & ((1u << 符) - 1)));
    }
  };
  // Leaves need even addresses, since the lowest bit is the tag that tells them from branches.
  static_assert(alignof(叶) >= 2 && sizeof(枝) % alignof(指针) == 0);

  static bool 是叶(指针 点) noexcept { return 点 & 1u; }
  static 叶* 叶于(指针 点) noexcept { return reinterpret_cast<叶*>(点 & ~指针{1}); }
  static 枝* 枝于(指针 点) noexcept { return reinterpret_cast<枝*>(点); }
  static 指针 成指针(叶* 点) noexcept { return reinterpret_cast<指针>(点) | 1u; }
  static 指针 成指针(枝* 点) noexcept { return reinterpret_cast<指针>(点); }
  static std::uint64_t& 计数(指针 点) noexcept { return 是叶(点) ? 叶于(点)->计数 : 枝于(点)->计数; }
  static 指针 加引用(指针 点) noexcept {
    // The count is a plain integer, so dictionaries that share nodes must not be copied or dropped
    // on several threads at once.
    ++计数(点);
    return 点;
  }
  static 指针 新叶(std::pair<字符串, V> 条目) { return 成指针(new 叶{1, std::move(条目)}); }
  // 有 个数 个孩子位置的分支，孩子待填。
  static 枝* 新枝(细节::位置 处, std::uint32_t 各符号, unsigned 个数) {
    // One block holds the header and the children. The child slots start uninitialised, and all of
    // them must be filled before the branch is walked or released.
    void* 块 = ::operator new(sizeof(枝) + 个数 * sizeof(指针));
    return new (块) 枝{1, 处.字节序, 各符号 | (处.低半 ? 1u << 31 : 0u)};
  }
  static void 删枝(枝* 分支) noexcept { ::operator delete(分支); }  // 头与孩子都是平凡的

  // 放开一份引用；没人要的节点连同只归它的子孙一起删掉，用显式的栈，深树也不递归。
  static void 放开(指针 点) noexcept {
    if (--计数(点) != 0) return;
    细节::小栈<指针> 待删;
    待删.压(点);
    while (!待删.为空()) {
      const 指针 这个 = 待删.弹();
      if (是叶(这个)) {
        delete 叶于(这个);
        continue;
      }
      枝* 分支 = 枝于(这个);
      for (unsigned 序 = 0; 序 < 分支->个数(); ++序)
        if (--计数(分支->子()[序]) == 0) 待删.压(分支->子()[序]);
      删枝(分支);
    }
  }

  // 沿 键 往下到一片叶；缺了键的那一支时往最左的那支走。给出的叶与 键 在它们第一处不同之前都一样。
  static const 叶* 相近的叶(指针 点, std::string_view 键) noexcept {
    while (!是叶(点)) {
      const 枝* 分支 = 枝于(点);
      const unsigned 符 = 细节::符号(键, 分支->处());
      // All leaves below this branch agree before its place, so when the symbol is missing any
      // child would do, and child 0 always exists.
      点 = 分支->子()[(分支->位图 >> 符) & 1u ? 分支->序号(符) : 0];
    }
    return 叶于(点);
  }

  // 改动往下走一层。槽 里是一个分支，槽 握着它的那份引用：独有时分支原样留着；否则换成它的复制（孩子们
  // 各多一份引用），放开原来的。槽 随之指向第 序 个孩子的位置，给出那个孩子。槽 里总是完整的树：
  // 改到一半要不到内存而出去时，字典照样完整。
  static 指针 下去(指针*& 槽, unsigned 序, bool 独有) {
    枝* 分支 = 枝于(*槽);
    if (!独有) {
      const unsigned 个数 = 分支->个数();
      枝* 新 = 新枝(分支->处(), 分支->位图 & 0x1FFFFu, 个数);
      for (unsigned 第 = 0; 第 < 个数; ++第) 新->子()[第] = 加引用(分支->子()[第]);
      *槽 = 成指针(新);
      // Comes after the copy has taken its own references to the children, so none of them can
      // drop to zero here.
      放开(成指针(分支));
      分支 = 新;
    }
    槽 = &分支->子()[序];
    return *槽;
  }

  // 点 是槽里的一个分支：给出一个多了（添 为真）或少了第 序 个孩子的新分支（孩子 是添上的那个），由调用者
  // 放回槽里。独有时原来的孩子们的引用挪过去、原分支直接删掉；否则各加一份引用，放开原分支。
  // 先分配：要不到内存时什么也没动。
  static 指针 改枝(指针 点, bool 添, unsigned 符, unsigned 序, 指针 孩子, bool 独有) {
    枝* 分支 = 枝于(点);
    const unsigned 个数 = 分支->个数();
    // The xor sets the symbol's bit when adding and clears it when removing, so 符 must be absent
    // in the first case and present in the second.
    枝* 新 = 新枝(分支->处(), (分支->位图 & 0x1FFFFu) ^ (1u << 符), 添 ? 个数 + 1 : 个数 - 1);
    unsigned 写 = 0;
    for (unsigned 第 = 0; 第 < 个数; ++第) {
      if (添 && 第 == 序) 新->子()[写++] = 孩子;
      if (!添 && 第 == 序) continue;
      新->子()[写++] = 独有 ? 分支->子()[第] : 加引用(分支->子()[第]);
    }
    // A new child that sorts after all the others has 序 equal to 个数, a place the loop never
    // reaches.
    if (添 && 序 == 个数) 新->子()[写++] = 孩子;
    if (!独有) {
      放开(点);
    } else {
      // The kept children's references have moved to 新, so only the removed child's is given back
      // before the old block goes.
      if (!添) 放开(分支->子()[序]);
      删枝(分支);
    }
    return 成指针(新);
  }

 public:
  /// 空字典。
  字典() noexcept = default;
  /// 复制只共用，不复制条目。
  字典(const 字典& 另) noexcept : 根_(另.根_ ? 加引用(另.根_) : 0), 大小_(另.大小_) {}
  /// 接过另一个的条目，另一个成为空字典。
  字典(字典&& 另) noexcept : 根_(std::exchange(另.根_, 0)), 大小_(std::exchange(另.大小_, 0)) {}
  /// 换成另一个字典的条目（共用）。
  字典& operator=(字典 另) noexcept {
    // The argument is taken by value, so copying and moving both end here, and the old tree is
    // released when 另 is destroyed.
    std::swap(根_, 另.根_);
    std::swap(大小_, 另.大小_);
    return *this;
  }
  ~字典() {
    if (根_) 放开(根_);
  }

  /// 条目个数。
  整数 大小() const noexcept { return 大小_; }
  /// 没有条目时为真。
  bool 为空() const noexcept { return 大小_ == 0; }

  /// 键对应的值，没有时为空指针；指针在字典活着时有效。
  const V* 找(std::string_view 键) const noexcept {
    if (!根_) return nullptr;
    指针 点 = 根_;
    while (!是叶(点)) {
      const 枝* 分支 = 枝于(点);
      const unsigned 符 = 细节::符号(键, 分支->处());
      if (!((分支->位图 >> 符) & 1u)) return nullptr;  // 没有这一支：不必走到叶
      点 = 分支->子()[分支->序号(符)];
    }
    const 叶* 那片 = 叶于(点);
    // Branches skip the places where stored keys agree, so a different key can get this far. If
    // "abc" is the only entry, every key arrives at its leaf and only this comparison rejects the
    // others.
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
    struct 帧 {
      const 枝* 分支;
      unsigned 下一个;
    };
    explicit 迭代器(指针 根) {
      if (根) 下到最左(根);
    }
    // 往最左走到底，路过的分支记下接着该走第几个孩子。
    void 下到最左(指针 点) {
      while (!是叶(点)) {
        路_.压({枝于(点), 1});
        点 = 枝于(点)->子()[0];
      }
      当前_ = 叶于(点);
    }
    void 下一个() {
      while (!路_.为空()) {
        帧& 顶 = 路_.顶();
        if (顶.下一个 < 顶.分支->个数()) {
          // The counter is advanced before 下到最左 pushes more frames, because a push may move the
          // frame that 顶 refers to.
          const 指针 孩子 = 顶.分支->子()[顶.下一个++];
          下到最左(孩子);
          return;
        }
        路_.弹();
      }
      当前_ = nullptr;
    }
    // Null marks the end, so a default iterator equals one that has run out. The iterator holds no
    // reference to the tree: the dictionary must outlive it and not be changed in place meanwhile.
    const 叶* 当前_ = nullptr;
    细节::小栈<帧> 路_;
  };
  /// 最小的键的条目。
  迭代器 begin() const { return 迭代器(根_); }
  /// 走完之后。
  迭代器 end() const { return 迭代器(); }

  /// 条目个数相同、按序逐个的键与值都相同。
  friend bool operator==(const 字典& 甲, const 字典& 乙) {
    // Equal sizes let the loop below advance 乙位 without testing for its end.
    if (甲.大小_ != 乙.大小_) return false;
    if (甲.根_ == 乙.根_) return true;
    auto 乙位 = 乙.begin();
    for (const auto& 条目 : 甲) {
      if (!(条目.first == 乙位->first && 条目.second == 乙位->second)) return false;
      ++乙位;
    }
    return true;
  }

  /// 插入或换掉 键 的值。表：这份是自己独有的（移进来的、别处不再用）时就地改，否则只复制从根到那个键的一条路。
  static 字典 插入(字典 表, const 字符串& 键, V 值) {
    if (!表.根_) {
      表.根_ = 新叶({键, std::move(值)});
      表.大小_ = 1;
      return 表;
    }
    const 叶* 近 = 相近的叶(表.根_, 键);
    const bool 已有 = 近->条目.first.视图() == 键.视图();
    // 已有这个键时一直走到它的叶；否则走到新的一支该分出的地方
    细节::位置 新处{};
    if (!已有) 新处 = 细节::第一处不同(键, 近->条目.first);
    指针* 槽 = &表.根_;
    bool 独有 = 计数(*槽) == 1;
    // Places grow strictly on the way down, so without an existing key the walk stops at a leaf,
    // at a branch exactly at 新处, or at the first branch beyond it.
    while (!是叶(*槽) && (已有 || 枝于(*槽)->处() < 新处)) {
      const unsigned 序 = 枝于(*槽)->序号(细节::符号(键, 枝于(*槽)->处()));
      // If the parent was just copied, its children gained a reference and count as shared too. A
      // count of 1 here therefore means that the whole path above is exclusive as well.
      独有 = 计数(下去(槽, 序, 独有)) == 1;
    }
    const 指针 点 = *槽;
    if (已有) {
      if (独有) {
        叶于(点)->条目.second = std::move(值);
      } else {
        *槽 = 新叶({叶于(点)->条目.first, std::move(值)});
        // Released only after its key was copied into the new leaf and the slot points elsewhere.
        放开(点);
      }
      return 表;
    }
    const unsigned 新符 = 细节::符号(键, 新处);
    std::unique_ptr<叶> 这片(new 叶{1, {键, std::move(值)}});  // 接进树之前归它：后面要不到内存时不漏
    if (!是叶(点) && 枝于(点)->处() == 新处) {  // 这个分支上添一支
      *槽 = 改枝(点, true, 新符, 枝于(点)->序号(新符), 成指针(这片.get()), 独有);
    } else {  // 新分支：原来的子树与新叶两支，原来的那份引用从槽挪到新分支里
      // 近 is still alive: copying the path duplicates branches only, and the leaf itself stays in
      // the tree.
      const unsigned 旧符 = 细节::符号(近->条目.first, 新处);
      // Adding "abd" beside "abc" branches at the low half of byte 2 with symbols 5 and 4, so the
      // old leaf becomes child 0 and the new one child 1.
      枝* 新 = 新枝(新处, (1u << 新符) | (1u << 旧符), 2);
      新->子()[新符 < 旧符 ? 0 : 1] = 成指针(这片.get());
      新->子()[新符 < 旧符 ? 1 : 0] = 点;
      *槽 = 成指针(新);
    }
    // Nothing that can throw runs between storing the leaf in the tree and this call, so it never
    // has two owners.
    这片.release();
    ++表.大小_;
    return 表;
  }

  /// 去掉 键 的条目；没有这个键时原样给回。复制与就地改的规矩同 插入。
  static 字典 删除(字典 表, std::string_view 键) {
    // Checking first avoids copying a path for nothing, and lets the loop below rely on each
    // symbol being present.
    if (!表.找(键)) return 表;
    指针* 槽 = &表.根_;
    if (是叶(*槽)) {  // 唯一的条目
      放开(std::exchange(*槽, 0));
      表.大小_ = 0;
      return 表;
    }
    bool 独有 = 计数(*槽) == 1;
    for (;;) {
      const 枝* 分支 = 枝于(*槽);
      const unsigned 符 = 细节::符号(键, 分支->处());
      const unsigned 序 = 分支->序号(符);
      if (是叶(分支->子()[序])) {
        if (分支->个数() == 2) {  // 只剩另一支：它顶上来
          // The sibling gains a reference before the old branch is released; otherwise it could be
          // deleted along with that branch.
          const 指针 原 = std::exchange(*槽, 加引用(分支->子()[1 - 序]));
          放开(原);
        } else {
          *槽 = 改枝(*槽, false, 符, 序, 0, 独有);
        }
        --表.大小_;
        return 表;
      }
      独有 = 计数(下去(槽, 序, 独有)) == 1;
    }
  }

  /// 从按键排好、各不相同的条目一次造好：每两个相邻的键第一处不同的地方就是它们分开的那个分支，
  /// 从左往右接，开着的分支放在一个栈里，不递归。
  static 字典 从排好的(std::vector<std::pair<字符串, V>> 条目们) {
    字典 结果;
    if (条目们.empty()) return 结果;
    struct 子树 {
      指针 点;
      std::string_view 首键;  // 子树里最小的键，在叶里，叶活着它就有效
    };
    struct 开着的 {
      细节::位置 处;
      std::size_t 起;  // 它的孩子是 孩子们 里从 起 到末尾的那些：开着的分支一层套一层，孩子总在末尾
    };
    std::vector<子树> 孩子们;
    std::vector<开着的> 栈;
    子树 待接{0, {}};
    // 要不到内存而中途出去时，已经做好的节点都放开；做完时它们都已接进根里，两处都是空的
    struct 收尾 {
      std::vector<子树>& 孩子们;
      子树& 待接;
      ~收尾() {
        for (const 子树& 子 : 孩子们) 放开(子.点);
        if (待接.点) 放开(待接.点);
      }
    } 收尾{孩子们, 待接};
    const auto 收起 = [&孩子们](const 开着的& 分支) {
      std::uint32_t 各符号 = 0;
      // All keys in a child agree through this place, so its first key gives the symbol for the
      // whole child.
      for (std::size_t 第 = 分支.起; 第 < 孩子们.size(); ++第) 各符号 |= 1u << 细节::符号(孩子们[第].首键, 分支.处);
      枝* 新 = 新枝(分支.处, 各符号, static_cast<unsigned>(孩子们.size() - 分支.起));
      for (std::size_t 第 = 分支.起; 第 < 孩子们.size(); ++第) 新->子()[第 - 分支.起] = 孩子们[第].点;
      const 子树 结果{成指针(新), 孩子们[分支.起].首键};
      孩子们.resize(分支.起);
      return 结果;
    };
    const auto 叶子树 = [&条目们](std::size_t 序) {
      const 指针 点 = 新叶(std::move(条目们[序]));
      return 子树{点, 叶于(点)->条目.first.视图()};
    };
    // 待接 交给 孩子们：一个节点总只在一处，收尾 不会放开两次
    const auto 交出待接 = [&孩子们, &待接] {
      孩子们.push_back(待接);
      // Cleared only after the push succeeded: if it throws, the node still belongs to 待接 and 收尾
      // releases it.
      待接.点 = 0;
    };
    待接 = 叶子树(0);
    for (std::size_t 序 = 1; 序 < 条目们.size(); ++序) {
      // The next key has to be read here, before 叶子树 moves the entry away.
      const 细节::位置 处 = 细节::第一处不同(待接.首键, 条目们[序].first.视图());  // 待接 是上一片叶
      // 比这一处更深的分支都收起来：它们的孩子到齐了
      while (!栈.empty() && 处 < 栈.back().处) {
        交出待接();
        待接 = 收起(栈.back());
        栈.pop_back();
      }
      // An equal place means one more child for the open branch: "a", "b", "c" share a single
      // branch with three children. A new branch records the size before 待接 is handed over, so 待接
      // becomes its first child.
      if (栈.empty() || !(栈.back().处 == 处)) 栈.push_back({处, 孩子们.size()});
      交出待接();
      待接 = 叶子树(序);
    }
    while (!栈.empty()) {
      交出待接();
      待接 = 收起(栈.back());
      栈.pop_back();
    }
    结果.根_ = std::exchange(待接.点, 0);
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
    // For a→1, b→2, a→3 the sorted order is a→1, a→3, b→2; the first a is skipped because its
    // successor has the same key, leaving a→3, b→2.
    if (序 + 1 < 条目们.size() && 条目们[序 + 1].first == 条目们[序].first) continue;
    // Until an entry has been dropped both indexes are equal, and an entry must not be moved onto
    // itself.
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
