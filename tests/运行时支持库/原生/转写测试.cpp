/*
 * Checks the conversion of text to toneless pinyin or to first letters, under either build
 * setting. With ICU, results from the usual route, which uses a character table, are compared with
 * a reference made by giving the whole text to the service with the table switched off. Fixed
 * cases pin the expected strings; the splitting, punctuation and random tests ask that differently
 * made results agree. Without ICU, and in a child process that sets an environment variable before
 * first use, the fallback cases are checked instead.
 */
#include "运行时支持库/原生/转写.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#ifdef TOVRA_HAVE_ICU
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <set>
#include <sstream>
#endif

using namespace std::string_view_literals;

namespace {

// Hands the text over with its length, so bytes after an embedded zero reach the function under
// test, which has to stop at the zero itself.
字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// One input and its two expected results. An input with a zero byte inside needs the sv suffix:
// made from a bare literal, the view would end at that zero and the case would test nothing.
struct 例子 {
  std::string_view 文字, 拼音, 首字母;
};

// 没有服务时两个函数一样：原文的阿斯基字母与数字，小写；非阿斯基字符整个跳过。
constexpr 例子 后备用例[] = {
    {"", "", ""},
    {"Hello World 42", "helloworld42", "helloworld42"},
    {"你好世界", "", ""},
    {"我爱C++20编程，Go!", "c20go", "c20go"},
    {"ab\0cd"sv, "ab", "ab"},  // 只读到第一个零字节
    {"é\xF0\x9F\x98\x80Z", "z", "z"},
    {"\xE4xyZ", "z", "z"},  // 首字节按它说的长度跳过，不看后面是什么
};

// 分在串尾的多字节字符：首字节说的长度越过了串尾。
constexpr std::string_view 截断的尾巴[] = {
    "\xC3", "\xE4", "\xE4\xBD", "\xF0", "\xF0\x9F", "\xF0\x9F\x98",
};

// 文字放在一块恰好这么大的堆内存的末尾，后面没有结尾零字节：读过了头，消毒构建就会报出来。
std::string 转写恰好一块(std::string_view 文字, bool 首字母) {
  std::unique_ptr<char[]> 块(new char[文字.size()]);
  std::memcpy(块.get(), 文字.data(), 文字.size());
  const 字符串 结果 = 运行时::转写成拉丁字母(std::string_view(块.get(), 文字.size()), 首字母, 4096);
  // Copied out because the view would dangle once 结果 is destroyed on return.
  return std::string(结果.视图());
}

// Also runs inside the death test's child process, where a failed EXPECT cannot reach the parent
// by itself; the child turns it into an exit code.
void 核对后备() {
  for (const auto& 例 : 后备用例) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(Tovra_字符串转无调拼音(串(例.文字)).视图(), 例.拼音);
    EXPECT_EQ(Tovra_字符串转拼音首字母(串(例.文字)).视图(), 例.首字母);
  }
}

#ifdef TOVRA_HAVE_ICU
// 两条路：平常的（成段的汉字查表），与整篇一次交给服务、不查表（服务自己的答案）。
std::string 查表转(std::string_view 文字, bool 首字母) {
  return std::string(运行时::转写成拉丁字母(文字, 首字母, 4096).视图());
}
std::string 服务转(std::string_view 文字, bool 首字母) {
  // A piece one byte longer than the text cannot be divided, and for empty text the piece length
  // is still 1 rather than 0.
  return std::string(运行时::转写成拉丁字母(文字, 首字母, 文字.size() + 1, false).视图());
}

std::string 成UTF8(char32_t 码) {
  std::string 字节;
  return icu::UnicodeString(static_cast<UChar32>(码)).toUTF8String(字节);
}

// 规则里的一个字：\uXXXX 或 \UXXXXXXXX（toRules 把非阿斯基的都这样写）。给出它占的字节数，不是时 0。
std::size_t 规则里的字长(std::string_view 行) {
  // Six is the backslash, the u and four digits; the long form has eight digits and so takes ten.
  // A cut-off escape counts as no character. The digits themselves are not checked.
  if (行.starts_with("\\u")) return 行.size() >= 6 ? 6 : 0;
  if (行.starts_with("\\U")) return 行.size() >= 10 ? 10 : 0;
  return 0;
}

