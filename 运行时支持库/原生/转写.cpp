/*
 * Turns UTF-8 text into lower-case ASCII letters and digits, either in full or as the first
 * character of each run. The text is cut at its first NUL, then split into stretches written from
 * a cached table of Han spellings and stretches sent to ICU chunk by chunk. Both routes append to
 * one 拉丁结果 in text order, so its run state carries across every seam. The ICU handle and the table
 * are filled on demand and shared by later calls. Without a usable ICU, or when a step fails, the
 * whole text goes through an ASCII-only fallback instead.
 */
#include "运行时支持库/原生/转写.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "运行时支持库/原生/内存.hpp"
#include "运行时支持库/原生/字节文字.hpp"

#ifdef TOVRA_HAVE_ICU
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#endif

namespace {

// 每次交给服务的至多这么多字节。服务在段中替换时要挪动其后的文字，段长了这笔开销就大；
// 几十到几千字节之间速度差不多，都花在服务的规则匹配上。
constexpr std::size_t 默认块长 = 4096;

[[noreturn]] void 没有内存() { 报错并中止("无法为拉丁拼写分配内存"); }

bool 是字母或数字(unsigned 码) {
  return (码 >= '0' && 码 <= '9') || (码 >= 'a' && 码 <= 'z') || (码 >= 'A' && 码 <= 'Z');
}

char 小写(unsigned 码) { return static_cast<char>(码 >= 'A' && 码 <= 'Z' ? 码 + ('a' - 'A') : 码); }

// 没有服务时：原文里的阿斯基字母与数字，小写；别的阿斯基字节跳过一个，非阿斯基字符按首字节跳过
// 2、3 或 4 个字节。串尾截断的字符也整个跳过，不越过串尾。
字符串 后备转写(std::string_view 文字) {
  // Each byte written uses up at least one input byte, so a buffer of the input's size cannot
  // overflow.
  串缓冲 缓冲(文字.size(), std::nothrow);
  if (!缓冲.有效()) 没有内存();
  char* 写处 = 缓冲.数据();
  for (std::size_t 位 = 0; 位 < 文字.size();) {
    const auto 字节 = static_cast<unsigned char>(文字[位]);
    if (字节 < 0x80 && 是字母或数字(字节)) *写处++ = 小写(字节);
    位 += std::min(1 + 宣告的续字节数(文字[位]), 文字.size() - 位);
  }
  return std::move(缓冲).成字符串(static_cast<std::uint64_t>(写处 - 缓冲.数据()));
}

#ifdef TOVRA_HAVE_ICU

// 转写结果的筛选：只收阿斯基字母与数字，小写；要首字母时每段连续的字母数字只收第一个。
// 直接写进要交回的值里。结果长度事先不知道：满了就把容量翻倍（串缓冲::试扩大），
// 初始的容量按中文估得宽一些，用不到的部分不占内存页。
class 拉丁结果 {
 public:
  // The floor of 64 matters to 扩大, which doubles the length: from a capacity of zero it would
  // never grow.
  拉丁结果(std::size_t 初容量, bool 首字母)
      : 首字母_(首字母),
        块_(std::min<std::uint64_t>(std::max<std::size_t>(初容量, 64), 运行时::串长度上限), std::nothrow) {
    if (!块_.有效()) 没有内存();
  }

  // Works on single UTF-16 units: both halves of a surrogate pair lie far above ASCII, so they
  // simply end a run. A run left open at the end of one call goes on in the next.
  void 收(const char16_t* 单元, std::size_t 个数) {
    for (std::size_t 第 = 0; 第 < 个数; ++第) {
      const unsigned 码 = 单元[第];
      if (是字母或数字(码)) {
        加(小写(码));
      } else {
        断();
      }
    }
  }
  // 一个已是小写的字母或数字。
  void 加(char 字) {
    // In initials mode "bei jing" keeps b, drops e and i, and after the space keeps j; in full
    // mode every character passes.
    if (!首字母_ || !在段中_) {
      if (长_ == 块_.容量()) 扩大();
      块_.数据()[长_++] = 字;
    }
    在段中_ = true;
  }
  // 一个不是字母数字的字符：一段字母数字到此为止。
  void 断() { 在段中_ = false; }
  字符串 成字符串() && { return std::move(块_).成字符串(长_); }

