// 按字符的字符串操作对按字节写的参照：字节文字 的边界、合规序列、码位与连成，串转通字符/通字符转串、串长度、获取子字符串、两个方向的搜索、
// 开头结尾的测试与去除、查找替换、模糊子序列、含非阿斯基字符、按空格的元素分隔。参照先把串切成
// 字符（首字节加紧随的续字节；开头的续字节自成一个），再照定义逐个字符地做。
// 输入：第 0、1 字节是 起、止（有符号），第 2、3 字节定 乙、丙 的长度，其余依次是 乙、丙、甲。
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/公用.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "标准库/数据结构/多态列工具.hpp"
#include "标准库/数据结构/字符串术.hpp"
#include "标准库/语言核心/异常.hpp"

using namespace 模糊测试;
namespace 术 = 标准库::数据结构::字符串术;
namespace 异常 = 标准库::语言核心::异常;

namespace {

using 字符们 = std::vector<std::string>;

// The range is half-open and is cut at the end of 字, so an 起 past the end gives an empty string
// and the default 止 means everything that remains. With five characters, 连起(字, 2, 4) joins
// characters 2 and 3.
std::string 连起(const 字符们& 字, std::size_t 起 = 0, std::size_t 止 = SIZE_MAX) {
  std::string 出;
  for (std::size_t 序 = 起; 序 < 字.size() && 序 < 止; ++序) 出 += 字[序];
  return 出;
}

// 甲 从第 位 个字符起是否以 乙 的各字符开头。
bool 此处开头是(const 字符们& 甲, std::size_t 位, const 字符们& 乙) {
  // This length test comes before any indexing, so 位 + 序 stays inside 甲. An empty 乙 matches at
  // each 位 up to and including 甲.size(); the right-hand search and the prefix tests rely on that.
  if (位 + 乙.size() > 甲.size()) return false;
  for (std::size_t 序 = 0; 序 < 乙.size(); ++序)
    if (甲[位 + 序] != 乙[序]) return false;
  return true;
}

// 体 发生事故时给 std::nullopt，并要求消息是 索引异常；不发生时给体的结果。
template <class 体类>
std::optional<std::string> 尝试(体类 体) {
  // The result is copied into a std::string inside the body, so it outlives the temporary 字符串
  // whose view it came from. Both handlers must return the same optional type.
  return 异常::尝试运行(
      [&]() -> std::optional<std::string> { return std::string(体().视图()); },
      [](const 字符串& 消息) -> std::optional<std::string> {
        必须(消息.视图() == "索引异常", "发生的事故不是索引异常", 消息.视图());
        return std::nullopt;
      });
}

std::optional<整数> 参照搜索(const 字符们& 内容, const 字符们& 目标, bool 从左) {
  const std::size_t 个数 = 内容.size();
  // 位 stays between 0 and 个数 - 1, so an empty 目标 is found at 0 from the left and at 个数 - 1 from
  // the right, while empty 内容 finds nothing at all. With five characters the right-hand search
  // visits 4, 3, 2, 1, 0.
  for (std::size_t 步 = 0; 步 < 个数; ++步) {
    const std::size_t 位 = 从左 ? 步 : 个数 - 1 - 步;
    if (此处开头是(内容, 位, 目标)) return static_cast<整数>(位);
  }
  return std::nullopt;
}

bool 同(const 可选值<整数>& 甲, const std::optional<整数>& 乙) {
  // Two absent results count as equal, and a result on one side only counts as different. The
  // values are read only after both are known to be present.
  return 甲 ? (乙 && *甲 == *乙) : !乙;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  初始化库();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  // The four control bytes below are read unconditionally, so shorter input has to leave here.
  // Returning -1 tells libFuzzer to keep the input out of its corpus.
  if (大小 < 4) return -1;
  // Going through int8_t gives both indexes the range -128 to 127, so byte 0xFF becomes -1 and the
  // negative cases are reached.
  const 整数 起 = static_cast<std::int8_t>(数据[0]), 止 = static_cast<std::int8_t>(数据[1]);
  std::string_view 剩 = 视图(数据 + 4, 大小 - 4);
  // The length is 0 to 16, and substr shortens it when fewer bytes remain. A control byte of 20
  // asks for 20 % 17 = 3 bytes.
  const std::string_view 乙视 = 剩.substr(0, 数据[2] % 17);
  剩.remove_prefix(乙视.size());
  const std::string_view 丙视 = 剩.substr(0, 数据[3] % 9);
  剩.remove_prefix(丙视.size());
  const std::string_view 甲视 = 剩;
  const 字符串 甲 = 字符串::复制(甲视), 乙 = 字符串::复制(乙视), 丙 = 字符串::复制(丙视);
  const 字符们 甲字 = 参照切字符(甲视), 乙字 = 参照切字符(乙视);
  const std::size_t 个数 = 甲字.size();

  // 字节文字：每个参照字符的起点都是边界，其余不是；往后往前都走到参照字符的两头；
  // 每个位置上的合规序列与码位同按码点解的参照一致；连成 即依次接上
  std::size_t 字起 = 0;
  // 字起 is the byte offset of the current character. For "a" followed by a three-byte character it
  // takes the values 0 and 1, and ends at 4.
  for (const std::string& 字 : 甲字) {
    必须(字节文字::下一边界(甲视, 字起) == 字起 + 字.size(), "下一边界不在参照字符的末尾", 甲视);
    必须(字节文字::前一边界(甲视, 字起 + 字.size()) == 字起, "前一边界不在参照字符的起点", 甲视);
    for (std::size_t 位 = 字起; 位 < 字起 + 字.size(); ++位)
      必须(字节文字::是边界(甲视, 位) == (位 == 字起), "是边界与参照的切分不同", 甲视);
    字起 += 字.size();
  }
  // The loop includes the position one past the last byte, where the expected length is 0. At an
  // undecodable byte inside the string the expected length is 1, so a reader can still move
  // forward.
  for (std::size_t 位 = 0; 位 <= 甲视.size(); ++位) {
    const auto 参照 = 参照读码位(甲视, 位);
    const auto [码, 长] = 字节文字::读码位(甲视, 位);
    必须(字节文字::合法序列长度(甲视, 位) == (参照 ? 参照->second : 0), "合法序列长度与参照不同", 甲视);
    必须(参照 ? 码 == 参照->first && 长 == 参照->second
              : 码 == 字节文字::不是字符 && 长 == (位 < 甲视.size() ? 1u : 0u),
         "读码位与参照不同", 甲视);
  }
  必须(字节文字::连成({乙视, 丙视, 甲视}).视图() == std::string(乙视) + std::string(丙视) + std::string(甲视),
       "连成不是依次接上", 甲视);

  // 串转通字符 与 通字符转串
  const 列<字符串> 通 = 术::串转通字符(甲);
  std::size_t 序 = 0;
  for (const 字符串& 字 : 通) {
    必须(序 < 个数 && 字.视图() == 甲字[序], "串转通字符与参照的切分不同", 甲视);
    ++序;
  }
  必须(序 == 个数, "串转通字符的个数与参照不同", 甲视);
  必须(术::通字符转串(通).视图() == 甲视, "通字符转串没有还原原串", 甲视);
  必须(术::串长度(甲) == static_cast<整数>(个数), "串长度与参照不同", 甲视);

  // 获取子字符串：起 为负或超过字符数时索引异常；止 在 起 之前或超出时取到尾
  const auto 子 = 尝试([&] { return 术::获取子字符串(起, 止, 甲); });
  if (起 < 0 || 起 > static_cast<整数>(个数)) {
    必须(!子, "起 越界却没有索引异常", 甲视);
  } else {
    // The cast is sound because the branch above has ruled out a negative 起. An 起 equal to 个数 is
    // allowed and gives an empty string.
    const auto 首 = static_cast<std::size_t>(起);
    // The signed comparison comes before the cast: since 起 is not negative here, a negative 止 is
    // below it and is never converted. With five characters, 起 2 and 止 1 take 2 to 5, while 起 2
    // and 止 2 take nothing.
    const std::size_t 尾 = 止 < 起 ? 个数 : std::min(个数, static_cast<std::size_t>(止));
    必须(子 && *子 == 连起(甲字, 首, 尾), "获取子字符串与参照不同", 甲视);
  }

  // 搜索、开头结尾
  必须(同(术::串从左搜索单个(乙, 甲), 参照搜索(甲字, 乙字, true)), "串从左搜索单个与参照不同", 甲视);
  必须(同(术::串从右搜索单个(乙, 甲), 参照搜索(甲字, 乙字, false)), "串从右搜索单个与参照不同", 甲视);
  const bool 开头是 = 此处开头是(甲字, 0, 乙字);
  // The size test must come first, because the unsigned subtraction would wrap around when 乙 has
  // more characters than 甲.
  const bool 结尾是 = 乙字.size() <= 个数 && 此处开头是(甲字, 个数 - 乙字.size(), 乙字);
  必须(static_cast<bool>(术::串开头是它吗(乙, 甲)) == 开头是, "串开头是它吗与参照不同", 甲视);
  必须(static_cast<bool>(术::串结尾是它吗(乙, 甲)) == 结尾是, "串结尾是它吗与参照不同", 甲视);
  const auto 去头 = 尝试([&] { return 术::去除串开头(乙, 甲); });
  const auto 去尾 = 尝试([&] { return 术::去除串结尾(乙, 甲); });
  if (乙字.size() > 个数) {
    必须(!去头 && !去尾, "比串长的前缀、后缀去除时没有索引异常", 甲视);
  } else {
    // Only the character count of 乙 matters here, not whether it matches: removing "ab" from the
    // front of "xyz" gives "z".
    必须(去头 && *去头 == 连起(甲字, 乙字.size()), "去除串开头与参照不同", 甲视);
    必须(去尾 && *去尾 == 连起(甲字, 0, 个数 - 乙字.size()), "去除串结尾与参照不同", 甲视);
  }

  // 查找替换：最左的先配，不重叠，换进去的不再扫
  if (!乙字.empty()) {
    std::string 换后;
    // The caller's test for an empty 乙 keeps this loop finite, since an empty match would advance
    // 位 by zero. Replacing "aa" in "aaa" consumes the first two characters and copies the third.
    for (std::size_t 位 = 0; 位 < 个数;) {
      if (此处开头是(甲字, 位, 乙字)) {
        换后 += 丙视;
        位 += 乙字.size();
      } else {
        换后 += 甲字[位++];
      }
    }
    必须(术::串查找替换(甲, 乙, 丙).视图() == 换后, "串查找替换与参照不同", 甲视);
  }

  // 字节上的部分、按字符的模糊子序列、含非阿斯基字符
  必须(static_cast<bool>(术::是子字符串吗(乙, 甲)) == (甲视.find(乙视) != std::string_view::npos),
       "是子字符串吗与按字节的查找不同", 甲视);
  // Greedy matching is enough for a subsequence: 配到 is the number of characters of 乙 found so far,
  // in order. For "ac" in "abc" it becomes 1 at "a" and 2 at "c"; an empty 乙 matches at once.
  std::size_t 配到 = 0;
  for (std::size_t 位 = 0; 位 < 个数 && 配到 < 乙字.size(); ++位)
    if (甲字[位] == 乙字[配到]) ++配到;
  必须(static_cast<bool>(术::串是模糊子序列吗(乙, 甲)) == (配到 == 乙字.size()), "串是模糊子序列吗与参照不同",
       甲视);
  bool 非阿斯基 = false;
  // The first byte of each character decides. It is compared as unsigned because a signed char can
  // never exceed 127.
  for (const std::string& 字 : 甲字) 非阿斯基 = 非阿斯基 || static_cast<unsigned char>(字[0]) > 127;
  必须(static_cast<bool>(术::串含非阿斯基字符吗(甲)) == 非阿斯基, "串含非阿斯基字符吗与参照不同", 甲视);

  // 按单个空格字符分段：请求行就是这样切的
  const auto 各段 = 标准库::数据结构::多态列工具::元素分隔(
      [](const 字符串& 字) { return 爻(字.视图() == " "); }, 通);
  std::vector<std::string> 参照段;
  // An empty string has no segments, whereas any other string has one more segment than it has
  // spaces. So " a  b" gives "", "a", "", "b", and a lone space gives two empty segments.
  if (个数 > 0) {
    参照段.emplace_back();
    for (const std::string& 字 : 甲字) {
      if (字 == " ") 参照段.emplace_back();
      else 参照段.back() += 字;
    }
  }
  序 = 0;
  for (const 列<字符串>& 段 : 各段) {
    必须(序 < 参照段.size() && 术::通字符转串(段).视图() == 参照段[序], "元素分隔与参照不同", 甲视);
    ++序;
  }
  必须(序 == 参照段.size(), "元素分隔的段数与参照不同", 甲视);
  return 0;
}