// 一条逐字的规则：左边是一个字或一组字（不嵌套）里的一个，不看上下文，右边没有别的记号。
bool 是逐字的规则(std::string_view 行) {
  std::size_t 左长 = 规则里的字长(行);
  if (行.starts_with('[')) {
    const std::size_t 右括号 = 行.find(']');
    // The search stops at the first closing bracket, so a second opening bracket before it means a
    // nested set, whose true end this simple scan would miss.
    if (右括号 == std::string_view::npos || 行.substr(1, 右括号 - 1).find('[') != std::string_view::npos)
      return false;
    左长 = 右括号 + 1;
  }
  if (左长 == 0) return false;
  const std::string_view 其余 = 行.substr(左长);
  // These characters mark context, cursor position, sets and variables in ICU rules; with one of
  // them on the right, the rule is more than a plain replacement.
  return 其余.starts_with(" > ") && 其余.ends_with(";") &&
         其余.find_first_of("{}|[]$") == std::string_view::npos;
}

// 核对一个例子：两条路都得出期望的拼音与首字母。
void 核对两条路(const 例子& 例) {
  // The service is checked against the expected strings as well as the table, so a failure shows
  // whether the expectation or the table lookup is off.
  SCOPED_TRACE(std::string(例.文字));
  EXPECT_EQ(服务转(例.文字, false), 例.拼音);
  EXPECT_EQ(服务转(例.文字, true), 例.首字母);
  EXPECT_EQ(查表转(例.文字, false), 例.拼音);
  EXPECT_EQ(查表转(例.文字, true), 例.首字母);
}
#endif

}  // namespace

#ifdef TOVRA_HAVE_ICU

TEST(转写, 有服务时得小写的拉丁字母与数字) {
  // Stops here when the service cannot be opened, since each case below would then fail for that
  // one reason.
  ASSERT_TRUE(运行时::转写服务可用());
  constexpr 例子 用例[] = {
      {"", "", ""},
      {"你好世界", "nihaoshijie", "nhsj"},
      {"Hello World 42", "helloworld42", "hw4"},
      {"我爱 C++20 编程", "woaic20biancheng", "wac2bc"},
      {"Ærøskøbing é", "aeroskobinge", "ae"},
      {"Привет", "privet", "p"},
      {"ab\0你好"sv, "ab", "a"},  // 只读到第一个零字节
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    const 字符串 拼音 = Tovra_字符串转无调拼音(串(例.文字));
    EXPECT_EQ(拼音.视图(), 例.拼音);
    EXPECT_FALSE(拼音.是静态的());
    // The length leaves out the terminator, so the byte just past the text must be there and be
    // zero, for the empty result too.
    EXPECT_EQ(拼音.数据()[拼音.大小()], '\0');
    EXPECT_EQ(Tovra_字符串转拼音首字母(串(例.文字)).视图(), 例.首字母);
  }
}

// “装”三个字节得六个字母：结果比预留的容量长，要换更大的块接着写。
TEST(转写, 结果比原文长时接着写进更大的块) {
  std::string 文字, 期望;
  for (int 第 = 0; 第 < 500; ++第) {
    文字 += "装";
    期望 += "zhuang";
  }
  // 500 characters are 1500 bytes in and 3000 letters out, twice the input.
  EXPECT_EQ(Tovra_字符串转无调拼音(串(文字)).视图(), 期望);
}

// 长文字分段交给服务：段界落在哪里都不丢字、不重字，首字母的“段中”状态也接得上；
// 看后一个字的读音（重 庆 得 chong）在段界上也看得到后一个字。查表与否都一样。
TEST(转写, 分段交给服务不改变结果) {
  std::string 文字;
  for (int 行 = 0; 行 < 40; ++行) {
    文字 += "第" + std::to_string(行) + "行：你好世界，Hello World 42。长城很长，重 庆";
    if (行 % 3 == 0) 文字 += "\n";
  }
  for (bool 首字母 : {false, true}) {
    // The reference: a single piece with the table off. The combinations below must reproduce it
    // exactly.
    const 字符串 整段 = 运行时::转写成拉丁字母(文字, 首字母, 文字.size(), false);
    ASSERT_GT(整段.大小(), 100u);
    // Makes sure the reference really holds the reading that depends on the next character;
    // otherwise the comparisons could agree without testing it.
    ASSERT_NE(整段.视图().find(首字母 ? "cq" : "chongqing"), std::string_view::npos);
    for (bool 用字表 : {false, true}) {
      // Pieces of 1 and 2 bytes are shorter than one Chinese character, which takes 3, so the
      // cutting has to cope with a limit that falls inside a character.
      for (std::size_t 块长 : {1, 2, 3, 7, 64, 500}) {
        SCOPED_TRACE(std::to_string(首字母) + " " + std::to_string(用字表) + " " + std::to_string(块长));
        EXPECT_EQ(运行时::转写成拉丁字母(文字, 首字母, 块长, 用字表).视图(), 整段.视图());
      }
    }
  }
}

