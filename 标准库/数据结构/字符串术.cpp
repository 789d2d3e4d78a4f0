/*
 * Works on UTF-8 text straight over its bytes while callers see positions and lengths counted in
 * characters. 前进字符 turns a character count into a byte offset and 之前字符数 turns an offset back into
 * a count, so public functions convert at their edges. Searches run through 对齐查找, which yields
 * hits that begin and end on character boundaries; 不重叠出现处 builds on it and feeds both replacing
 * and splitting. Several other operations are handed straight to the runtime.
 */
#include "标准库/数据结构/字符串术.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "标准库/语言核心/异常.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::数据结构::字符串术 {

using 标准库::语言核心::异常::发生事故;

namespace {

// 字符的规矩直接在字节上走：首字节是 0x80–0xBF 之外的字节，位置 0 总是一个字符的开始
// （开头的续字节自成一个字符）。这样既不为每个字符分配，结果又与先拆成字符列再做的完全相同。

constexpr std::size_t 无 = std::string_view::npos;

using 字节文字::下一边界;
using 字节文字::是边界;

inline std::uint64_t 读八字节(const char* 处) {
  std::uint64_t 字;
  std::memcpy(&字, 处, 8);
  return 字;
}

// 八个字节里续字节（10xxxxxx）的个数：最高位为 1 且次高位为 0。
inline int 续字节个数(std::uint64_t 字) {
  // The shift puts bit 6 of each byte onto its bit 7, so the mask keeps bytes with bit 7 set and
  // bit 6 clear; the bit carried in from a neighbour lands in bit 0 and is masked away. Bytes E4
  // B8 AD give 0, 1, 1, so the count is 2.
  return std::popcount(字 & ~(字 << 1) & 0x8080808080808080ull);
}

// 从 处 起 字数 个八字节里续字节的个数。各字节分头累加，字数不超过 255 时不会溢出。
inline std::size_t 续字节个数(const char* 处, std::size_t 字数) {
  std::uint64_t 累 = 0;
  for (std::size_t 第 = 0; 第 < 字数; ++第) {
    const std::uint64_t 字 = 读八字节(处 + 8 * 第);
    // Each byte lane gains 0 or 1 per word, so one lane holds at most the number of words.
    累 += ((字 & ~(字 << 1)) >> 7) & 0x0101010101010101ull;
  }
  // Neighbouring byte lanes are folded into 16-bit lanes first, because a pair can reach 510 and
  // no longer fits a byte.
  累 = (累 & 0x00FF00FF00FF00FFull) + ((累 >> 8) & 0x00FF00FF00FF00FFull);
  // The multiplication adds all four 16-bit lanes into the top one; the largest sum is 8 × 255 =
  // 2040, so it fits.
  return static_cast<std::size_t>((累 * 0x0001000100010001ull) >> 48);
}

// A 256th word could wrap a byte lane and carry into the next, so longer runs are counted block by
// block.
constexpr std::size_t 一块字数 = 255;

// [起, 止) 里首字节的个数。
std::size_t 首字节数(std::string_view 串, std::size_t 起, std::size_t 止) {
  const char* 处 = 串.data();
  std::size_t 数 = 0;
  std::size_t 位 = 起;
  // 起 must not exceed 止: the subtraction is unsigned and would wrap to a huge length.
  while (止 - 位 >= 8) {
    const std::size_t 字数 = std::min((止 - 位) / 8, 一块字数);
    数 += 8 * 字数 - 续字节个数(处 + 位, 字数);
    位 += 8 * 字数;
  }
  for (; 位 < 止; ++位) 数 += !是续字节(处[位]);
  return 数;
}

// 位置（一个边界）之前的字符个数。
std::size_t 之前字符数(std::string_view 串, std::size_t 位置) {
  // Byte 0 counts as a character even when it is a continuation byte, so it is added by hand and
  // counting starts at 1. For "a中", 4 bytes long, that is 1 plus the single lead byte E4, giving
  // 2.
  return 位置 == 0 ? 0 : 1 + 首字节数(串, 1, 位置);
}

std::size_t 字符个数(std::string_view 串) { return 之前字符数(串, 串.size()); }

struct 走到 {
  std::size_t 位置;
  std::uint64_t 步数;
};

// 从边界 位置 起往后走 步数 个字符；不够时停在串尾，并给出实际走的步数。
走到 前进字符(std::string_view 串, std::size_t 位置, std::uint64_t 步数) {
  const std::size_t 长 = 串.size();
  // Callers detect running out by comparing the returned 步数 with what they asked for, so starting
  // at the end reports 0.
  if (步数 == 0 || 位置 >= 长) return {位置, 0};
  // 位置处的字符算第一步；此后每个首字节开始下一个字符，第 步数 个首字节就是终点。
  const char* 处 = 串.data();
  std::uint64_t 已数 = 0;
  std::size_t 位 = 位置 + 1;
  constexpr std::size_t 大步字数 = 32;
  while (位 + 8 * 大步字数 <= 长) {
    const std::uint64_t 本段 = 8 * 大步字数 - 续字节个数(处 + 位, 大步字数);
    // The target lead byte lies inside this block, so the block is left uncounted and the finer
    // loops below locate it.
    if (已数 + 本段 >= 步数) break;
    已数 += 本段;
    位 += 8 * 大步字数;
  }
  while (位 + 8 <= 长) {
    const std::uint64_t 本段 = 8 - 续字节个数(读八字节(处 + 位));
    if (已数 + 本段 >= 步数) break;
    已数 += 本段;
    位 += 8;
  }
  for (; 位 < 长; ++位)
    if (!是续字节(处[位]) && ++已数 == 步数) return {位, 步数};
  // The last character ends at the string end, with no lead byte after it to count, hence the 1.
  // In "a中b", 2 steps from 0 stop at offset 4, while 3 or 4 steps both give {5, 3}.
  return {长, 已数 + 1};
}

// 从边界 位置 起往前走 步数 个字符；不够时给可无。
可选值<std::size_t> 后退字符(std::string_view 串, std::size_t 位置, std::uint64_t 步数) {
  for (; 步数 > 0; --步数) {
    if (位置 == 0) return 可无;
    位置 = 字节文字::前一边界(串, 位置);
  }
  return 可有(位置);
}

// 逐个列出 目标 在 内容 里按字符对齐的出现：起点与终点都落在字符边界上。
// 目标非空。先用 memchr 跳到可能的起点，再按前缀函数推进，最坏也是线性的。
class 对齐查找 {
 public:
  // Builds the prefix table: entry 位 is the length of the longest proper prefix of the target that
  // also ends at 位, so "abab" gives 0, 0, 1, 2. Both views are kept, so their bytes must outlive
  // this object.
  对齐查找(std::string_view 目标, std::string_view 内容) : 目标_(目标), 内容_(内容) {
    const std::size_t 长 = 目标_.size();
    // A one-byte target is handled by its own branch in 下一个 and needs no table.
    if (长 < 2) return;
    if (长 > std::size(小表_)) 大表_.resize(长);
    std::uint32_t* 表 = 长 > std::size(小表_) ? 大表_.data() : 小表_;
    表[0] = 0;
    std::uint32_t 配 = 0;
    for (std::size_t 位 = 1; 位 < 长; ++位) {
      while (配 > 0 && 目标_[位] != 目标_[配]) 配 = 表[配 - 1];
      if (目标_[位] == 目标_[配]) ++配;
      表[位] = 配;
    }
    表_ = 表;
  }
  // 表_ may point into this object's own 小表_, so a memberwise copy would keep pointing at the old
  // object.
  对齐查找(const 对齐查找&) = delete;
  对齐查找& operator=(const 对齐查找&) = delete;