 private:
  void 扩大() {
    // Checked before doubling, because at the limit the min below would return the present size
    // and the next write would go past the end.
    if (长_ >= 运行时::串长度上限) 报错并中止("字节串长度超过运行时上限");
    if (!块_.试扩大(std::min<std::uint64_t>(2 * 长_, 运行时::串长度上限))) 没有内存();
  }

  bool 首字母_;
  bool 在段中_ = false;
  串缓冲 块_;
  std::size_t 长_ = 0;
};

// 只试一次；打不开时为空，此后一直用后备。进程结束前不关。
const icu::Transliterator* 转写器 = nullptr;
// Tells a null 转写器 that was never tried from one that failed to open, so a failure is not retried.
bool 已试 = false;

void 试开服务() {
  已试 = true;
  const char* 只用后备 = std::getenv("TOVRA_TRANSLIT_FALLBACK");
  if (只用后备 && std::strcmp(只用后备, "1") == 0) return;
  UErrorCode 状态 = U_ZERO_ERROR;
  icu::Transliterator* 开 = icu::Transliterator::createInstance(
      icu::UnicodeString(u"Any-Latin; Latin-ASCII"), UTRANS_FORWARD, 状态);
  if (U_FAILURE(状态)) {
    delete 开;
    return;
  }
  转写器 = 开;
}

// 位 处（不过串尾）是不是续字节。
bool 是续字节(std::string_view 文字, std::size_t 位) { return 位 < 文字.size() && ::是续字节(文字[位]); }

// 一个字符之后可以断开：阿斯基的空白与标点，或中文标点（U+3000–U+303F，以及 U+FF01–U+FF65 里
// 不是全角字母数字的）。
bool 可断于其后(std::string_view 文字, std::size_t 首) {
  const char32_t 码 = 字节文字::读码位(文字, 首).码;  // 不成字符的（不是字符）哪一类都不是
  if (码 < 0x80) return !是字母或数字(码);
  if (码 >= 0x3000 && 码 <= 0x303F) return true;
  // U+FF21 maps to 0x41, a letter, so no cut is made after it; U+FF0C maps to 0x2C, a comma, so
  // one is.
  return 码 >= 0xFF01 && 码 <= 0xFF65 && !是字母或数字(码 - 0xFEE0);  // 全角字母数字减去 0xFEE0 即阿斯基
}

// 从 起 取一段交给服务，到 止 为止，至多 块长 个字节（一个字符也放不下时取一整个字符）。
// 整段转写时服务看得到上下文；分段时尽量断在最后一个换行之后，其次在空白或标点之后，
// 不把一个词拆到两段里；都没有时断在字符的首字节前。
std::size_t 段尾(std::string_view 文字, std::size_t 起, std::size_t 止, std::size_t 块长) {
  if (止 - 起 <= 块长) return 止;
  文字 = 文字.substr(0, 止);
  std::size_t 界 = 起 + 块长;
  const std::string_view 窗 = 文字.substr(起, 块长);
  if (const std::size_t 换行 = 窗.rfind('\n'); 换行 != std::string_view::npos) return 起 + 换行 + 1;
  for (std::size_t 首 = 界; 首-- > 起;) {
    if (是续字节(文字, 首)) continue;
    const std::size_t 尾 = 字节文字::下一边界(文字, 首);
    // A character that straddles 界 is passed over, since cutting after it would exceed 块长.
    if (尾 <= 界 && 可断于其后(文字, 首)) return 尾;
  }
  while (界 > 起 + 1 && 是续字节(文字, 界)) --界;
  while (是续字节(文字, 界)) ++界;  // 块长不到一个字符
  // With two three-byte characters, no break point and 起 at 0, a 块长 of 4 steps back to 3, while a
  // 块长 of 1 moves forward to 3. The result lies beyond 起, which the loop in 用服务转写 needs to
  // advance; 转写成拉丁字母 raises 块长 to at least 1 for this.
  return 界;
}

// 从 起 往前数 个数 个字符，给出最前一个的首字节处（不到串头）。
std::size_t 前几个字符处(std::string_view 文字, std::size_t 起, int32_t 个数) {
  for (; 个数 > 0 && 起 > 0; --个数) 起 = 字节文字::前一边界(文字, 起);
  return 起;
}

// 从 止 往后数 个数 个字符，给出其后一个字节处（不过串尾）。
std::size_t 后几个字符处(std::string_view 文字, std::size_t 止, int32_t 个数) {
  for (; 个数 > 0 && 止 < 文字.size(); --个数) 止 = 字节文字::下一边界(文字, 止);
  return 止;
}

// 把 文字 的 [起, 止) 转成 UTF-16 接在 文 后面。不是合法的 UTF-8 时给 false。
bool 接上UTF16(icu::UnicodeString& 文, std::string_view 文字, std::size_t 起, std::size_t 止) {
  const int32_t 原长 = 文.length();
  const auto 字节数 = static_cast<int32_t>(止 - 起);
  char16_t* 写处 = 文.getBuffer(原长 + 字节数);  // UTF-16 单元不会多于 UTF-8 字节
  if (!写处) return false;
  int32_t 单元数 = 0;
  UErrorCode 状态 = U_ZERO_ERROR;
  u_strFromUTF8(写处 + 原长, 字节数, &单元数, 文字.data() + 起, 字节数, &状态);
  // releaseBuffer has to follow getBuffer on failure as well, or 文 stays locked for writing;
  // passing the old length then drops the partial conversion.
  文.releaseBuffer(U_SUCCESS(状态) ? 原长 + 单元数 : 原长);
  return U_SUCCESS(状态);
}

// 文 里是上文（转写过的文字）：接上原文 [起, 尾) 交给服务转写，尾 之后的 上下文字符数 个原文字符
// 作下文，服务只看不改（有的字的读音要看后一两个字符）。之后 文 是上文加这一段的转写结果；
// 给出结果在 文 里的起处，失败（不是合法的 UTF-8、服务没要到内存）给 −1。
int32_t 转写一段(const icu::Transliterator& 服务, icu::UnicodeString& 文, std::string_view 文字, std::size_t 起,
             std::size_t 尾, int32_t 上下文字符数) {
  const int32_t 上文长 = 文.length();
  if (!接上UTF16(文, 文字, 起, 尾)) return -1;
  const int32_t 段长 = 文.length();
  if (!接上UTF16(文, 文字, 尾, 后几个字符处(文字, 尾, 上下文字符数))) return -1;
  // The fields are context start, context limit, start and limit: with 2 units of earlier context,
  // 5 of text and 2 of later context this is {0, 9, 2, 7}.
  UTransPosition 位{0, 文.length(), 上文长, 段长};
  服务.filteredTransliterate(文, 位, false);
  if (文.isBogus()) return -1;
  // ICU moves 位.limit as replacements change the length, so it now marks the end of the converted
  // text and the cut removes exactly the later context.
  文.truncate(位.limit);
  return 上文长;
}

// 在 切 处分段是否与不分一样：切口前后各取几个字符，整个转写一次，与在 切 处分成两段转写的比。
// 多级的服务里，后一级看到的下文还是原文，不是前一级转写过的（假名的 n 要看下一个音，泰文要按词
// 断开，天城文的元音符号属于前一个辅音），这样的切口两边给的就不一样。
bool 切口可靠(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 切, int32_t 上下文字符数) {
  constexpr int32_t 窗 = 12;
  const std::size_t 左 = 前几个字符处(文字, 切, 窗), 右 = 后几个字符处(文字, 切, 窗);
  icu::UnicodeString 整, 分;
  // 整 and 分 start empty, so their first calls must report start 0. The last call appends to 分,
  // giving the right half the already converted left half as context, just as 用服务转写 does between
  // chunks.
  return 转写一段(服务, 整, 文字, 左, 右, 上下文字符数) == 0 && 转写一段(服务, 分, 文字, 左, 切, 上下文字符数) == 0 &&
         转写一段(服务, 分, 文字, 切, 右, 上下文字符数) >= 0 && 整 == 分;
}

// 段尾 给的切口不在空白、标点之后又不可靠时往前一个字符一个字符地找可靠的（至多 64 个），都不可靠就用原来的。
std::size_t 可靠段尾(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 起, std::size_t 止,
                 std::size_t 块长, int32_t 上下文字符数) {
  const std::size_t 尾 = 段尾(文字, 起, 止, 块长);
  if (尾 >= 止 || 可断于其后(文字, 前几个字符处(文字, 尾, 1))) return 尾;  // 断在空白、标点之后
  std::size_t 切 = 尾;
  // Stopping at 起 means an empty segment is never returned.
  for (int 试 = 0; 试 < 64 && 切 > 起; ++试) {
    if (切口可靠(服务, 文字, 切, 上下文字符数)) return 切;
    切 = 前几个字符处(文字, 切, 1);
  }
  return 尾;
}

// 把 [起, 止) 一段一段地转成 UTF-16、交给服务转写、筛出字母数字。第一段的上文是原文里紧挨着的
// 几个字符；此后每段的上文是上一段转写出来的末尾，正如整段一次转写时服务在这里看到的（它从前往后
// 转，走到这里时前面已是转写过的文字）：音节之间要不要分隔（韩文的 ag-ag）由它照样定下。切口选在
// 两边转写得与不分一样的地方。所以不论从哪里开始分段，结果都与整段一次转写的相同。
// 任何一步失败给 false，由调用方改用后备。
bool 用服务转写(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 起, std::size_t 止,
           std::size_t 块长, 拉丁结果& 结果) {
  const int32_t 上下文字符数 = std::max(2, 服务.getMaximumContextLength());
  icu::UnicodeString 文;
  if (!接上UTF16(文, 文字, 前几个字符处(文字, 起, 上下文字符数), 起)) return false;
  while (起 < 止) {
    const std::size_t 尾 = 可靠段尾(服务, 文字, 起, 止, 块长, 上下文字符数);
    // 上文只留最后 上下文字符数 个字符（按单元数留宽一倍，代理对也够）。
    if (int32_t 去掉 = 文.length() - 2 * 上下文字符数; 去掉 > 0) {
      // With a context of 2 and 10 units held, 6 would be dropped; if unit 6 is the second half of
      // a surrogate pair, dropping 5 keeps the pair whole.
      if (U16_IS_TRAIL(文[去掉]) && U16_IS_LEAD(文[去掉 - 1])) --去掉;
      文.remove(0, 去掉);
    }
    const int32_t 出处 = 转写一段(服务, 文, 文字, 起, 尾, 上下文字符数);
    if (出处 < 0) return false;
    // Units before 出处 were collected in an earlier round, or are original context before the first
    // segment, so taking them would repeat output.
    结果.收(文.getBuffer() + 出处, static_cast<std::size_t>(文.length() - 出处));
    起 = 尾;
  }
  return true;
}

// 汉字表：见过的每个汉字由服务单独转写一次，记下它的拼写（小写的字母数字，其间不是字母数字的
// 连成一个空格），到进程结束。服务的汉字规则是逐字的：一个字的读音不看邻字（只有 看后字的字
// 里的四个字要看后一个字），音节之间的分隔也由前后是哪类字符定下来（见 查表转写），所以成段的
// 汉字可以逐字查表而不必交给服务；服务每个汉字要十几微秒的规则匹配，查表只要几纳秒。
// 只收 U+3400–U+9FFF、U+F900–U+FAFF、U+20000–U+3FFFF 里的汉字，兼容区里规范化后会变成别的字的
// 不收（服务先把它换成那个字，按码位认的 看后字的字 就认不出了）。表按 256 个码位分页，页在第一次
// 用到时分配，整张表至多一两兆字节。
class 汉字表 {
 public:
  struct 条 {
    std::uint32_t 起 = 0;  // 拼写在 池_ 里的位置
    std::uint8_t 长 = 0;
    std::uint8_t 状态 = 未查;
    std::uint8_t 看后字 = 0;  // 读音要看后一个字的：它在 看后字的字 里的序号加一，否则 0
    std::uint8_t 被看 = 0;    // 是这样的“后一个字”的：同上
  };
  static constexpr std::uint8_t 未查 = 0, 可查表 = 1, 不入表 = 2;