// 一长串不间断的文字（没有空白、标点可断）比一段长：不论段界落在哪里，结果都与整串一次交给服务的
// 相同。各种文字的音节分隔（韩文的 ag-ag、假名的 n'）、按词断开（泰文）、属于前一个辅音的元音符号
// （天城文）都跨在段界上；每个词前面再垫上它的前几个字节，段界就落在词里的每个位置。
TEST(转写, 不间断的长串不论从哪里分段都与整串一次转写相同) {
  const std::string 词们[] = {"악", "안녕하세요", "こんにちは", "สวัสดี", "नमस्ते", "Привет", "ἀρχή"};
  for (const std::string& 词 : 词们) {
    // Steps by whole characters: one lead byte plus the continuation bytes it declares. The
    // padding for a word of six two-byte letters is therefore 0, 2, 4, 6, 8 and 10 bytes, never
    // half a character.
    for (std::size_t 垫 = 0; 垫 < 词.size(); 垫 += 1 + 宣告的续字节数(词[垫])) {
      std::string 文字 = 词.substr(0, 垫);
      while (文字.size() < 4500) 文字 += 词;
      SCOPED_TRACE(词 + " " + std::to_string(垫));
      EXPECT_EQ(Tovra_字符串转无调拼音(串(文字)).视图(), 服务转(文字, false));
      EXPECT_EQ(Tovra_字符串转拼音首字母(串(文字)).视图(), 服务转(文字, true));
      // With the table off on both sides, a difference here can come from the splitting alone.
      EXPECT_EQ(运行时::转写成拉丁字母(文字, true, 1000, false).视图(), 服务转(文字, true));
    }
  }
  // 1500 个“악”（4500 个字节）：每个音节一个首字母
  std::string 文字;
  for (int 第 = 0; 第 < 1500; ++第) 文字 += "악";
  EXPECT_EQ(Tovra_字符串转拼音首字母(串(文字)).视图(), std::string(1500, 'a'));
}

// 不是合法的 UTF-8：服务那一步失败，整段改用后备。
TEST(转写, 不合法的文字改用后备且不读过串尾) {
  for (std::string_view 尾巴 : 截断的尾巴) {
    SCOPED_TRACE(std::string(尾巴));
    // The Chinese characters show which path ran: the service would add nihao, while the fallback
    // drops them. In first-letter mode the fallback also keeps b and 1, which the service would
    // leave out as being inside a word.
    const std::string 文字 = "Ab1 你好" + std::string(尾巴);
    EXPECT_EQ(转写恰好一块(文字, false), "ab1");
    EXPECT_EQ(转写恰好一块(文字, true), "ab1");
  }
}