  // 从边界 起 重新开始找。
  void 重置(std::size_t 起) {
    位_ = 起;
    配_ = 0;
  }

  // 下一个对齐的出现的起点（可与上一个重叠）；没有了给 无。
  std::size_t 下一个() {
    const std::size_t 长 = 目标_.size(), 总长 = 内容_.size();
    const char* 处 = 内容_.data();
    // 以续字节打头的目标只能对齐在位置 0：别处的续字节都不是字符的开始。
    if (是续字节(目标_[0])) {
      const bool 配上 = 位_ == 0 && 内容_.starts_with(目标_) && 是边界(内容_, 长);
      // Leaving position 0 makes the next call fail the 位_ == 0 test, so the single possible hit
      // is reported once.
      位_ = 总长 + 1;
      return 配上 ? 0 : 无;
    }
    if (长 == 1) {
      while (位_ < 总长) {
        const void* 中 = std::memchr(处 + 位_, 目标_[0], 总长 - 位_);
        if (!中) break;
        const std::size_t 起 = static_cast<const char*>(中) - 处;
        位_ = 起 + 1;
        // The byte must be a whole character: a lone E4 as target does not match the first byte of
        // "中".
        if (是边界(内容_, 位_)) return 起;
      }
      位_ = 总长;
      return 无;
    }
    while (位_ < 总长) {
      // Jumping ahead is allowed only with no partial match pending, otherwise bytes already
      // matched would be lost.
      if (配_ == 0) {
        const void* 中 = std::memchr(处 + 位_, 目标_[0], 总长 - 位_);
        if (!中) break;
        位_ = static_cast<const char*>(中) - 处;
      }
      if (处[位_] == 目标_[配_]) {
        ++位_;
        if (++配_ == 长) {
          // Falling back to the longest border lets the next hit overlap this one: "aa" in "aaa"
          // gives 0 and then 1. The start needs no check, since the target's first byte is not a
          // continuation byte here.
          配_ = 表_[长 - 1];
          if (是边界(内容_, 位_)) return 位_ - 长;  // 终点落在续字节上的只是半个字符
        }
      } else if (配_ > 0) {
        // 位_ stays put, so the same byte is tried again against a shorter prefix.
        配_ = 表_[配_ - 1];
      } else {
        ++位_;
      }
    }
    位_ = 总长;
    return 无;
  }

