#include "运行时支持库/原生/转写.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#ifdef TOVRA_HAVE_ICU
#include <unicode/translit.h>
#include <unicode/unistr.h>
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
  串缓冲 缓冲(文字.size(), std::nothrow);
  if (!缓冲.有效()) 没有内存();
  char* 写处 = 缓冲.数据();
  for (std::size_t 位 = 0; 位 < 文字.size();) {
    const auto 字节 = static_cast<unsigned char>(文字[位]);
    std::size_t 步 = 1;
    if (字节 < 0x80) {
      if (是字母或数字(字节)) *写处++ = 小写(字节);
    } else if ((字节 & 0xE0) == 0xC0) {
      步 = 2;
    } else if ((字节 & 0xF0) == 0xE0) {
      步 = 3;
    } else if ((字节 & 0xF8) == 0xF0) {
      步 = 4;
    }
    位 += std::min(步, 文字.size() - 位);
  }
  return std::move(缓冲).成字符串(static_cast<std::uint64_t>(写处 - 缓冲.数据()));
}

#ifdef TOVRA_HAVE_ICU

// 转写结果的筛选：只收阿斯基字母与数字，小写；要首字母时每段连续的字母数字只收第一个。
// 直接写进要交回的值里。结果长度事先不知道：满了就换一块两倍大的（两块轮流用），
// 初始的容量按中文估得宽一些，用不到的部分不占内存页。
class 拉丁结果 {
 public:
  拉丁结果(std::size_t 初容量, bool 首字母) : 首字母_(首字母) { 换块(std::max<std::size_t>(初容量, 64)); }

  void 收(const char16_t* 单元, std::size_t 个数) {
    for (std::size_t 第 = 0; 第 < 个数; ++第) {
      const unsigned 码 = 单元[第];
      if (!是字母或数字(码)) {
        在段中_ = false;
        continue;
      }
      if (!首字母_ || !在段中_) {
        if (长_ == 块_[用_]->容量()) 换块(2 * 长_);
        块_[用_]->数据()[长_++] = 小写(码);
      }
      在段中_ = true;
    }
  }
  字符串 成字符串() && { return std::move(*块_[用_]).成字符串(长_); }

 private:
  void 换块(std::uint64_t 容量) {
    if (长_ >= 运行时::串长度上限) 报错并中止("字节串长度超过运行时上限");
    const int 新 = 块_[用_] ? 1 - 用_ : 用_;
    块_[新].emplace(std::min(容量, 运行时::串长度上限), std::nothrow);
    if (!块_[新]->有效()) 没有内存();
    if (新 != 用_) {
      std::memcpy(块_[新]->数据(), 块_[用_]->数据(), 长_);
      块_[用_].reset();
      用_ = 新;
    }
  }

  bool 首字母_;
  bool 在段中_ = false;
  std::optional<串缓冲> 块_[2];
  int 用_ = 0;
  std::size_t 长_ = 0;
};

// 只试一次；打不开时为空，此后一直用后备。进程结束前不关。
const icu::Transliterator* 转写器 = nullptr;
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

bool 是续字节(std::string_view 文字, std::size_t 位) {
  return 位 < 文字.size() && (static_cast<unsigned char>(文字[位]) & 0xC0) == 0x80;
}

// 一个字符之后可以断开：阿斯基的空白与标点，或中文标点（U+3000–U+303F，以及 U+FF01–U+FF65 里
// 不是全角字母数字的）。
bool 可断于其后(std::string_view 文字, std::size_t 首) {
  const auto 字节 = static_cast<unsigned char>(文字[首]);
  if (字节 < 0x80) return !是字母或数字(字节);
  if ((字节 & 0xF0) != 0xE0 || 首 + 2 >= 文字.size()) return false;
  const unsigned 码 = (字节 & 0x0Fu) << 12 | (static_cast<unsigned char>(文字[首 + 1]) & 0x3Fu) << 6 |
                     (static_cast<unsigned char>(文字[首 + 2]) & 0x3Fu);
  if (码 >= 0x3000 && 码 <= 0x303F) return true;
  return 码 >= 0xFF01 && 码 <= 0xFF65 && !是字母或数字(码 - 0xFEE0);  // 全角字母数字减去 0xFEE0 即阿斯基
}