// 查表时音节之间的分隔，期望的是服务自己给的：两个汉字之间、阿斯基字母之后的汉字前隔开；
// 汉字之后的字母数字、数字之后的汉字紧接着；标点与空白隔开前后。段首段尾挨着别的文字时
// 那个汉字交给服务，分隔也由服务定。
TEST(转写, 查表的分隔与服务的相同) {
  // First letters reveal the separators that the pinyin hides. In a1你好 nothing separates the digit
  // from 你, so a1ni is one word and hao the next, giving ah; in a你 the letter and the character
  // are apart, giving an.
  constexpr 例子 用例[] = {
      {"你好", "nihao", "nh"},
      {"你a", "nia", "n"},
      {"a你", "ani", "an"},
      {"你1", "ni1", "n"},
      {"1你", "1ni", "1"},
      {"a1你好", "a1nihao", "ah"},
      {"Hello你好World", "hellonihaoworld", "hnh"},
      {"你，好。世 界", "nihaoshijie", "nhsj"},
      {"《长城》和“银行”", "zhangchengheyinxing", "zchyx"},  // 逐字读：不是 changcheng、yinhang
      {"你好Привет世界", "nihaoprivetshijie", "nhsj"},
      {"世界λόγος你好", "shijielogosnihao", "sjnh"},
      {"ひらがな你好", "hiragananihao", "hnh"},
      {"你々好", "nihao", "nh"},
      {"é你好é", "enihaoe", "enh"},
      {"你好\u0301世界", "nihaoshijie", "nhsj"},
      {"㈠你好", "yinihao", "ynh"},
      {"１２你好", "12nihao", "1h"},
  };
  for (const auto& 例 : 用例) 核对两条路(例);
}

// 查表的前提：服务的汉字规则（Han-Latin：先在字间加空格，再逐字给读音）里，除了四条“前一个字后面
// （隔一个空格或紧挨着）是某个字时换读音”，每条都只认一个字、不看上下文。ICU 换了版本、多了看上下文的
// 规则时这里先失败：那些字要像这四个一样，在那样的邻字前交给服务。
TEST(转写, 服务的汉字规则只有四条看上下文) {
  UErrorCode 状态 = U_ZERO_ERROR;
  const std::unique_ptr<icu::Transliterator> 汉字规则(
      icu::Transliterator::createInstance(u"Han-Latin", UTRANS_FORWARD, 状态));
  // Must stop the test on failure, because the pointer is dereferenced next.
  ASSERT_TRUE(U_SUCCESS(状态)) << u_errorName(状态);
  icu::UnicodeString 规则;
  汉字规则->toRules(规则, true);
  std::string 文;
  规则.toUTF8String(文);
  std::istringstream 行流(文);
  std::set<std::string> 看后字;
  int 逐字的 = 0;
  for (std::string 行; std::getline(行流, 行);) {
    if (行.empty() || 行.starts_with("::")) continue;  // 加空格的那一步（::Han-Spacedhan）
    const std::string_view 视(行);
    if (视.starts_with('{')) {  // {字}' '?后字 > 读音;
      const std::size_t 字长 = 规则里的字长(视.substr(1));
      const std::string_view 其余 = 视.substr(1 + 字长);
      // The clamp keeps substr from throwing when fewer than five characters remain; the length
      // then comes out as 0 and the line is not accepted as a context rule.
      const std::size_t 后字长 = 规则里的字长(其余.substr(std::min<std::size_t>(5, 其余.size())));
      if (字长 > 0 && 后字长 > 0 && 其余.starts_with("}' '?") && 是逐字的规则(其余.substr(5))) {
        看后字.insert(std::string(视.substr(1, 字长)) + std::string(其余.substr(5, 后字长)));
        continue;
      }
    }
    // A line with a brace that did not match the expected shape also lands here and fails, since
    // its left side has length 0.
    EXPECT_TRUE(是逐字的规则(视)) << 行;
    ++逐字的;
  }
  // Guards against a rule text that came out nearly empty, for which the loop would have had
  // little to check.
  EXPECT_GT(逐字的, 1000);
  EXPECT_EQ(看后字, (std::set<std::string>{"\\u85CF\\u6587", "\\u91CD\\u5E86", "\\u6C88\\u9633",
                                            "\\u79D8\\u9C81"}));  // 藏文 重庆 沈阳 秘鲁
}

// 读音看后一个字的四个字（服务的规则里只有它们）：后一个是它看的字时（紧挨着或隔一个空格）换读音，
// 隔了别的就不换。查表的只在后一个字是入表的别的汉字时才查它。
TEST(转写, 看后一个字的读音两条路相同) {
  // 重重庆 gives zhongchongqing: the first 重 is followed by another 重 and keeps its usual reading,
  // and the second sees 庆. Likewise 藏 is cang in 西藏 but zang in 西藏文化.
  constexpr 例子 用例[] = {
      {"重庆", "chongqing", "cq"},    {"重 庆", "chongqing", "cq"},   {"重新", "zhongxin", "zx"},
      {"重，庆", "zhongqing", "zq"},  {"重\n庆", "zhongqing", "zq"},  {"重重庆", "zhongchongqing", "zcq"},
      {"庆重", "qingzhong", "qz"},    {"重", "zhong", "z"},           {"你重", "nizhong", "nz"},
      {"藏文", "zangwen", "zw"},      {"西藏", "xicang", "xc"},       {"西藏文化", "xizangwenhua", "xzwh"},
      {"沈阳", "shenyang", "sy"},     {"沈", "shen", "s"},            {"秘鲁", "bilu", "bl"},
      {"秘密", "mimi", "mm"},         {"重庆a重", "chongqingazhong", "cqz"},
  };
  for (const auto& 例 : 用例) 核对两条路(例);
}