 private:
  std::string_view 目标_, 内容_;
  std::size_t 位_ = 0;
  // Length of the target prefix matched by the bytes just before 位_.
  std::uint32_t 配_ = 0;
  std::uint32_t 小表_[64];
  std::vector<std::uint32_t> 大表_;
  const std::uint32_t* 表_ = nullptr;
};

[[noreturn]] void 索引异常() { 发生事故("索引异常"); }


}  // namespace

void 初始化() {}  // 各常量都是编译期常量，无事可做

整数 字节长度(const 字符串& 串) { return Tovra_字符串字节长度(串); }

整数 串长度(const 字符串& 串) { return static_cast<整数>(字符个数(串.视图())); }

// Takes characters [起, 止) and walks on from the start offset for the end instead of from 0. For
// "a中b" with 1 and 2 the offsets are 1 and 4. A 起 equal to the length gives an empty string, a
// larger one fails, and a 止 past the end is cut to the end.
字符串 获取子字符串(整数 起, 整数 止, const 字符串& 串) {
  const std::string_view 字节 = 串.视图();
  if (起 < 0) 索引异常();
  const 走到 开头 = 前进字符(字节, 0, static_cast<std::uint64_t>(起));
  if (开头.步数 < static_cast<std::uint64_t>(起)) 索引异常();
  std::size_t 结尾 = 字节.size();  // 止 在 起 之前时取到串尾
  if (止 == 起)
    结尾 = 开头.位置;
  else if (止 > 起)
    结尾 = 前进字符(字节, 开头.位置, static_cast<std::uint64_t>(止 - 起)).位置;
  return 字符串::复制(字节.substr(开头.位置, 结尾 - 开头.位置));
}

可选值<整数> 搜索单个(爻 方向, const 字符串& 目标, const 字符串& 内容) {
  const std::string_view 找 = 目标.视图(), 里 = 内容.视图();
  // Must come before the empty-target case, where a count of 0 minus 1 would wrap.
  if (里.empty()) return 可无;
  if (找.empty()) return 可有(static_cast<整数>(方向 ? 0 : 字符个数(里) - 1));
  if (找.size() > 里.size()) return 可无;
  对齐查找 查(找, 里);
  std::size_t 起 = 查.下一个();
  if (起 == 无) return 可无;
  // Searching from the right still scans from the left and keeps the last hit, overlapping ones
  // included.
  if (!方向)
    for (std::size_t 又 = 查.下一个(); 又 != 无; 又 = 查.下一个()) 起 = 又;
  return 可有(static_cast<整数>(之前字符数(里, 起)));
}