  // 码 的条；不入表时给空。第一次遇到时问服务；内存不够时也给空（那时这个字交给服务）。
  const 条* 查(const icu::Transliterator& 服务, char32_t 码) {
    if (!(码 >= 0x3400 && 码 < 0xA000) && !(码 >= 0xF900 && 码 < 0xFB00) && !(码 >= 0x20000 && 码 < 0x40000))
      return nullptr;
    条*& 页 = 页_[码 >> 8];
    if (!页 && !(页 = 运行时::试新建数组<条>(256))) return nullptr;
    条& 此 = 页[码 & 0xFF];
    // A failed fill is remembered as 不入表, even when memory ran out, and is not tried again; a page
    // that could not be allocated is.
    if (此.状态 == 未查) 此.状态 = 填(服务, 码, 此) ? 可查表 : 不入表;
    return 此.状态 == 可查表 ? &此 : nullptr;
  }
  // The view points into 池_, which a later 填 may move, so finish with it before looking up another
  // character.
  std::string_view 拼写(const 条& 此) const { return {池_ + 此.起, 此.长}; }

 private:
  // 服务的汉字规则里只有这几条看上下文：前一个字后面（隔一个空格或紧挨着）是后一个字时，
  // 前一个字换一个读音（藏文、重庆、沈阳、秘鲁）。
  struct 配对 {
    char32_t 字, 后字;
  };
  static constexpr 配对 看后字的字[] = {{U'藏', U'文'}, {U'重', U'庆'}, {U'沈', U'阳'}, {U'秘', U'鲁'}};

