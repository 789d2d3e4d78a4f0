// 入口模块里不碰套接字与文件系统的文字函数。凡是照按字符的库操作做的快速写法，
// 都在同一张表上与库操作的结果逐字节比。
#include "简易网页服务器/入口.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "标准库/数据结构/多态列工具.hpp"
#include "标准库/数据结构/字符串术.hpp"

using namespace 简易网页服务器::入口;
namespace 术 = 标准库::数据结构::字符串术;

namespace {

// The view carries its length, so inputs with a zero byte inside reach the functions whole.
字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// 用库的按字符操作算出的截断结果。
std::string 库截断于(std::string_view 分隔符, std::string_view 内容) {
  // The position counts characters, not bytes, and 获取子字符串 counts the same way. For "?" in "/a?b?c"
  // it is 2, which leaves "/a"; with no match the whole content is kept.
  auto 位 = 术::串从左搜索单个(串(分隔符), 串(内容));
  return std::string(位 ? 术::获取子字符串(0, *位, 串(内容)).视图() : 内容);
}

}  // namespace

// Each row is checked against both 截断于 and the library version, so the expected column cannot
// drift from what the library does. An empty separator matches at the start and leaves nothing.
TEST(截断于, 只看第一次出现且守字符边界) {
  using namespace std::string_literals;
  struct {
    // Literals such as "\x80" "b" are split because a hex escape takes every hex digit that
    // follows, and b is one.
    std::string 分隔符, 内容, 期望;
  } 用例[] = {
      {"?", "/a?b?c", "/a"},
      {"?", "?x", ""},
      {"#", "/a", "/a"},
      {"?", "", ""},
      {"#", "/a#b?c", "/a"},
      {"\r\n", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "GET / HTTP/1.1"},
      // 分隔符后紧跟续字节时那是另一个更长的字符，不算出现
      {"?", "/a?\x80" "b?c", "/a?\x80" "b"},
      {"?", "/a?\x80", "/a?\x80"},
      {"\r\n", "A\r\n\x80" "B\r\nC", "A\r\n\x80" "B"},
      // 非阿斯基与空的分隔符
      {"é", "aébé", "a"},
      {"é", "abc", "abc"},
      {"", "abc", ""},
      {"", "", ""},
  };
  for (const auto& 例 : 用例) {
    // PrintToString shows control and invalid bytes as escapes, so a failing row can be told apart
    // in the output.
    SCOPED_TRACE(testing::PrintToString(例.内容) + " 截于 " + testing::PrintToString(例.分隔符));
    EXPECT_EQ(截断于(串(例.分隔符), 串(例.内容)).视图(), 例.期望);
    EXPECT_EQ(库截断于(例.分隔符, 例.内容), 例.期望);
  }
}

// Each range is tested at both ends and at the neighbours just outside: "/" and ":" around the
// digits, "@" and "G" around the capitals, "`" and "g" around the small letters.
TEST(十六进制数字值, 各区间的边界) {
  struct {
    整数 字节, 期望;
  } 用例[] = {{'/', -1}, {'0', 0}, {'9', 9},   {':', -1}, {'@', -1}, {'A', 10}, {'F', 15},
              {'G', -1}, {'`', -1}, {'a', 10}, {'f', 15}, {'g', -1}, {0, -1},   {255, -1}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.字节);
    EXPECT_EQ(十六进制数字值(例.字节), 例.期望);
  }
  // A range whose ends are equal still contains that one value.
  EXPECT_TRUE(static_cast<bool>(在闭区间(5, 5, 5)));
  EXPECT_FALSE(static_cast<bool>(在闭区间(4, 5, 6)));
  EXPECT_FALSE(static_cast<bool>(在闭区间(7, 5, 6)));
  // UTF-8 continuation bytes run from 128 to 191, so these two are the ends and the next pair lies
  // just outside.
  EXPECT_TRUE(static_cast<bool>(是后续字节(128)) && static_cast<bool>(是后续字节(191)));
  EXPECT_FALSE(static_cast<bool>(是后续字节(127)) || static_cast<bool>(是后续字节(192)));
}