可选值<整数> 串从左搜索单个(const 字符串& 目标, const 字符串& 内容) {
  return 搜索单个(阳, 目标, 内容);
}

可选值<整数> 串从右搜索单个(const 字符串& 目标, const 字符串& 内容) {
  return 搜索单个(阴, 目标, 内容);
}

爻 是子字符串吗(const 字符串& 部分, const 字符串& 整体) { return Tovra_是子字符串(部分, 整体); }

爻 串开头是它吗(const 字符串& 前缀, const 字符串& 串) {
  return 爻(字节文字::开头是(串.视图(), 前缀.视图()));
}

爻 串结尾是它吗(const 字符串& 后缀, const 字符串& 串) {
  const std::string_view 缀 = 后缀.视图(), 字节 = 串.视图();
  if (缀.empty()) return 阳;
  // Equal tail bytes are not enough: the suffix must start on a boundary, or it would match the
  // inside of a longer character.
  return 爻(字节.ends_with(缀) && 是边界(字节, 字节.size() - 缀.size()));
}

// Removes as many characters as the prefix has without comparing them, so callers test with 串开头是它吗
// first, as 解析明文网址 does. Too short a string fails.
字符串 去除串开头(const 字符串& 前缀, const 字符串& 串) {
  const std::string_view 字节 = 串.视图();
  const std::uint64_t 个数 = 字符个数(前缀.视图());
  const 走到 到 = 前进字符(字节, 0, 个数);
  if (到.步数 < 个数) 索引异常();
  return 字符串::复制(字节.substr(到.位置));
}

// Also goes by the character count of the suffix alone, stepping back from the end.
字符串 去除串结尾(const 字符串& 后缀, const 字符串& 串) {
  const std::string_view 字节 = 串.视图();
  const 可选值<std::size_t> 到 = 后退字符(字节, 字节.size(), 字符个数(后缀.视图()));
  if (!到) 索引异常();
  return 字符串::复制(字节.substr(0, *到));
}

字符串 串查找替换(const 字符串& 串, const 字符串& 查找, const 字符串& 替换) {
  const std::string_view 字节 = 串.视图(), 找 = 查找.视图(), 换 = 替换.视图();
  if (找.empty()) return 串;  // 空的查找处处都配上却不前进，原样交回
  const std::vector<std::uint32_t> 各处 = 不重叠出现处(找, 字节);  // 换进去的不再扫描
  // 128-bit arithmetic keeps the product of hits and replacement length from wrapping before the
  // limit is tested. Replacing "-" by "+++" in "a-b-c" gives 5 − 2 + 6 = 9.
  const unsigned __int128 总长 = static_cast<unsigned __int128>(字节.size()) -
                                 static_cast<unsigned __int128>(各处.size()) * 找.size() +
                                 static_cast<unsigned __int128>(各处.size()) * 换.size();
  if (总长 > 运行时::串全长上限) 报错并中止("通字符拼接结果超过运行时长度上限");
  if (总长 == 运行时::串全长上限) 报错并中止("字节串长度超过运行时上限");
  串缓冲 缓冲(static_cast<std::uint64_t>(总长));
  char* 写 = 缓冲.数据();
  std::size_t 读 = 0;
  for (const std::uint32_t 起 : 各处) {
    写 = 字节文字::写各段(写, {字节.substr(读, 起 - 读), 换});
    // Skips the matched bytes, so the next gap copied begins right after them.
    读 = 起 + 找.size();
  }
  字节文字::写各段(写, {字节.substr(读)});
  return std::move(缓冲).成字符串(static_cast<std::uint64_t>(总长));
}

// Returns ascending byte offsets, not character indexes; "aa" in "aaaa" gives 0 and 2.
std::vector<std::uint32_t> 不重叠出现处(std::string_view 目标, std::string_view 内容) {
  std::vector<std::uint32_t> 各处;
  if (目标.empty() || 目标.size() > 内容.size()) return 各处;
  对齐查找 查(目标, 内容);
  for (std::size_t 起 = 查.下一个(); 起 != 无; 起 = 查.下一个()) {
    各处.push_back(static_cast<std::uint32_t>(起));
    查.重置(起 + 目标.size());  // 配上的部分不与下一处重叠
  }
  return 各处;
}