  bool 填(const icu::Transliterator& 服务, char32_t 码, 条& 此) {
    const auto 字 = static_cast<UChar32>(码);
    UErrorCode 状态 = U_ZERO_ERROR;
    if (uscript_getScript(字, &状态) != USCRIPT_HAN || U_FAILURE(状态) ||
        !u_hasBinaryProperty(字, UCHAR_IDEOGRAPHIC) || u_charType(字) != U_OTHER_LETTER ||
        u_getIntPropertyValue(字, UCHAR_NFKC_QUICK_CHECK) != UNORM_YES)
      return false;
    icu::UnicodeString 文(字);
    UTransPosition 位{0, 文.length(), 0, 文.length()};
    服务.filteredTransliterate(文, 位, false);
    if (文.isBogus()) return false;
    char 拼写[255];
    std::size_t 长 = 0;
    for (int32_t 第 = 0; 第 < 文.length(); ++第) {
      const unsigned 单元 = 文[第];
      const char 记 = 是字母或数字(单元) ? 小写(单元) : ' ';
      if (记 == ' ' && 长 > 0 && 拼写[长 - 1] == ' ') continue;
      // 255 is the largest length 此.长 can hold; a longer spelling leaves the character to the
      // service.
      if (长 == sizeof 拼写) return false;
      拼写[长++] = 记;
    }
    // One spelling is at most 255 bytes, so a single doubling, or the first 4096, makes enough
    // room.
    if (池长_ + 长 > 池容量_) {
      const std::size_t 新容量 = std::max<std::size_t>(2 * 池容量_, 4096);
      if (新容量 > UINT32_MAX) return false;
      char* 新池 = static_cast<char*>(std::realloc(池_, 新容量));
      if (!新池) return false;
      池_ = 新池;
      池容量_ = 新容量;
    }
    if (长 > 0) std::memcpy(池_ + 池长_, 拼写, 长);
    此.起 = static_cast<std::uint32_t>(池长_);
    此.长 = static_cast<std::uint8_t>(长);
    池长_ += 长;
    for (std::size_t 第 = 0; 第 < std::size(看后字的字); ++第) {
      if (码 == 看后字的字[第].字) 此.看后字 = static_cast<std::uint8_t>(第 + 1);
      if (码 == 看后字的字[第].后字) 此.被看 = static_cast<std::uint8_t>(第 + 1);
    }
    return true;
  }