// Status 0 comes with the decoded text, and status 400 with the message to show instead. "/%4a"
// decodes as 4 * 16 + 10 = 74, which is "J". A plus sign stays a plus sign.
TEST(网址百分号解码, 成功与三种失败) {
  using namespace std::string_literals;
  const std::string 不完整 = "网址中有不完整的百分号编码", 无效 = "网址中有无效的百分号编码",
                    零字节 = "网址路径不可含有零字节";
  struct {
    // The s suffix on "/a\0b" keeps the bytes after the zero; without it the string would end at
    // "/a" and the row would test nothing.
    std::string 输入;
    整数 状态;
    std::string 期望;
  } 用例[] = {
      {"/a%20b", 0, "/a b"},
      {"/%4a", 0, "/J"},
      {"/%4A", 0, "/J"},
      {"/a+b", 0, "/a+b"},
      {"", 0, ""},
      {"/%2e%2e/x", 0, "/../x"},
      {"/%2F%3F%23%25", 0, "//?#%"},
      {"/%2541", 0, "/%41"},  // 解出的字节不再扫描
      {"/%C3%A9", 0, "/\xC3\xA9"},
      {"/%ff", 0, "/\xFF"},
      {"/%", 400, 不完整},
      {"/%4", 400, 不完整},
      {"/a%", 400, 不完整},
      {"/%zz", 400, 无效},
      {"/%4g", 400, 无效},
      {"/%%41", 400, 无效},
      {"/%zz%", 400, 无效},  // 从左第一处错定结果
      {"/%00", 400, 零字节},
      {"/a\0b"s, 400, 零字节},
      {"/%00%", 400, 零字节},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.输入));
    auto [状态, 文字] = 网址百分号解码(串(例.输入));
    EXPECT_EQ(状态, 例.状态);
    EXPECT_EQ(文字.视图(), 例.期望);
  }
}

// The limits on the second byte are tested from both sides. E0 9F BF would give U+07FF, which fits
// in two bytes; ED A0 80 would give U+D800, a surrogate; F4 90 80 80 would give U+110000, past the
// last code point.
TEST(是合法八位统一码, 各行首字节与次字节范围) {
  using namespace std::string_literals;
  struct {
    std::string 输入;
    bool 期望;
  } 用例[] = {
      {"", true},
      {"/abc", true},
      {"\xC3\xA9", true},
      {"\xC3", false},             // 截断
      {"\xC0\xAF", false},         // 过长
      {"\xC1\xBF", false},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xC3\x28", false},
      {"\xE0\xA0\x80", true},
      {"\xE0\x9F\xBF", false},     // 过长的三字节
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},     // 代理
      {"\xEE\x80\x80", true},
      {"\xE1\x80", false},         // 不够长，先于看后续字节
      {"\xE1\x80\x7F", false},
      {"\xF0\x9F\x98\x80", true},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false}, // 超过 U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xF1\x80\x80", false},
      {"\x80", false},
      {"\xFF", false},
      {"a\0b"s, false},            // 零字节不算合法
      {"\x7F", true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.输入));
    EXPECT_EQ(static_cast<bool>(是合法八位统一码(串(例.输入))), 例.期望);
  }
}

// The two results are independent: the conversion also runs on targets the check refuses. It drops
// one leading slash at most, so "//a" becomes "/a" and "a" stays as it is.
TEST(请求目标, 安全检查与转相对路径) {
  struct {
    std::string_view 路径;
    bool 安全;
    std::string_view 相对;
  } 用例[] = {
      {"/", true, ""},
      {"/a/b.txt", true, "a/b.txt"},
      {"//a", true, "/a"},
      {"a", false, "a"},
      {"", false, ""},
      {"/a/../b", false, "a/../b"},
      {"/a..b", false, "a..b"},
      {"/file..txt", false, "file..txt"},
      {"/a\\b", false, "a\\b"},
      {"*", false, "*"},
      {"http://x/", false, "http://x/"},
      {"/.", true, "."},
      {"/\x80", false, "/\x80"},  // "/" 后跟续字节，开头那个字符不是 "/"
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(std::string(例.路径)));
    EXPECT_EQ(static_cast<bool>(请求目标安全(串(例.路径))), 例.安全);
    EXPECT_EQ(请求目标转相对路径(串(例.路径)).视图(), 例.相对);
    // States the rule once more with library calls: a leading "/", no ".." anywhere and no
    // backslash. Hence "/file..txt" is refused although its dots are part of a name, while "/."
    // passes.
    EXPECT_EQ(static_cast<bool>(请求目标安全(串(例.路径))),
              static_cast<bool>(术::串开头是它吗("/", 串(例.路径))) &&
                  !static_cast<bool>(术::是子字符串吗("..", 串(例.路径))) &&
                  !static_cast<bool>(术::是子字符串吗("\\", 串(例.路径))));
  }
}