// n hits give n + 1 pieces, empty ones included: splitting ",a," at "," gives "", "a" and "".
列<字符串> 按分隔符拆分(const 字符串& 分隔符, const 字符串& 串) {
  if (分隔符.为空()) 发生事故("分隔符不可为空");
  // 一遍找出各处再切，不按段递归、不反复复制剩下的部分
  const std::string_view 字节 = 串.视图();
  std::vector<字符串> 各段;
  std::size_t 段起 = 0;
  for (const std::uint32_t 处 : 不重叠出现处(分隔符.视图(), 字节)) {
    各段.push_back(字符串::复制(字节.substr(段起, 处 - 段起)));
    段起 = 处 + 分隔符.大小();
  }
  各段.push_back(串.尾段(段起));  // 最后一段到串尾，与 串 共用一块
  return 列<字符串>::从向量(std::move(各段));
}

namespace {

// 阿斯基的空白字节都是首字节：位 上是空白、其后是字符边界时，它自成一个空白字符。
constexpr bool 是空白(char 字节) {
  return 字节 == ' ' || 字节 == '\t' || 字节 == '\n' || 字节 == '\v' || 字节 == '\f' || 字节 == '\r';
}

std::size_t 开头空白止(std::string_view 字节) {
  std::size_t 起 = 0;
  while (起 < 字节.size() && 是空白(字节[起]) && 是边界(字节, 起 + 1)) ++起;
  return 起;
}

// 从串尾往前：止 总是边界，止 − 1 上的空白字节就是一整个字符。
std::size_t 结尾空白起(std::string_view 字节, std::size_t 下限) {
  std::size_t 止 = 字节.size();
  while (止 > 下限 && 是空白(字节[止 - 1])) --止;
  return 止;
}

字符串 取段(const 字符串& 串, std::size_t 起, std::size_t 止) {
  if (止 == 串.大小()) return 串.尾段(起);  // 到串尾的一段共用那一块
  return 字符串::复制(串.视图().substr(起, 止 - 起));
}

// [从起, 从止] 里的阿斯基字母加上 差，换成另一种大小写；别的字节原样。
字符串 换大小写(const 字符串& 串, char 从起, char 从止, int 差) {
  const std::string_view 字节 = 串.视图();
  const auto 要换 = [&](char 字) { return 字 >= 从起 && 字 <= 从止; };
  const std::size_t 第一个 = static_cast<std::size_t>(std::find_if(字节.begin(), 字节.end(), 要换) - 字节.begin());
  // Nothing to change, so the string itself is handed back without a new buffer.
  if (第一个 == 字节.size()) return 串;
  串缓冲 缓冲(字节.size());
  char* 写 = 缓冲.数据();
  for (std::size_t 位 = 0; 位 < 字节.size(); ++位)
    写[位] = 要换(字节[位]) ? static_cast<char>(字节[位] + 差) : 字节[位];
  return std::move(缓冲).成字符串(字节.size());
}

}  // namespace

字符串 去除串开头空白(const 字符串& 串) { return 取段(串, 开头空白止(串.视图()), 串.大小()); }
字符串 去除串结尾空白(const 字符串& 串) { return 取段(串, 0, 结尾空白起(串.视图(), 0)); }
字符串 去除串两端空白(const 字符串& 串) {
  const std::size_t 起 = 开头空白止(串.视图());
  // 起 is the lower bound for the backward scan, so an all-blank string ends with both at its
  // length and gives an empty piece.
  return 取段(串, 起, 结尾空白起(串.视图(), 起));
}
字符串 串转小写(const 字符串& 串) { return 换大小写(串, 'A', 'Z', 'a' - 'A'); }
字符串 串转大写(const 字符串& 串) { return 换大小写(串, 'a', 'z', 'A' - 'a'); }

爻 字符串相等吗(const 字符串& 甲, const 字符串& 乙) { return Tovra_字符串相等(甲, 乙); }