  条* 页_[0x40000 >> 8] = {};  // 进程结束前不放
  char* 池_ = nullptr;
  std::size_t 池长_ = 0, 池容量_ = 0;
};

汉字表 字表;

using 字节文字::读码位;

// 服务转写后只剩不是字母数字的字符、且至少剩一个的标点与空白（除阿斯基的以外）：
// 间隔号、一般标点 U+2010–U+2027、中文标点、全角与半角的标点。
bool 是查表的标点(char32_t 码) {
  return 码 == 0xB7 || (码 >= 0x2010 && 码 <= 0x2027) || (码 >= 0x3000 && 码 <= 0x3003) ||
         (码 >= 0x3008 && 码 <= 0x3011) || (码 >= 0x3014 && 码 <= 0x301F) || 码 == 0x30FB ||
         (码 >= 0xFF01 && 码 <= 0xFF0F) || (码 >= 0xFF1A && 码 <= 0xFF20) || (码 >= 0xFF3B && 码 <= 0xFF40) ||
         (码 >= 0xFF5B && 码 <= 0xFF65);
}

enum class 字类 : std::uint8_t { 字母, 数字, 标点, 汉字, 其他 };
struct 一字 {
  字类 类;
  std::size_t 长;
  const 汉字表::条* 条 = nullptr;
};

// 位 处的字符是哪类。“字母”“数字”只是阿斯基的，“标点”是阿斯基的其余字符和 是查表的标点，
// “汉字”是入表的汉字；读音要看后一个字的字只在后一个字是入表的汉字、又不是它看的那个字时
// 才算汉字。其余（别的文字、符号、附加符号、不合法的字节）都是“其他”，交给服务。
一字 认字(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 位) {
  const auto [码, 长] = 读码位(文字, 位);
  if (码 < 0x80) {
    if (码 >= '0' && 码 <= '9') return {字类::数字, 1};
    return {是字母或数字(码) ? 字类::字母 : 字类::标点, 1};
  }
  if (是查表的标点(码)) return {字类::标点, 长};
  const 汉字表::条* 条 = 字表.查(服务, 码);
  if (!条) return {字类::其他, 长};
  if (条->看后字 != 0) {
    // 重 has 看后字 2 and 庆 has 被看 2, so in 重庆 the first character goes to the service; before another
    // tabled character the table spelling holds.
    const 汉字表::条* 后 = 字表.查(服务, 读码位(文字, 位 + 长).码);
    if (!后 || 后->被看 == 条->看后字) return {字类::其他, 长};
  }
  return {字类::汉字, 长, 条};
}

// 查表写出 [起, 止) 里的字母、数字、标点与汉字（其中没有“其他”）；前 是 起 之前那个字符的类。
// 服务给出的分隔是：两个汉字之间、阿斯基字母之后的汉字前有一个空格；汉字之后的字母或数字、
// 数字之后的汉字紧接着写，不隔开；标点自己就隔开前后。
void 查表转写(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 起, std::size_t 止,
          字类 前, 拉丁结果& 结果) {
  for (std::size_t 位 = 起; 位 < 止;) {
    const 一字 字 = 认字(服务, 文字, 位);
    switch (字.类) {
      case 字类::字母:
      case 字类::数字:
        结果.加(小写(static_cast<unsigned char>(文字[位])));
        break;
      case 字类::汉字:
        // Breaks change the output in initials mode alone: "A中" gives "az", but "1中" gives "1"
        // because the spelling continues the digit's run.
        if (前 == 字类::汉字 || 前 == 字类::字母) 结果.断();
        for (const char 记 : 字表.拼写(*字.条)) {
          if (记 == ' ') {
            结果.断();
          } else {
            结果.加(记);
          }
        }
        break;
      case 字类::标点:
      case 字类::其他:
        结果.断();
        break;
    }
    前 = 字.类;
    位 += 字.长;
  }
}

// 找出一段段不含“其他”的字符，每段在它的第一个汉字之后、最后一个汉字之前的部分查表写出；
// 段在文字开头或结尾时，那一头整个查表。其余的连同段首段尾的那个汉字交给服务：这样服务给的
// 与整篇交给它时相同——汉字那一段的前后是什么、该不该隔开，都由服务在同一次转写里看到。
// 用字表为 false 时全部交给服务。任何一步失败给 false。
bool 转写全文(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 块长, bool 用字表,
          拉丁结果& 结果) {
  const std::size_t 总长 = 文字.size();
  std::size_t 待转 = 0;  // 从这里起的还没写出，要交给服务
  for (std::size_t 位 = 0; 用字表 && 位 < 总长;) {
    const std::size_t 段起 = 位;
    std::size_t 首汉字后 = 0, 末汉字前 = 0;
    bool 有汉字 = false;
    for (一字 字; 位 < 总长 && (字 = 认字(服务, 文字, 位)).类 != 字类::其他; 位 += 字.长) {
      if (字.类 != 字类::汉字) continue;
      if (!有汉字) 首汉字后 = 位 + 字.长;
      末汉字前 = 位;
      有汉字 = true;
    }
    const std::size_t 段止 = 位;
    if (段止 == 段起) 位 += 读码位(文字, 位).长;  // 一个“其他”
    if (!有汉字) continue;
    // For é中国人é the run covers bytes 2 to 11, 首汉字后 is 5 and 末汉字前 is 8: the service gets [0, 5),
    // the table writes [5, 8), and the service later gets [8, 13).
    const std::size_t 查起 = 段起 == 0 ? 0 : 首汉字后;
    const std::size_t 查止 = 段止 == 总长 ? 总长 : 末汉字前;
    if (查起 >= 查止) continue;
    if (待转 < 查起 && !用服务转写(服务, 文字, 待转, 查起, 块长, 结果)) return false;
    // At the very start nothing precedes the run, so 标点 is passed as a class that adds no break;
    // elsewhere the character before 查起 is the run's first Han character.
    查表转写(服务, 文字, 查起, 查止, 查起 == 0 ? 字类::标点 : 字类::汉字, 结果);
    待转 = 查止;
  }
  return 待转 >= 总长 || 用服务转写(服务, 文字, 待转, 总长, 块长, 结果);
}

#endif

}  // namespace