// Only the characters are checked, not the number: twenty nines pass and leading zeros are
// allowed. Fullwidth digits fail, as do signs, spaces and empty text.
TEST(端口文字有效, 只有阿斯基数字) {
  struct {
    std::string_view 文字;
    bool 期望;
  } 用例[] = {{"8000", true}, {"00080", true}, {"0", true},     {"99999999999999999999", true},
              {"", false},    {"+80", false},  {"-1", false},   {" 80", false},
              {"8o", false},  {"８０", false}, {"80 ", false},  {"8\x80", false}};
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(static_cast<bool>(端口文字有效(串(例.文字))), 例.期望);
  }
}

// Neighbouring spaces produce empty segments, and so does a space at either end, so a malformed
// line shows in the count. An empty line gives no segments at all, while a single space gives two.
TEST(请求行, 取行与按空格字符切分同库操作一致) {
  using namespace std::string_literals;
  struct {
    std::string 头;
    std::vector<std::string> 期望;
  } 用例[] = {
      {"GET / HTTP/1.1\r\n\r\n", {"GET", "/", "HTTP/1.1"}},
      {"GET  / HTTP/1.1\r\n\r\n", {"GET", "", "/", "HTTP/1.1"}},
      {"GET / HTTP/1.1 \r\n\r\n", {"GET", "/", "HTTP/1.1", ""}},
      {" GET / HTTP/1.1\r\n\r\n", {"", "GET", "/", "HTTP/1.1"}},
      {"GET /\r\n\r\n", {"GET", "/"}},
      {"GET\t/\tHTTP/1.1\r\n\r\n", {"GET\t/\tHTTP/1.1"}},
      {"\r\n\r\n", {}},
      {" \r\n\r\n", {"", ""}},
      // 空格后紧跟续字节：属于更长的字符，不切
      {"GET /a \x80 HTTP/1.1\r\n\r\n", {"GET", "/a \x80", "HTTP/1.1"}},
      {"\x80\x81GET / HTTP/1.1\r\n\r\n", {"\x80\x81GET", "/", "HTTP/1.1"}},
      {"GET / HTTP/1.1\r\n\x80 x\r\n\r\n", {"GET", "/", "HTTP/1.1\r\n\x80", "x"}},
      {"GET /\0 HTTP/1.1\r\n\r\n"s, {"GET", "/\0"s, "HTTP/1.1"}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.头));
    const std::string_view 行 = 取请求行(例.头);
    // The fast line finder must agree with the general cut at the first CR LF, including where a
    // continuation byte after CR LF makes the line run on to the next one.
    EXPECT_EQ(行, 截断于(术::回车换行, 串(例.头)).视图());
    const 请求行各段 切 = 切分请求行(行);
    // An assertion, because the loop below indexes the expected vector by this count.
    ASSERT_EQ(切.段数, 例.期望.size());
    // 段数 may exceed three, as in "GET  / HTTP/1.1" with its four segments, but only the first
    // three are compared here; the library result below covers the full list.
    for (std::size_t 序 = 0; 序 < 切.段数 && 序 < 3; ++序) EXPECT_EQ(切.段[序], 例.期望[序]);
    // 库的做法：拆成字符，在等于 " " 的字符处分段，再拼回来
    auto 各段 = 标准库::数据结构::多态列工具::元素分隔(
        [](const 字符串& 符) { return 爻(符.视图() == " "); }, 术::串转通字符(串(行)));
    std::vector<std::string> 库结果;
    // Each segment is a list of single characters and has to be joined before it can be compared
    // as text.
    for (const auto& 段 : 各段) 库结果.emplace_back(术::通字符转串(段).视图());
    EXPECT_EQ(库结果, 例.期望);
  }
}