// 每个阿斯基的非字母数字、拉丁一补充、一般标点、中文标点、全角与半角形式，逐个夹在汉字、字母、
// 数字之间：查表的把它当作隔开前后的标点，别的交给服务，两条路都相同。
TEST(转写, 每个标点与符号夹在汉字与字母数字之间两条路相同) {
  // Starts at 1 because a zero byte would end the text before the characters after it were read.
  constexpr std::pair<char32_t, char32_t> 范围[] = {
      {0x01, 0x7F}, {0xA0, 0xFF}, {0x2000, 0x206F}, {0x3000, 0x303F}, {0x30FB, 0x30FC}, {0xFF00, 0xFFEF}};
  // The empty pair tests the symbol alone, and 重 with 庆 tests whether the symbol between them
  // stops the change of reading.
  constexpr std::string_view 前后[][2] = {{"你", "好"}, {"a", "b"}, {"1", "你"}, {"你", "1"}, {"", ""},
                                         {"重", "庆"}, {"a你", "好b"}};
  for (const auto& [起, 止] : 范围) {
    for (char32_t 码 = 起; 码 <= 止; ++码) {
      // The bound comes first, so isalnum is never called with a value outside the range it
      // accepts.
      if (码 < 0x80 && std::isalnum(static_cast<int>(码))) continue;
      for (const auto& [前, 后] : 前后) {
        const std::string 文字 = std::string(前) + 成UTF8(码) + std::string(后);
        SCOPED_TRACE(文字 + " U+" + std::to_string(码));
        for (bool 首字母 : {false, true}) EXPECT_EQ(查表转(文字, 首字母), 服务转(文字, 首字母));
      }
    }
  }
}

// 随机的混合文字：常用字与生僻字（含辅助平面的）、读音看后字的字、不入表的汉字（部首、々、〇、
// 兼容区的）、阿斯基字母数字、空白与标点、别的文字与符号、偶尔一个不合法的字节。
// 两条路、两种结果都逐字节相同；不同的例子列出至多二十个。
class 随机文字 {
 public:
  std::string operator()() {
    std::string 文字;
    for (int 段 = 取(1, 25); 段 > 0; --段) 文字 += 一段();
    return 文字;
  }