爻 串组相等(const 列<字符串>& 甲列, const 列<字符串>& 乙列) {
  auto 甲 = 甲列.begin(), 乙 = 乙列.begin();
  for (; 甲 != 甲列.end() && 乙 != 乙列.end(); ++甲, ++乙)
    if (!字符串相等吗(*甲, *乙)) return 阴;
  // Both must run out together, otherwise a list would equal its own longer extension.
  return 爻(甲 == 甲列.end() && 乙 == 乙列.end());
}

整数 字符转整数(const 字符串& 串, 整数 序数) {
  if (序数 > 字节长度(串)) 发生事故("序数超出范围");
  return Tovra_字符转整数(串, 序数);
}

字符串 字节转字符串(整数 数) { return Tovra_字节转字符串(数); }

列<字符串> 串转通字符(const 字符串& 串) {
  auto [各字符, 个数] = Tovra_获取通字符(串);
  return 列<字符串>::从向量(std::move(各字符));
}

字符串 通字符转串(const 列<字符串>& 各串) {
  return Tovra_通字符拼接(各串.转向量());
}

字符串 字符串拼接(const 字符串& 甲, const 字符串& 乙) { return Tovra_字符串拼接(甲, 乙); }

字符串 间合(const 字符串& 分隔符, const 列<字符串>& 各串) {
  std::vector<字符串> 数组;
  for (const 字符串& 元素 : 各串) {
    // Tests the array, not the text so far, so an empty first element still gets its separator: ""
    // and "a" join to ",a".
    if (!数组.empty()) 数组.push_back(分隔符);
    数组.push_back(元素);
  }
  return Tovra_通字符拼接(数组);
}

// Greedy match by whole characters: 里位 moves only forward, so "ac" is found in "abc" but "ca" is
// not. An empty query matches anything.
爻 串是模糊子序列吗(const 字符串& 查询, const 字符串& 目标) {
  const std::string_view 问 = 查询.视图(), 里 = 目标.视图();
  std::size_t 里位 = 0;
  for (std::size_t 问位 = 0; 问位 < 问.size();) {
    const std::size_t 问下 = 下一边界(问, 问位);
    const std::string_view 要 = 问.substr(问位, 问下 - 问位);
    for (;;) {
      if (里位 >= 里.size()) return 阴;
      const std::size_t 里下 = 下一边界(里, 里位);
      const bool 相同 = 里.substr(里位, 里下 - 里位) == 要;
      // Advances even on a match, so one target character cannot serve two query characters.
      里位 = 里下;
      if (相同) break;
    }
    问位 = 问下;
  }
  return 阳;
}

爻 串含非阿斯基字符吗(const 字符串& 串) {
  // 字符的首字节：位置 0 的字节与每个首字节；大于 127 的首字节只能是 0xC0 以上。
  const std::string_view 字节 = 串.视图();
  if (!字节.empty() && static_cast<unsigned char>(字节[0]) > 127) return 阳;
  for (const char 字 : 字节)
    if (static_cast<unsigned char>(字) >= 0xC0) return 阳;
  return 阴;
}

字符串 表示串(const 字符串& 串) {
  const std::string_view 字节 = 串.视图();
  std::string 文字 = "『";
  文字.reserve(字节.size() + 16);
  for (std::size_t 位 = 0; 位 < 字节.size();) {
    const std::size_t 下 = 下一边界(字节, 位);
    const std::string_view 字 = 字节.substr(位, 下 - 位);
    if (字 == "\n") {
      文字 += "「：换行：」";
    } else if (字 == "\t") {
      文字 += "「：制表：」";
    } else if (字 == "』") {
      文字 += "「：』：」";
    } else if (字 == "「" && 下 < 字节.size() &&
               字节.substr(下, 下一边界(字节, 下) - 下) == "：") {
      文字 += "「：「：：」";
      位 = 下一边界(字节, 下);
      continue;
    } else {
      文字 += 字;
    }
    位 = 下;
  }
  文字 += "』";
  return 字符串::复制(文字);
}

字符串 串列表示(const 列<字符串>& 各串) {
  // Elements are passed through unchanged, so the quoting of 表示串 is not applied by this function.
  return 多态列表示([](const 字符串& 元素) { return 元素; }, 各串);
}

}  // namespace 标准库::数据结构::字符串术