// A raw line feed would split one record into two, and an escape byte could steer the terminal
// that shows the log. The expected texts hold a visible backslash, x and two digits, not the byte
// itself.
TEST(日志行, 控制字节写成小写十六进制而别的原样) {
  using namespace std::string_literals;
  struct {
    // In the row for e7 9b e7 9b ae 9b, the first two bytes are a sequence cut short and are
    // escaped, the next three form 目 and stay, and the last is a stray continuation byte and is
    // escaped.
    std::string 目标, 期望;
  } 用例[] = {
      {"/", "GET /"},
      {"/a\rb\nc", "GET /a\\x0db\\x0ac"},
      {"/\x1b[31mred", "GET /\\x1b[31mred"},
      {"/\x7f\x01\x1f", "GET /\\x7f\\x01\\x1f"},
      {"/\0z"s, "GET /\\x00z"},
      {"/%0A\\x é", "GET /%0A\\x é"},  // 反斜杠、空格、合规的多字节字符都不动
      // C1 控制字符（U+0080–U+009F）与不成合规 UTF-8 的字节逐字节转义；合规的中文、表情、U+00A0 照原样
      {"/\xc2\x9b[2J\xc2\x80\xc2\x9f\xc2\xa0", "GET /\\xc2\\x9b[2J\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
      {"/目\xF0\x9F\x98\x80", "GET /目\xF0\x9F\x98\x80"},
      {"/\x80\xff\xc0\xaf", "GET /\\x80\\xff\\xc0\\xaf"},         // 孤立续字节、0xFF、过长形式
      {"/\xed\xa0\x80\xf4\x90\x80\x80", "GET /\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},  // 代理、超出 U+10FFFF
      {"/\xe7\x9b\xe7\x9b\xae\x9b", "GET /\\xe7\\x9b目\\x9b"},     // 截断的序列；合规字符后多出的续字节
      {"/\xe7\x9b", "GET /\\xe7\\x9b"},                          // 串尾截断
      // 双向格式字符（U+061C、U+200E、U+200F、U+202A–U+202E、U+2066–U+2069）改得了行的显示次序，
      // U+2028、U+2029 在有的查看器里断行：都逐字节转义；紧挨着的 U+200D、U+2030、U+2065、U+206A 照原样
      {"/a\xe2\x80\xae" "b", "GET /a\\xe2\\x80\\xaeb"},
      {"/\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "GET /\\xd8\\x9c\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
      {"/\xe2\x80\xaa\xe2\x80\xad", "GET /\\xe2\\x80\\xaa\\xe2\\x80\\xad"},
      {"/\xe2\x81\xa6\xe2\x81\xa9", "GET /\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"/\xe2\x80\xa8\xe2\x80\xa9", "GET /\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
      {"/\xd8\x9b\xe2\x80\x8d\xe2\x80\xb0\xe2\x81\xa5\xe2\x81\xaa",
       "GET /\xd8\x9b\xe2\x80\x8d\xe2\x80\xb0\xe2\x81\xa5\xe2\x81\xaa"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.目标));
    EXPECT_EQ(日志行("GET", 例.目标).视图(), 例.期望);
  }
}

TEST(响应头, 固定五行与字节计的长度) {
  // 27 is handed in by the caller and printed as given; the function has no body from which to
  // count it.
  EXPECT_EQ(编制响应头(404, "Not Found", "text/plain; charset=utf-8", 27).视图(),
            "HTTP/1.1 404 Not Found\r\nServer: tovra-simple-http-server\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 27\r\n"
            "Connection: close\r\n\r\n");
  // An empty type still keeps its header line, with the space after the colon.
  EXPECT_EQ(编制响应头(200, "OK", "", 0).视图(),
            "HTTP/1.1 200 OK\r\nServer: tovra-simple-http-server\r\nContent-Type: \r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
  // A negative status and a reason containing CR LF are inserted unchanged. The length is 2^32 -
  // 2, which does not fit in 32 signed bits and so shows that it is not cut short.
  EXPECT_EQ(编制响应头(-1, "A\r\nB", "x", 4294967294).视图(),
            "HTTP/1.1 -1 A\r\nB\r\nServer: tovra-simple-http-server\r\nContent-Type: x\r\n"
            "Content-Length: 4294967294\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(失败原因(408).视图(), "Request Timeout");
  EXPECT_EQ(失败原因(413).视图(), "Content Too Large");
  EXPECT_EQ(失败原因(400).视图(), "Bad Request");
  // A status of 0 gets the same text as 400.
  EXPECT_EQ(失败原因(0).视图(), "Bad Request");
}

// The dot belongs to the match, so "/r/html" has no known type, and only the very end counts, so
// "a.json.bak" has none either. Capitals do not match.
TEST(资源种类, 按结尾区分大小写) {
  struct {
    std::string_view 路径, 种类;
  } 用例[] = {
      {"/r/a.html", "text/html; charset=utf-8"},
      {"/r/page.htm", "text/html; charset=utf-8"},
      {"/r/style.css", "text/css; charset=utf-8"},
      {"/r/app.js", "text/javascript; charset=utf-8"},
      {"/r/d.json", "application/json; charset=utf-8"},
      {"/r/i.svg", "image/svg+xml"},
      {"/r/f.xml", "application/xml; charset=utf-8"},
      {"/r/notes.txt", "text/plain; charset=utf-8"},
      {"/r/notes.md", "text/plain; charset=utf-8"},
      {"/r/data.JSON", "application/octet-stream"},
      {"/r/a.HTML", "application/octet-stream"},
      {"/r/a.json.bak", "application/octet-stream"},
      {"/r/archive.tar.gz", "application/octet-stream"},
      {"/r/html", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.路径));
    EXPECT_EQ(资源种类(串(例.路径)).视图(), 例.种类);
  }
}

TEST(转义网页文字, 同四次依次替换) {
  const std::string_view 用例[] = {"", "abc", "a<b>&c\"", "&amp;", "'单引号' é \x01", "<<>>&&\"\""};
  for (std::string_view 文字 : 用例) {
    SCOPED_TRACE(std::string(文字));
    字符串 库 = 串(文字);
    // The ampersand has to come first. If "<" were replaced before it, the "&" of "&lt;" would be
    // escaped again and give "&amp;lt;". For the same reason an input of "&amp;" becomes
    // "&amp;amp;".
    库 = 术::串查找替换(库, "&", "&amp;");
    库 = 术::串查找替换(库, "<", "&lt;");
    库 = 术::串查找替换(库, ">", "&gt;");
    库 = 术::串查找替换(库, "\"", "&quot;");
    EXPECT_EQ(转义网页文字(串(文字)).视图(), 库.视图());
  }
  EXPECT_EQ(转义网页文字("a<b>&c\"").视图(), "a&lt;b&gt;&amp;c&quot;");
}

TEST(链接百分号编码, 控制字节空格与有别的意思的字节编码而别的原样) {
  // "%" is encoded as well, so that decoding gives the name back: 网址百分号解码 turns "%25" into "%" and
  // does not scan the result again. "?" and "#" would otherwise end the path.
  EXPECT_EQ(链接百分号编码("/a%b?c#d").视图(), "/a%25b%3Fc%23d");
  // Characters special to HTML stay here; 目录条目网页 gives them their entities.
  EXPECT_EQ(链接百分号编码("/ é+&<>\"'").视图(), "/%20é+&<>\"'");
  EXPECT_EQ(链接百分号编码("").视图(), "");
  EXPECT_EQ(链接百分号编码("\t\n\r\x01\x1f\x7f\\").视图(), "%09%0A%0D%01%1F%7F%5C");
  // 边界：0x20 与 0x7F 编码，0x21、0x7E 与 0x80 以上原样
  EXPECT_EQ(链接百分号编码("\x1f\x20\x21~\x7f\x80\xff").视图(), "%1F%20!~%7F\x80\xff");
}

namespace {
// Keeps the order of the items, which the tests rely on when they compare whole pages.
列<目录条目> 条目(std::initializer_list<std::pair<std::string_view, bool>> 各项) {
  std::vector<目录条目> 向量;
  for (auto [名, 是文件夹] : 各项) 向量.emplace_back(串(名), 爻(是文件夹));
  return 列<目录条目>::从向量(std::move(向量));
}
// Ends just before the target, so each expected page goes on with its own path.
constexpr std::string_view 页头 = "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 ";
}  // namespace

TEST(目录页, 整页的字节) {
  // The "." and ".." entries are left out, so a folder holding nothing else gives an empty list.
  EXPECT_EQ(编制目录网页("/empty/", 条目({{".", true}, {"..", true}})).视图(),
            std::string(页头) + "/empty/</title></head><body><h1>目录 /empty/</h1><ul></ul></body></html>");
  // Items appear in the order given, not sorted, and names starting with a dot are listed too.
  EXPECT_EQ(编制目录网页("/", 条目({{"a.txt", false}, {"img", true}, {".hidden", false}})).视图(),
            std::string(页头) +
                "/</title></head><body><h1>目录 /</h1><ul>"
                "<li><a href=\"/a.txt\">a.txt</a></li>"
                "<li><a href=\"/img/\">img/</a></li>"
                "<li><a href=\"/.hidden\">.hidden</a></li></ul></body></html>");
  // The target is taken as plain text, not as HTML, so its "&" is escaped in both title and
  // heading.
  EXPECT_EQ(编制目录网页("/&amp;", 条目({})).视图(),
            std::string(页头) + "/&amp;amp;</title></head><body><h1>目录 /&amp;amp;</h1><ul></ul></body></html>");
}

// The link gets both percent encoding and HTML escaping, the visible name only the latter:
// "50%?#x" links to "/50%25%3F%23x" but is shown unchanged. "/docs" and "/docs/" lead to the same
// links.
TEST(目录页, 条目的链接与显示名) {
  struct {
    std::string_view 目标;
    std::string_view 名;
    bool 是文件夹;
    std::string_view 期望;
  } 用例[] = {
      {"/docs/", "a.txt", false, "<li><a href=\"/docs/a.txt\">a.txt</a></li>"},
      {"/docs", "a.txt", false, "<li><a href=\"/docs/a.txt\">a.txt</a></li>"},
      {"/docs", "img", true, "<li><a href=\"/docs/img/\">img/</a></li>"},
      {"/", "\"a<b>&c\"", false,
       "<li><a href=\"/&quot;a&lt;b&gt;&amp;c&quot;\">&quot;a&lt;b&gt;&amp;c&quot;</a></li>"},
      // 链接里 "%"、"?"、"#" 编码，显示名不动；目录本身的名字里有也一样
      {"/", "50%?#x", false, "<li><a href=\"/50%25%3F%23x\">50%?#x</a></li>"},
      {"/a#b%c/", "d", true, "<li><a href=\"/a%23b%25c/d/\">d/</a></li>"},
      {"/", "é 空格", false, "<li><a href=\"/é%20空格\">é 空格</a></li>"},
      // 控制字节只在链接里编码，显示名里原样（只做网页转义）
      {"/t\tab/", "a\nb\r&", false, "<li><a href=\"/t%09ab/a%0Ab%0D&amp;\">a\nb\r&amp;</a></li>"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.目标) + " " + std::string(例.名));
    EXPECT_EQ(目录条目网页(串(例.目标), 条目({{例.名, 例.是文件夹}})).视图(), 例.期望);
  }
  // Leaving out the dot entries does not disturb the others: b still comes before a.
  EXPECT_EQ(目录条目网页("/", 条目({{"..", true}, {"b", false}, {".", true}, {"a", true}})).视图(),
            "<li><a href=\"/b\">b</a></li><li><a href=\"/a/\">a/</a></li>");
}