 private:
  // Both ends are included, so index picks must pass the size minus one.
  int 取(int 小, int 大) { return std::uniform_int_distribution<int>(小, 大)(随机_); }
  template <std::size_t N>
  std::string_view 挑(const std::string_view (&表)[N]) { return 表[取(0, N - 1)]; }
  std::string 一段() {
    static constexpr std::string_view 常用字 =
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子"
        "说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机"
        "长城银行重庆藏文沈阳秘鲁绿女略";
    static constexpr std::string_view 看后字[] = {"重庆", "重 庆", "重　庆", "藏文", "沈阳", "秘鲁",
                                                "重", "藏", "沈", "秘", "文", "庆", "阳", "鲁"};
    static constexpr std::pair<char32_t, char32_t> 生僻[] = {
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2A6DF},
        {0x2A700, 0x2EE5D}, {0x2F800, 0x2FA1D}, {0x30000, 0x323AF}};
    static constexpr std::string_view 别的汉字[] = {"々", "〇", "〡", "⺀", "⼀",
                                                  "兙", "豈", "𠀀", "〆", "〻"};
    static constexpr std::string_view 别的[] = {
        "Привет", "ь", "объём", "λόγος", "Ἀθῆναι", "ς", "ひらがな", "カタカナー", "ー", "한국어",
        "Ærøskøbing",
        "é", "e\u0301", "\u0301", "\u0308", "😀", "㈠", "①", "１２", "Ａｂ", "\u00A0", "\u200B", "‰", "©",
        "ß", "ﬁ", "ℌ", "Ⅻ", "ʼ", "ـ", "עברית", "العربية", "ไทย", "\xE4", "\xFF"};
    // Out of twenty, common characters get seven shares and the default branch, with other
    // scripts, symbols and stray bytes, gets three. That keeps long table runs frequent while
    // still breaking them up.
    switch (取(0, 19)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        // Picks by character and cuts 3 bytes, so this table may hold only characters that take
        // three bytes in UTF-8.
        return std::string(常用字.substr(3 * 取(0, 常用字.size() / 3 - 1), 3));
      case 7:
        return std::string(挑(看后字));
      case 8: case 9: {
        // A range is chosen first and a code point within it second, so small ranges come up as
        // often as large ones. Unassigned code points can occur.
        const auto [起, 止] = 生僻[取(0, std::size(生僻) - 1)];
        return 成UTF8(static_cast<char32_t>(取(起, 止)));
      }
      case 10:
        return std::string(挑(别的汉字));
      case 11: case 12: {
        static constexpr std::string_view 字母数字 = "abcxyzABCXYZ0123456789";
        std::string 词;
        for (int 个 = 取(1, 5); 个 > 0; --个) 词 += 字母数字[取(0, 字母数字.size() - 1)];
        return 词;
      }
      case 13: case 14: {
        static constexpr std::string_view 阿斯基标点 = " \t\n,.;:!?'\"()-/";
        return std::string(1, 阿斯基标点[取(0, 阿斯基标点.size() - 1)]);
      }
      case 15: case 16: {
        static constexpr std::string_view 中文标点[] = {"，", "。", "、", "；", "：", "？", "！", "“", "”", "‘",
                                                    "’", "《", "》", "（", "）", "【", "】", "…", "—", "·",
                                                    "・", "　", "～", "｡", "｢", "､", "〃", "〜"};
        return std::string(挑(中文标点));
      }
      default:
        return std::string(挑(别的));
    }
  }

  // The fixed seed makes a run repeatable with the same standard library, so a reported difference
  // can be reproduced.
  std::mt19937 随机_{20240611};
};

TEST(转写, 随机混合文字查表与全交给服务逐字节相同) {
  随机文字 造;
  int 不同 = 0;
  for (int 第 = 0; 第 < 1500; ++第) {
    // At most 25 segments of no more than 15 bytes make 375 bytes, well under the 4096-byte piece,
    // so this test compares table and service without any splitting.
    const std::string 文字 = 造();
    for (bool 首字母 : {false, true}) {
      const std::string 查表 = 查表转(文字, 首字母), 服务 = 服务转(文字, 首字母);
      // The count goes up for each difference, also after the twentieth, so the final check
      // reports the full total while the output stays short.
      if (查表 != 服务 && ++不同 <= 20)
        ADD_FAILURE() << "文字 [" << 文字 << "] 首字母 " << 首字母 << "：查表 " << 查表 << "，服务 " << 服务;
    }
  }
  EXPECT_EQ(不同, 0);
}

#else

TEST(转写, 没有服务时只用后备) {
  EXPECT_FALSE(运行时::转写服务可用());
  核对后备();
}

#endif

// 环境变量在第一次用时才读：每个用例各起一个新进程（重新执行测试程序），在那里设好再用。
TEST(转写死亡, 环境变量让第一次就不开服务) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the cause: 2 means the service was still on, 3 a wrong result for a
  // cut-off tail, 4 a failed EXPECT in the shared cases. The variable has to be set before the
  // first call into the conversion.
  EXPECT_EXIT(
      {
        setenv("TOVRA_TRANSLIT_FALLBACK", "1", 1);
        if (运行时::转写服务可用()) std::exit(2);
        核对后备();
        for (std::string_view 尾巴 : 截断的尾巴)
          for (bool 首字母 : {false, true})
            if (转写恰好一块("Ab1" + std::string(尾巴), 首字母) != "ab1") std::exit(3);
        std::exit(testing::Test::HasFailure() ? 4 : 0);
      },
      testing::ExitedWithCode(0), "");
}