namespace 运行时 {

bool 转写服务可用() {
#ifdef TOVRA_HAVE_ICU
  if (!已试) 试开服务();
  return 转写器 != nullptr;
#else
  return false;
#endif
}

字符串 转写成拉丁字母(std::string_view 文字, bool 首字母, std::size_t 块长, bool 用字表) {
  文字 = 文字.substr(0, 文字.find('\0'));
#ifdef TOVRA_HAVE_ICU
  if (转写服务可用()) {
    拉丁结果 结果(文字.size() + 文字.size() / 4, 首字母);  // 中文约为原文字节数的 1.05 倍
    if (转写全文(*转写器, 文字, std::max<std::size_t>(块长, 1), 用字表, 结果))
      return std::move(结果).成字符串();
  }
#else
  (void)首字母;
  (void)块长;
  (void)用字表;
#endif
  // Also reached after a failed 转写全文, whose partial result is discarded. A single malformed byte
  // is enough for that, since it goes to the service and the strict UTF-8 conversion rejects it.
  return 后备转写(文字);
}

}  // namespace 运行时

字符串 Tovra_字符串转无调拼音(const 字符串& 串) {
  return 运行时::转写成拉丁字母(串.视图(), false, 默认块长);
}

字符串 Tovra_字符串转拼音首字母(const 字符串& 串) {
  return 运行时::转写成拉丁字母(串.视图(), true, 默认块长);
}