// 从 起 取一段交给服务，至多 块长 个字节（一个字符也放不下时取一整个字符）。
// 整段转写时服务看得到上下文；分段时尽量断在最后一个换行之后，其次在空白或标点之后，
// 不把一个词拆到两段里；都没有时断在字符的首字节前。
std::size_t 段尾(std::string_view 文字, std::size_t 起, std::size_t 块长) {
  if (文字.size() - 起 <= 块长) return 文字.size();
  std::size_t 止 = 起 + 块长;
  const std::string_view 窗 = 文字.substr(起, 块长);
  if (const std::size_t 换行 = 窗.rfind('\n'); 换行 != std::string_view::npos) return 起 + 换行 + 1;
  for (std::size_t 首 = 止; 首-- > 起;) {
    if (是续字节(文字, 首)) continue;
    std::size_t 尾 = 首 + 1;
    while (是续字节(文字, 尾)) ++尾;
    if (尾 <= 止 && 可断于其后(文字, 首)) return 尾;
  }
  while (止 > 起 + 1 && 是续字节(文字, 止)) --止;
  while (是续字节(文字, 止)) ++止;  // 块长不到一个字符
  return 止;
}

// 从 起 往前数 个数 个字符，给出最前一个的首字节处（不到串头）。
std::size_t 前几个字符处(std::string_view 文字, std::size_t 起, int32_t 个数) {
  for (; 个数 > 0 && 起 > 0; --个数) {
    --起;
    while (起 > 0 && 是续字节(文字, 起)) --起;
  }
  return 起;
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
  文.releaseBuffer(U_SUCCESS(状态) ? 原长 + 单元数 : 原长);
  return U_SUCCESS(状态);
}

// 一段一段地转成 UTF-16、交给服务转写、筛出字母数字。每段前面带上原文里紧挨着的几个字符作上文，
// 服务只看不改：音节之间的空格要看前一个字符。任何一步失败给 false，由调用方改用后备。
bool 用服务转写(const icu::Transliterator& 服务, std::string_view 文字, std::size_t 块长,
           拉丁结果& 结果) {
  const int32_t 上文字符数 = std::max(1, 服务.getMaximumContextLength());
  icu::UnicodeString 文;
  for (std::size_t 起 = 0; 起 < 文字.size();) {
    const std::size_t 止 = 段尾(文字, 起, 块长);
    文.remove();
    if (!接上UTF16(文, 文字, 前几个字符处(文字, 起, 上文字符数), 起)) return false;
    const int32_t 上文长 = 文.length();
    if (!接上UTF16(文, 文字, 起, 止)) return false;  // 不是合法的 UTF-8
    UTransPosition 位{0, 文.length(), 上文长, 文.length()};
    服务.filteredTransliterate(文, 位, false);
    if (文.isBogus()) return false;  // 服务内部没要到内存
    结果.收(文.getBuffer() + 上文长, static_cast<std::size_t>(文.length() - 上文长));
    起 = 止;
  }
  return true;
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

字符串 转写成拉丁字母(std::string_view 文字, bool 首字母, std::size_t 块长) {
  文字 = 文字.substr(0, 文字.find('\0'));
#ifdef TOVRA_HAVE_ICU
  if (转写服务可用()) {
    拉丁结果 结果(文字.size() + 文字.size() / 4, 首字母);  // 中文约为原文字节数的 1.05 倍
    if (用服务转写(*转写器, 文字, std::max<std::size_t>(块长, 1), 结果)) return std::move(结果).成字符串();
  }
#else
  (void)首字母;
  (void)块长;
#endif
  return 后备转写(文字);
}

}  // namespace 运行时

字符串 Tovra_字符串转无调拼音(const 字符串& 串) {
  return 运行时::转写成拉丁字母(串.视图(), false, 默认块长);
}

字符串 Tovra_字符串转拼音首字母(const 字符串& 串) {
  return 运行时::转写成拉丁字母(串.视图(), true, 默认块长);
}
