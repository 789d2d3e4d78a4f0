/*
 * Tests a plain-text HTTP client from its pure functions up to real exchanges on the loopback
 * interface. The first tests feed tables of text to the URL, request and response functions and
 * compare the result or the failure message. The later ones start a 造答服务器 with a scripted
 * behaviour, run one request against it, and check the response, the requests the server recorded
 * or the number of its connections. 失败消息 turns a thrown failure into text so that one table can
 * hold both outcomes. Several tests also compare open descriptors or peak memory before and after,
 * and take the first reading ahead of the work they measure.
 */
#include "标准库/网络/超文本传输协议.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <iterator>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"
#include "tests/描述符计数.hpp"
#include "tests/工具/临时文件夹.hpp"
#include "tests/工具/事故消息.hpp"
#include "tests/工具/进程状态.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace 标准库::网络::超文本传输协议;
using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using 测试::造答服务器;
using 测试工具::打开的描述符数;

// Limit for a single wait, not for the whole request. It is long enough that an expected success
// does not reach it, and tests that want a timeout pass a small value of their own or a total
// limit below it.
constexpr 整数 测试超时毫秒 = 5000;

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// 体抛出的消息；体正常返回时给“没有失败”，好与表里的期望放在一起比。
template <class 体类>
std::string 失败消息(体类 体) {
  return 测试工具::事故消息(体).value_or("没有失败");
}

// Expected messages are built from the error number, so they follow the wording of the system the
// test runs on.
std::string 系统说明(int 错误号) { return std::strerror(错误号); }

// ——— 网址 ———

TEST(解析明文网址, 各种网址) {
  // The fragment is still part of 目标 at this stage; 编制请求 removes it later. A missing port becomes
  // 80, and leading zeros are harmless, so 0080 is 80 as well.
  struct {
    std::string_view 网址, 主机;
    整数 端口;
    std::string_view 目标;
  } 用例[] = {
      {"http://h", "h", 80, "/"},
      {"http://h/", "h", 80, "/"},
      {"http://h:8080/a/b?x=1#y", "h", 8080, "/a/b?x=1#y"},
      {"http://例子.中国:65535", "例子.中国", 65535, "/"},
      {"http://h:1/?", "h", 1, "/?"},
      {"http://[::1]:8080/x", "[::1]", 8080, "/x"},
      {"http://[::1]/", "[::1]", 80, "/"},  // 方括号里的冒号不分端口
      {"http://[fe80::1:2]", "[fe80::1:2]", 80, "/"},
      {"http://h:0080/", "h", 80, "/"},
      // 主机与端口到第一个 "/"、"?" 或 "#" 为止；目标不以 "/" 起时补上
      {"http://h?q=/p", "h", 80, "/?q=/p"},
      {"http://127.0.0.1:23088?x", "127.0.0.1", 23088, "/?x"},
      {"http://h#frag", "h", 80, "/#frag"},
      {"http://[::1]:8?x#y", "[::1]", 8, "/?x#y"},
      {"http://h/a?b/c#d?e", "h", 80, "/a?b/c#d?e"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.网址));
    const 网址信息 信息 = 解析明文网址(串(例.网址));
    EXPECT_EQ(信息.主机.视图(), 例.主机);
    EXPECT_EQ(信息.端口, 例.端口);
    EXPECT_EQ(信息.目标.视图(), 例.目标);
  }
}

TEST(解析明文网址, 拒绝的网址) {
  struct {
    std::string_view 网址, 消息;
  } 用例[] = {
      {"https://h/", "目前只支持以 http:// 开头的明文网址"},
      {"HTTP://h/", "目前只支持以 http:// 开头的明文网址"},
      {"h/", "目前只支持以 http:// 开头的明文网址"},
      {"http://", "网址缺少主机"},
      {"http:///x", "网址缺少主机"},
      {"http://:80/", "网址缺少主机"},
      {"http://:0/", "网址缺少主机"},
      {"http://h:0/", "网址端口超出范围"},
      {"http://h:70000/", "网址端口超出范围"},
      {"http://h:65536", "网址端口超出范围"},
      {"http://h:/", "网址端口超出范围"},
      {"http://h:abc/", "网址端口超出范围"},
      {"http://h:-80/", "网址端口超出范围"},
      {"http://h:80abc/", "网址端口超出范围"},  // 端口只能是 ASCII 数字
      {"http://h: 80/", "网址端口超出范围"},
      {"http://h:+80/", "网址端口超出范围"},
      {"http://h:8 0/", "网址端口超出范围"},
      {"http://h:\xd9\xa8\xd9\xa0/", "网址端口超出范围"},  // 别的文字里的数字也不算
      {"http://h:99999999999999999999999/", "网址端口超出范围"},
      {"http://[::1/", "网址中的方括号不成对"},
      {"http://[]:80/", "网址缺少主机"},
      {"http://[::1]x/", "网址端口超出范围"},
      {"http://[::1]:/", "网址端口超出范围"},
      {"http://[::1]:8a/", "网址端口超出范围"},
      {"http://?x", "网址缺少主机"},
      {"http://h:?x", "网址端口超出范围"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.网址));
    EXPECT_EQ(失败消息([&] { (void)解析明文网址(串(例.网址)); }), 例.消息);
  }
}

// ——— 编制请求 ———

TEST(编制请求, 固定三行在前而调用者的标头按次序在后) {
  // Port 80 is left out of the Host line, while any other port, such as 8080 below, is written
  // after the host.
  EXPECT_EQ(编制请求("GET", "h", 80, "/", {}, "").视图(),
            "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(编制请求("GET", "h", 8080, "/a?b", {}, "").视图(),
            "GET /a?b HTTP/1.1\r\nHost: h:8080\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  // A Host header from the caller does not replace the fixed one: both lines are sent, the fixed
  // one first. An empty value still yields a line, with the space after its colon.
  const 列<标头> 标头们 = 列<标头>::从向量({{"X-A", "1"}, {"Host", "别处"}, {"X-B", ""}});
  // Content-Length counts bytes and not characters: the three characters of the body take three
  // bytes each in UTF-8, hence 9.
  EXPECT_EQ(编制请求("POST", "h", 80, "/p", 标头们, "你好吗").视图(),
            "POST /p HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 9\r\n"
            "X-A: 1\r\nHost: 别处\r\nX-B: \r\n\r\n你好吗");
  EXPECT_EQ(编制标头们({}).视图(), "");
  EXPECT_EQ(主机标头值("[::1]", 8080).视图(), "[::1]:8080");
}

// 片段不出去；不能出现在请求目标里的字节写成 %XX（大写），已有的 %XX 与查询照旧。
TEST(编制请求, 目标去掉片段并编码不许有的字节) {
  // A percent sign passes through even when no valid hex digits follow, as in "%zz%", so text that
  // is already encoded is not encoded twice. Non-ASCII text is encoded byte by byte: 路 is E8 B7
  // AF.
  struct {
    std::string_view 目标, 送出;
  } 用例[] = {
      {"/a.txt#frag", "/a.txt"},
      {"/a?q=1#f#g", "/a?q=1"},
      {"/#", "/"},
      {"/a b", "/a%20b"},
      {"/路径", "/%E8%B7%AF%E5%BE%84"},
      {"/%41%e9%zz%", "/%41%e9%zz%"},
      {"/\"<>\\^`{|}", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"/\x01\x1f\x7f\x80\xff\t", "/%01%1F%7F%80%FF%09"},
      {"/a?b=c d&e=\"f\"", "/a?b=c%20d&e=%22f%22"},
      {"/!$&'()*+,;=:@~-._[]", "/!$&'()*+,;=:@~-._[]"},
      {"/\xe9#\xe9", "/%E9"},  // 按字节找 "#"：后面跟着续字节也是片段的开始
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(std::string(例.目标)));
    EXPECT_EQ(编制请求("GET", "h", 80, 串(例.目标), {}, "").视图(),
              "GET " + std::string(例.送出) + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  }
  // The sv suffix keeps the bytes after the embedded zero, which a plain C string would lose. The
  // newline is refused and not encoded, although the zero byte alone becomes %00 in the next
  // check.
  EXPECT_EQ(失败消息([] { (void)编制请求("GET", "h", 80, 串("/a\0b\n"sv), {}, ""); }), "请求目标中不可含有换行符");
  EXPECT_EQ(编制请求("GET", "h", 80, 串("/a\0b"sv), {}, "").视图().substr(0, 12), "GET /a%00b H");
}

TEST(编制请求, 换行和冒号在连接之前就被拒绝) {
  // Rows with two faults settle which one is reported: method and host are checked before the
  // target, and newlines in a header before the colon in its name.
  struct {
    std::string_view 方法, 主机, 目标, 标头名, 标头值, 消息;
  } 用例[] = {
      {"GE\nT", "h", "/", "X", "v", "请求方法和主机中不可含有换行符"},
      {"GET", "h\r", "/", "X", "v", "请求方法和主机中不可含有换行符"},
      {"GET\r\n", "h", "/\n", "X", "v", "请求方法和主机中不可含有换行符"},  // 先查方法
      {"GET", "h", "/a\r\nX-Evil: 1", "X", "v", "请求目标中不可含有换行符"},
      {"GET", "h", "/", "X\n", "v", "标头中不可含有换行符"},
      {"GET", "h", "/", "X", "v\r\nX-Evil: 1", "标头中不可含有换行符"},
      {"GET", "h", "/", "X:\n", "v", "标头中不可含有换行符"},  // 先查换行
      {"GET", "h", "/", "X:Y", "v", "标头名称中不可含有冒号"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.消息));
    // The bad header stands second, behind a good one, so a check that looked only at the first
    // header would not pass.
    const 列<标头> 标头们 = 列<标头>::从向量({{"A", "1"}, {串(例.标头名), 串(例.标头值)}});
    EXPECT_EQ(失败消息([&] { (void)编制请求(串(例.方法), 串(例.主机), 80, 串(例.目标), 标头们, ""); }),
              例.消息);
  }
  // 请求不对时一个连接也不开：端口上没人听，出事的却是请求本身
  EXPECT_EQ(失败消息([] { (void)发送请求("GET", "127.0.0.1", 1, "/\n", {}, "", 测试超时毫秒); }),
            "请求目标中不可含有换行符");
  EXPECT_EQ(失败消息([] { (void)请求网址("GET\n", "http://127.0.0.1:1/", {}, "", 测试超时毫秒); }),
            "请求方法和主机中不可含有换行符");
}

// 主机里的零字节：连接只看得见它前面的 127.0.0.1，Host 里却是整个文字。一个连接也不开。
TEST(编制请求, 主机含零字节时连接之前就被拒绝) {
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\n\r\n"));
  // The s suffix is needed so that the text continues past the zero byte; otherwise the rest of
  // the host and the port would be cut off and the test would ask for something else.
  const std::string 网址 = "http://127.0.0.1\0evil.example:"s + std::to_string(服务器.端口()) + "/";
  EXPECT_EQ(失败消息([&] { (void)获取(串(网址)); }), "主机中不可含有零字节");
  EXPECT_EQ(失败消息([] { (void)编制请求("GET", 串("h\0"sv), 80, "/", {}, ""); }), "主机中不可含有零字节");
  EXPECT_EQ(服务器.连接数(), 0u);
  (void)获取(串(服务器.网址()));  // 服务器一次一个连接：这一个之前的若连上过，这里就不是 1
  EXPECT_EQ(服务器.连接数(), 1u);
}

TEST(含换行吗, 回车或换行的字节) {
  EXPECT_EQ(含换行吗("a\rb"), 阳);
  EXPECT_EQ(含换行吗("\n"), 阳);
  EXPECT_EQ(含换行吗("a\tb    c"), 阴);
  EXPECT_EQ(含换行吗(""), 阴);
}

// ——— 解析响应 ———

TEST(解析状态行, 各种状态行) {
  // The reason is everything after the second space, so a further space belongs to it, and a line
  // that ends right after that space has an empty reason. The version after "HTTP/" is not
  // examined.
  struct {
    std::string_view 行;
    整数 状态码;
    std::string_view 原因;
  } 用例[] = {
      {"HTTP/1.1 200 OK", 200, "OK"},
      {"HTTP/1.1 204 ", 204, ""},
      {"HTTP/1.0 404 Not Found", 404, "Not Found"},
      {"HTTP/1.1 100 x", 100, "x"},
      {"HTTP/1.1 599  两个空格", 599, " 两个空格"},
      {"HTTP/ 301 Moved", 301, "Moved"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.行));
    const auto [状态码, 原因] = 解析状态行(串(例.行));
    EXPECT_EQ(状态码, 例.状态码);
    EXPECT_EQ(原因.视图(), 例.原因);
  }
}

TEST(解析状态行, 拒绝的状态行) {
  struct {
    // "HTTP/1.1 204" fails for want of the second space, while "HTTP/1.1 204 " in the table above
    // is accepted. The code needs exactly three digits and a value from 100 to 599, so 099 has the
    // right length but is still out of range.
    std::string_view 行, 消息;
  } 用例[] = {
      {"HTTP/1.1 204", "响应状态行缺少原因短语"},
      {"HTTP/1.1", "响应状态行缺少状态码"},
      {"", "响应状态行缺少协议版本"},
      {"http/1.1 200 OK", "响应状态行缺少协议版本"},
      {"ICY 200 OK", "响应状态行缺少协议版本"},
      {"HTTP/1.1 99 x", "响应状态码超出范围"},
      {"HTTP/1.1 600 x", "响应状态码超出范围"},
      {"HTTP/1.1 abc OK", "响应状态码超出范围"},
      {"HTTP/1.1  200 OK", "响应状态码超出范围"},  // 状态码是两个空格之间的空文字
      {"HTTP/1.1 200abc OK", "响应状态码超出范围"},  // 恰好三个数字
      {"HTTP/1.1 +200 OK", "响应状态码超出范围"},
      {"HTTP/1.1 0200 OK", "响应状态码超出范围"},
      {"HTTP/1.1 20 OK", "响应状态码超出范围"},
      {"HTTP/1.1 099 OK", "响应状态码超出范围"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.行));
    EXPECT_EQ(失败消息([&] { (void)解析状态行(串(例.行)); }), 例.消息);
  }
}

TEST(解析标头行, 名称原样而值只去开头的空格) {
  // Only spaces directly after the first colon are removed. Trailing spaces, tabs and later colons
  // belong to the value, and the name may even be empty.
  struct {
    std::string_view 行, 名称, 值;
  } 用例[] = {
      {"Content-Type:text/plain", "Content-Type", "text/plain"},
      {"X-A:   v  ", "X-A", "v  "},
      {"X:\tv", "X", "\tv"},          // 制表符留着
      {"X: \t v", "X", "\t v"},
      {" Pad : v", " Pad ", "v"},    // 名称不修剪
      {"A:b:c", "A", "b:c"},
      {"X:", "X", ""},
      {": v", "", "v"},
      {"X: \x80v", "X", " \x80v"},  // 空格后跟续字节：那是另一个字符
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.行));
    EXPECT_EQ(解析标头行(串(例.行)), (标头{串(例.名称), 串(例.值)}));
  }
  EXPECT_EQ(失败消息([] { (void)解析标头行("no colon here"); }), "无效响应标头：no colon here");
  // 单独的回车或换行：留在值里就成了服务器没发过的标头行
  EXPECT_EQ(失败消息([] { (void)解析标头行("X: a\nSet-Cookie: b"); }), "无效响应标头：X: a\nSet-Cookie: b");
  EXPECT_EQ(失败消息([] { (void)解析标头行("X: a\rb"); }), "无效响应标头：X: a\rb");
  EXPECT_EQ(去除开头空白("        x").视图(), "x");
  EXPECT_EQ(去除开头空白("   ").视图(), "");
}

TEST(解析响应, 头与正文) {
  // The literal contains a zero byte inside the body, and the comparison below expects the text
  // after it, so the conversion to 字符串 must take the full length of the literal.
  const 响应 答 = 解析响应(
      "HTTP/1.1 200 OK\r\nContent-Type:text/plain\r\nX-A:   v  \r\n\r\n正文\r\n\r\n里也有空行\0零");
  EXPECT_EQ(答.状态码, 200);
  EXPECT_EQ(答.原因短语.视图(), "OK");
  EXPECT_EQ(答.标头们, 列<标头>::从向量({{"Content-Type", "text/plain"}, {"X-A", "v  "}}));
  EXPECT_EQ(答.正文.视图(), "正文\r\n\r\n里也有空行\0零"sv);

  const 响应 空的 = 解析响应("HTTP/1.1 204 \r\n\r\n");
  EXPECT_EQ(空的, (响应{204, "", {}, ""}));

  // 1xx 的中间答复（101 除外）读过就丢；折行以一个空格接上
  EXPECT_EQ(解析响应("HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n \t c\r\n\r\nz"),
            (响应{200, "OK", 列<标头>::从向量({{"A", "b c"}}), "z"}));

  // 头的结束就是那四个字节：以续字节开头的二进制正文也从那里起
  const 响应 二进制 = 解析响应(串("HTTP/1.1 200 OK\r\n\r\n\x80\x81\r\n\r\n\xBF"));
  EXPECT_EQ(二进制.正文.视图(), "\x80\x81\r\n\r\n\xBF");

  // The end marker must be exactly CRLF CRLF. In the row with "\r\n\r\r\n\r\n" the first four
  // bytes do not qualify, so the head runs on to the last four and leaves a line holding a single
  // carriage return, which has no colon.
  struct {
    std::string_view 原始, 消息;
  } 坏的[] = {
      {"", "响应中没有标头结束标记"},
      {"HTTP/1.1 200 OK\r\n", "响应中没有标头结束标记"},
      {"HTTP/1.1 200 OK\r\nX: 1\n\n", "响应中没有标头结束标记"},
      {"\r\n\r\n", "响应状态行缺少协议版本"},
      {"HTTP/1.1 200 OK\r\nbroken\r\n\r\n", "无效响应标头：broken"},
      {"HTTP/1.1 200 OK\r\n\r\n\r\n", "没有失败"},  // 空行之后都是正文
      {"HTTP/1.1 200 OK\r\nX: 1\r\n\r\r\n\r\n", "无效响应标头：\r"},
      {"HTTP/1.1 100 Continue\r\n\r\n", "响应中没有标头结束标记"},  // 中间答复之后没有最终的答复
      {"HTTP/1.1 100 Continue\r\nbad\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", "无效响应标头：bad"},
      {"HTTP/1.1 200 OK\r\n folded\r\n\r\n", "无效响应标头： folded"},  // 第一行没有可接的
  };
  for (const auto& 例 : 坏的) {
    SCOPED_TRACE(std::string(例.原始));
    EXPECT_EQ(失败消息([&] { (void)解析响应(串(例.原始)); }), 例.消息);
  }
}

// 照字面的定义：找第一处，前面的是一段，后面的部分再分。
std::vector<std::string> 照定义分隔(const 字符串& 分隔符, const 字符串& 内容) {
  namespace 术 = 标准库::数据结构::字符串术;
  // N separators give N + 1 pieces, so empty content yields one empty piece and a trailing
  // separator yields an empty last one. The separator must not be empty, or 剩下 would never get
  // shorter and the loop would not end.
  std::vector<std::string> 各段;
  字符串 剩下 = 内容;
  for (;;) {
    const 可选值<整数> 处 = 术::串从左搜索单个(分隔符, 剩下);
    if (!处) break;
    各段.emplace_back(术::获取子字符串(0, *处, 剩下).视图());
    剩下 = 术::获取子字符串(*处 + 术::串长度(分隔符), 术::串长度(剩下), 剩下);
  }
  各段.emplace_back(剩下.视图());
  return 各段;
}

TEST(按字符串分隔, 与照定义分出的段相同) {
  // Matches do not overlap and are taken from the left: "aaa" split by "aa" gives "" and "a", and
  // "aabab" split by "ab" gives "a", "" and "". The literals after \x80 are written apart because
  // a following a or b would be read as another hex digit.
  struct {
    std::string_view 分隔符, 内容;
  } 用例[] = {
      {"\r\n", ""},
      {"\r\n", "a"},
      {"\r\n", "a\r\n"},
      {"\r\n", "\r\n\r\n"},
      {"\r\n", "a\r\nb\r\n\r\nc"},
      {"aa", "aaa"},
      {"aa", "aaaa"},
      {"ab", "aabab"},
      {"é", "aébé"},
      {"\r\n", "a\r\n\x80" "b\r\nc"},  // "\n\x80" 是一个字符：那里不分
      {"\x80", "\x80" "a\x80"},          // 续字节开头的分隔符只配得上串首
      {"\xC3", "\xC3\xA9\xC3"},          // 半个字符不算
      {"长分隔符号", "甲长分隔符号乙长分隔符号"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::Message() << "分隔符 " << 例.分隔符 << " 内容 " << 例.内容);
    std::vector<std::string> 得到;
    for (const 字符串& 段 : 按字符串分隔(串(例.分隔符), 串(例.内容))) 得到.emplace_back(段.视图());
    EXPECT_EQ(得到, 照定义分隔(串(例.分隔符), 串(例.内容)));
  }
  EXPECT_EQ(失败消息([] { (void)按字符串分隔("", "abc"); }), "分隔符不可为空");
}

TEST(解析响应, 十万个标头行) {
  std::string 原始 = "HTTP/1.1 200 OK\r\n";
  constexpr int 行数 = 100000;
  // Two spaces follow the colon, so the sampled values also show that the whole run of spaces is
  // removed.
  for (int 第 = 0; 第 < 行数; ++第) 原始 += "X-" + std::to_string(第) + ":  值" + std::to_string(第) + "\r\n";
  原始 += "\r\n正文";
  const 响应 答 = 解析响应(串(原始));
  ASSERT_EQ(答.标头们.长度(), 行数);
  int 第 = 0;
  for (const 标头& 一个 : 答.标头们) {
    // Checks a sample of the lines, indexes 0, 9973, 19946 and so on plus the last one, which is
    // enough to reveal a shift without a hundred thousand pairs of assertions.
    if (第 % 9973 == 0 || 第 == 行数 - 1) {
      EXPECT_EQ(一个.名称.视图(), "X-" + std::to_string(第));
      EXPECT_EQ(一个.值.视图(), "值" + std::to_string(第));
    }
    ++第;
  }
  EXPECT_EQ(答.正文.视图(), "正文");
}

// 大的正文与原始响应共用一块；小的正文复制出来，不留住整个头。
TEST(解析响应, 大正文不复制) {
  const std::string 头 = "HTTP/1.1 200 OK\r\n\r\n";
  const 字符串 原始 = 串(头 + std::string(1 << 20, 'x'));
  // Comparing addresses shows that nothing was copied: the one-megabyte body must begin 19 bytes
  // into the raw response, right behind the head.
  EXPECT_EQ(解析响应(原始).正文.数据(), 原始.数据() + 头.size());
  const 字符串 头大 = 串("HTTP/1.1 200 OK\r\nX: " + std::string(1000, 'y') + "\r\n\r\nz");
  const 响应 答 = 解析响应(头大);
  EXPECT_EQ(答.正文.视图(), "z");
  // The body "z" is the last byte of the raw text. If it pointed there, this single byte would
  // keep the whole thousand-byte head in memory.
  EXPECT_NE(答.正文.数据(), 头大.数据() + 头大.大小() - 1);
}

// ——— 回环上的真实交换 ———

TEST(真实交换, 获取与提交) {
  // No length is announced, so the body lasts until the server closes. The s suffix keeps the zero
  // byte in the middle of it.
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B:2\r\n\r\n答\0复"s));
  const 响应 答 = 获取(串(服务器.网址("/路径?q=1#f")));
  EXPECT_EQ(答, (响应{200, "OK", 列<标头>::从向量({{"X-A", "1"}, {"X-B", "2"}}), 串("答\0复"s)}));

  const 响应 交 = 提交(串(服务器.网址("/收")), "正文");
  EXPECT_EQ(交.状态码, 200);

  const 响应 带标头 = 请求网址("PUT", 串(服务器.网址()), 列<标头>::从向量({{"X-Y", "z"}}), "", 测试超时毫秒);
  EXPECT_EQ(带标头.正文, 答.正文);

  const std::string 主机 = "Host: 127.0.0.1:" + std::to_string(服务器.端口()) + "\r\n";
  // Whole requests are compared byte for byte and in order of arrival, so an extra, missing or
  // reordered header shows up here.
  const std::vector<std::string> 期望{
      "GET /%E8%B7%AF%E5%BE%84?q=1 HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 0\r\n\r\n",
      "POST /%E6%94%B6 HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 6\r\n\r\n正文",
      "PUT / HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 0\r\nX-Y: z\r\n\r\n",
  };
  EXPECT_EQ(服务器.请求们(), 期望);
}

TEST(真实交换, 分成许多小段慢慢到的答复) {
  std::string 文字 = "HTTP/1.1 200 OK\r\nX-Long: ";
  文字 += std::string(300, 'v') + "\r\n\r\n";
  // The body holds the byte values 0 to 199, among them zero, carriage return, line feed and bytes
  // that are not valid UTF-8, so it has to be treated as plain bytes.
  for (int 第 = 0; 第 < 200; ++第) 文字 += static_cast<char>(第);
  // Pieces of seven bytes make the long header line and the body arrive over many reads, so the
  // client has to carry a partial line from one read to the next.
  造答服务器 服务器(测试::分段发(文字, 7, 500us));
  const 响应 答 = 获取(串(服务器.网址()));
  ASSERT_EQ(答.标头们.长度(), 1);
  EXPECT_EQ(答.标头们.头().值.视图(), std::string(300, 'v'));
  EXPECT_EQ(答.正文.视图(), std::string_view(文字).substr(文字.size() - 200));
}

TEST(真实交换, 答错的服务器) {
  struct {
    // An empty answer counts too: a server that closes without sending anything is reported as a
    // head without an end marker.
    std::string_view 答复, 消息;
  } 用例[] = {
      {"HTTP/1.1 200 OK\r\nX: y", "响应中没有标头结束标记"},
      {"HTTP/1.1 200 OK\r\n", "响应中没有标头结束标记"},
      {"", "响应中没有标头结束标记"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "响应状态码超出范围"},
      {"SSH-2.0-x\r\n\r\n", "响应状态行缺少协议版本"},
      {"HTTP/1.1 200 OK\r\nno-colon\r\n\r\nbody", "无效响应标头：no-colon"},
      // 标头行里单独的换行或回车：不然就多出服务器没发过的标头行
      {"HTTP/1.1 200 OK\r\nX: a\nSet-Cookie: evil\r\n\r\n", "无效响应标头：X: a\nSet-Cookie: evil"},
      {"HTTP/1.1 200 OK\r\nX: a\rb\r\n\r\n", "无效响应标头：X: a\rb"},
      {"HTTP/1.1 200abc OK\r\n\r\n", "响应状态码超出范围"},  // 状态码恰好三个数字
      {"HTTP/1.1 +200 OK\r\n\r\n", "响应状态码超出范围"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.答复));
    造答服务器 服务器(测试::照发(std::string(例.答复)));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), 例.消息);
  }
}

// 各种服务器都会答的：中间答复、折行；客户端送出的目标不带片段、编了码，"host:port?q" 也问 "/?q"。
TEST(真实交换, 中间答复与折行) {
  // In the folding row "one", "two " and "three" are joined by one space each. The space that
  // already ended the second line stays, so the value has two spaces before "three". The length in
  // the 103 answer must not leak into the 204 that follows it.
  struct {
    std::string_view 说明;
    std::string 答复;
    整数 状态码;
    列<标头> 标头们;
    std::string 正文;
  } 用例[] = {
      {"1xx 之后是 200", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200,
       列<标头>::从向量({{"Content-Length", "2"}}), "ok"},
      {"两个 1xx，说的长度不算", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\nContent-Length: 5\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n",
       204, {}, ""},
      {"101 就是最终的答复", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n别的协议", 101,
       列<标头>::从向量({{"Upgrade", "x"}}), ""},
      {"折行以一个空格接上", "HTTP/1.1 200 OK\r\nX-A: one\r\n  two \r\n\tthree\r\nContent-Length: 1\r\n\r\nz", 200,
       列<标头>::从向量({{"X-A", "one two  three"}, {"Content-Length", "1"}}), "z"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    // The server keeps the connection open after sending, so the client has to see for itself that
    // the answer is complete; one that waited for a close would time out.
    造答服务器 服务器(测试::发后不关(例.答复));
    const 响应 答 = 请求网址("GET", 串(服务器.网址()), {}, "", 测试超时毫秒);
    EXPECT_EQ(答.状态码, 例.状态码);
    EXPECT_EQ(答.标头们, 例.标头们);
    EXPECT_EQ(答.正文.视图(), 例.正文);
  }
}

TEST(真实交换, 送出的目标去掉片段并编码) {
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\n\r\n"));
  const std::string 址 = "http://127.0.0.1:" + std::to_string(服务器.端口());
  struct {
    std::string 网址, 请求行;
  } 用例[] = {
      {址 + "/a.txt#frag", "GET /a.txt HTTP/1.1"},
      {址 + "/有 空格.txt?q=一#二", "GET /%E6%9C%89%20%E7%A9%BA%E6%A0%BC.txt?q=%E4%B8%80 HTTP/1.1"},
      {址 + "?x", "GET /?x HTTP/1.1"},
      {址 + "#f", "GET / HTTP/1.1"},
      {址 + "/%7E{x}", "GET /%7E%7Bx%7D HTTP/1.1"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.网址);
    (void)获取(串(例.网址));
    // One server serves all rows, and its list of requests grows with each of them, so the current
    // request is the last entry.
    const std::string 请求 = 服务器.请求们().back();
    EXPECT_EQ(请求.substr(0, 请求.find("\r\n")), 例.请求行);
  }
}

// 服务器先发 开头，再一遍遍地发 一段，直到客户端关了连接（最多五秒）。
测试::造答服务器::答法 没完没了(std::string 开头, std::string 一段) {
  // Captures by value, because the handler runs in the server after this function has returned and
  // its parameters are gone.
  return [=](int 连接, const std::string&) {
    测试::全送(连接, 开头);
    // The deadline ends the handler even if the client never closes. MSG_NOSIGNAL matters just as
    // much: writing to a closed connection then returns an error and does not raise SIGPIPE, which
    // would end the test process.
    const auto 截止 = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < 截止)
      if (::send(连接, 一段.data(), 一段.size(), MSG_NOSIGNAL) <= 0) return;
  };
}

// VmHWM is the highest resident size the process has reached, so a difference between two readings
// also catches memory that was released again in between.
long 峰值常驻千字节() { return static_cast<long>(测试工具::状态千字节("VmHWM")); }

// 没完没了的头、块大小行与尾部标头：不论调用者给不给限制，都在固定的上限处失败，内存不跟着长。
TEST(真实交换, 没有尽头的头与框架行有固定的上限) {
  const std::string 分块 = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each row sends 开头 once and then repeats 一段 without ever supplying the end the client is
  // looking for. Interim answers are each complete in themselves, yet they count together towards
  // the limit for the head.
  struct {
    std::string_view 说明;
    std::string 开头, 一段, 消息;
  } 用例[] = {
      {"标头行没完", "HTTP/1.1 200 OK\r\n", "X-Endless: aaaaaaaaaaaaaaaaaaaa\r\n", "响应头超过 262144 字节"},
      {"一行没完", "HTTP/1.1 200 OK\r\nX: ", std::string(4096, 'a'), "响应头超过 262144 字节"},
      {"中间答复没完", "", "HTTP/1.1 100 Continue\r\n\r\n", "响应头超过 262144 字节"},
      {"块大小行没完", 分块, std::string(4096, '0'), "分块正文的框架行超过 65536 字节"},
      {"块扩展没完", 分块 + "5;", std::string(4096, 'x'), "分块正文的框架行超过 65536 字节"},
      {"尾部标头一行没完", 分块 + "1\r\nz\r\n0\r\nT: ", std::string(4096, 't'), "分块正文的框架行超过 65536 字节"},
  };
  const int 之前描述符 = 打开的描述符数();
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    造答服务器 服务器(没完没了(例.开头, 例.一段));
    const long 之前 = 峰值常驻千字节();
    // The caller's own limit is set far above the fixed ones, so the message proves that the fixed
    // limit was the one that stopped the request.
    EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(服务器.网址()), {}, "", 测试超时毫秒,
                                            {.最多字节数 = 1 << 30}); }),
              例.消息);
    EXPECT_LT(峰值常驻千字节() - 之前, 8 * 1024);
  }
  EXPECT_EQ(打开的描述符数(), 之前描述符);
}

// 上限是确定的：刚好 262144 字节的头（连同结尾的空行）照收，多一个字节就不收，不论怎么分段到达。
TEST(真实交换, 头的上限恰在那个字节) {
  // The opening is 39 bytes and the final two line ends are 4, so 262101 bytes of filler bring the
  // head to exactly 262144.
  const std::string 开头 = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX: ";
  const std::string 刚好 = 开头 + std::string(262144 - 开头.size() - 4, 'v') + "\r\n\r\n";
  // The chunk size line is "1;" plus 65534 bytes, 65536 without its line end, and is just
  // accepted. One row below adds a single "e" and goes over the limit.
  const std::string 框架 = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(65534, 'e');
  struct {
    std::string 答复, 消息;
  } 用例[] = {
      {刚好, "没有失败"},
      {刚好.substr(0, 开头.size()) + "v" + 刚好.substr(开头.size()), "响应头超过 262144 字节"},
      {"HTTP/1.1 100 Continue\r\n\r\n" + 刚好, "响应头超过 262144 字节"},  // 中间答复也算在头里
      {框架 + "\r\nz\r\n0\r\n\r\n", "没有失败"},
      {框架 + "e\r\nz\r\n0\r\n\r\n", "分块正文的框架行超过 65536 字节"},
  };
  for (const auto& 例 : 用例) {
    // Small pieces and one large piece must give the same verdict, so the limit may not depend on
    // how many bytes a single read happens to return.
    for (const std::size_t 段长 : {std::size_t{1000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << 例.答复.size() << " 字节，每段 " << 段长);
      造答服务器 服务器(测试::分段发(例.答复, 段长, 0us));
      EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), 例.消息);
    }
  }
  // 现成的串里的头已在内存里：解析响应 不设这个上限
  EXPECT_EQ(解析响应(串(刚好.substr(0, 开头.size()) + "v" + 刚好.substr(开头.size()))).状态码, 200);
}

TEST(真实交换, 连接与读取的失败) {
  {
    造答服务器 服务器(测试::沉默);
    // With a server that never answers, only the limit of 30 ms for one wait can end the request.
    EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(服务器.网址()), {}, "", 30); }), "网络操作超时");
  }
  {
    造答服务器 服务器(测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-"));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), "读取失败：" + 系统说明(ECONNRESET));
  }
  // 回环上非阻塞的连接先答“进行中”，拒绝在完成连接时才到
  int 空端口;
  { 造答服务器 用过就关(测试::沉默); 空端口 = 用过就关.端口(); }
  // 空端口 was taken from a server that has already been destroyed, so nothing listens there and the
  // connection is refused.
  EXPECT_EQ(失败消息([&] { (void)获取(串("http://127.0.0.1:" + std::to_string(空端口) + "/")); }),
            "完成连接失败：" + 系统说明(ECONNREFUSED));
  const std::string 解析失败 = 失败消息([] { (void)获取("http://没有这个主机.invalid/"); });
  // Only the beginning is compared, because the reason given by the name lookup differs between
  // systems. The .invalid domain is reserved and does not resolve.
  EXPECT_TRUE(解析失败.starts_with("开始连接失败：")) << 解析失败;
  // 超时毫秒交给等待：超出范围的是等待的参数错
  造答服务器 服务器(测试::沉默);
  EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(服务器.网址()), {}, "", -2); }),
            "等待网络事件失败：" + 系统说明(EINVAL));
}

// 连接建立之后出的事也先关闭连接：一千次失败的请求之后描述符一个不多。
TEST(真实交换, 一千次失败的请求不漏描述符) {
  const int 之前 = 打开的描述符数();
  {
    造答服务器 沉默的(测试::沉默);
    造答服务器 复位的(测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-"));
    造答服务器 答错的(测试::照发("HTTP/1.1 abc\r\n\r\n"));
    // The port number is borrowed from a server that lives only inside the next braces, which
    // leaves a port without a listener.
    int 空端口;
    { 造答服务器 用过就关(测试::沉默); 空端口 = 用过就关.端口(); }
    // The 2 ms limit keeps the 250 runs against the silent server short. "HTTP/1.1 abc" has no
    // second space, so the missing reason is reported before the code is examined.
    const struct {
      std::string 网址;
      整数 超时毫秒;
      std::string 消息;
    } 用例[] = {
        {"http://127.0.0.1:" + std::to_string(空端口) + "/", 测试超时毫秒,
         "完成连接失败：" + 系统说明(ECONNREFUSED)},
        {沉默的.网址(), 2, "网络操作超时"},
        {复位的.网址(), 测试超时毫秒, "读取失败：" + 系统说明(ECONNRESET)},
        {答错的.网址(), 测试超时毫秒, "响应状态行缺少原因短语"},
    };
    for (int 次 = 0; 次 < 1000; ++次) {
      // Cycles through the four rows, so each kind of failure happens 250 times and also follows
      // the others. The divisor has to match the number of rows.
      const auto& 例 = 用例[次 % 4];
      const std::string 消息 = 失败消息([&] { (void)请求网址("GET", 串(例.网址), {}, "", 例.超时毫秒); });
      ASSERT_EQ(消息, 例.消息) << "第 " << 次 << " 次";
    }
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}


// ——— 正文的划定：Content-Length、分块、没有正文的答复 ———

std::string 十六进制(std::size_t 数) {
  // A 64-bit value needs at most 16 hex digits and a terminating zero, so 32 bytes are ample.
  char 文字[32];
  std::snprintf(文字, sizeof 文字, "%zx", 数);
  return 文字;
}
// 服务器答完不关连接：读完该停的客户端马上就回来，要等到关闭的才超时。

struct 划定用例 {
  std::string_view 说明;
  std::string 答复;
  std::string 正文或消息;  // 成功时的正文，失败时的消息
  bool 成功 = true;
  std::string 方法 = "GET";
};

// Runs each row against a server that stays open after its answer. A client that misses the end of
// the body cannot be rescued by a close: it runs into the time limit and gets a different message.
void 对着不关的服务器(const std::vector<划定用例>& 用例) {
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    造答服务器 服务器(测试::发后不关(例.答复));
    std::string 正文;
    const std::string 消息 = 失败消息([&] {
      // Rows that should fail get only 300 ms, since the fault must be found in the bytes already
      // received. If it were overlooked, the timeout message would expose that quickly.
      正文 = std::string(
          请求网址(串(例.方法), 串(服务器.网址()), {}, "", 例.成功 ? 测试超时毫秒 : 300).正文.视图());
    });
    if (例.成功) {
      EXPECT_EQ(消息, "没有失败");
      EXPECT_EQ(正文, 例.正文或消息);
    } else {
      EXPECT_EQ(消息, 例.正文或消息);
    }
  }
}

TEST(正文划定, 按ContentLength读刚好那么多) {
  // The header is checked even where no body is read, as the last HEAD row shows. Repeated lengths
  // are fine while they agree; in the row with 2 and then 3, the second line is the one reported.
  // Spaces after the number are tolerated, signs are not.
  对着不关的服务器({
      {"刚好", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"多出的字节不是正文", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", "ok"},
      {"名称不分大小写", "HTTP/1.1 200 OK\r\ncontent-LENGTH:3  \r\n\r\nabcd", "abc"},
      {"两个相同的值", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nxy", "x"},
      {"零", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"HEAD 不读正文", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "", true, "HEAD"},
      {"204", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ""},
      {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\nabcde", ""},
      {"不是数字", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", "无效响应标头：Content-Length: abc", false},
      {"带正号", "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok", "无效响应标头：Content-Length: +2", false},
      {"负数", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nok", "无效响应标头：Content-Length: -1", false},
      {"两个数", "HTTP/1.1 200 OK\r\nContent-Length: 2 2\r\n\r\nok", "无效响应标头：Content-Length: 2 2", false},
      {"空的", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\nok", "无效响应标头：Content-Length:", false},
      {"大到放不下", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "无效响应标头：Content-Length: 99999999999999999999", false},
      {"前后不一", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: y\r\nContent-Length: 3\r\n\r\nabc",
       "无效响应标头：Content-Length: 3", false},
      {"HEAD 也查", "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", "无效响应标头：Content-Length: x", false,
       "HEAD"},
  });
}

// 说的比发的多：不是成功，而是不完整；连接关闭之前来的都算数。
TEST(正文划定, 正文不完整是失败) {
  // A chunked body is complete only after the zero-sized chunk and the empty line that ends the
  // trailer. So "5", "hello" and a line end still count as incomplete, and so does a trailer
  // without its closing empty line.
  struct {
    std::string 答复, 消息;
  } 用例[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\nhello",
       "响应正文不完整：收到 5 字节，应为 10000000000 字节"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", "响应正文不完整：收到 0 字节，应为 3 字节"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "分块正文不完整"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "分块正文不完整"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", "分块正文不完整"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", "分块正文不完整"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: 1\r\n", "分块正文不完整"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.答复);
    造答服务器 服务器(测试::照发(例.答复));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), 例.消息);
    EXPECT_EQ(失败消息([&] { (void)解析响应(串(例.答复)); }), 例.消息);  // 同样的字节，同样的结论
  }
}

TEST(正文划定, 分块的正文解开) {
  const std::string 分块头 = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are hexadecimal, so "00A" announces ten bytes. Data is taken by count and not by
  // looking for line ends, which is why a chunk made of two CRLF pairs comes through whole.
  // Extensions after the semicolon and trailer lines are dropped.
  对着不关的服务器({
      {"两块", 分块头 + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world"},
      {"扩展与尾部标头丢掉", 分块头 + "5;名=值\r\nhello\r\n1 ; x\r\n!\r\n0\r\nTrailer-A: 1\r\nB: 2\r\n\r\nEXTRA",
       "hello!"},
      {"大写十六进制与前导零", 分块头 + "00A\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
      {"分块胜过 Content-Length",
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: Chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", "abcd"},
      {"块里有回车换行", 分块头 + "4\r\n\r\n\r\n\r\n0\r\n\r\n", "\r\n\r\n"},
      {"只有末块", 分块头 + "0\r\n\r\n", ""},
      {"块大小不是十六进制", 分块头 + "zz\r\nhello\r\n0\r\n\r\n", "分块正文格式错误", false},
      {"块大小为空", 分块头 + "\r\nhello\r\n0\r\n\r\n", "分块正文格式错误", false},
      {"负的块大小", 分块头 + "-5\r\nhello\r\n0\r\n\r\n", "分块正文格式错误", false},
      {"块大小放不下", 分块头 + "10000000000000000\r\nx\r\n", "分块正文格式错误", false},
      {"块后不是回车换行", 分块头 + "5\r\nhelloXX0\r\n\r\n", "分块正文格式错误", false},
      {"块大小后只有换行", 分块头 + "5\nhello\r\n0\r\n\r\n", "分块正文格式错误", false},
  });
  // 别的传输编码之后不是分块：读到关闭，Content-Length 不算
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 1\r\n\r\nabc"));
  EXPECT_EQ(获取(串(服务器.网址())).正文.视图(), "abc");
}

// 一大段分块的正文（块大小不一，有的比收的缓冲还大）一点点到：解开的字节一个不差。
TEST(正文划定, 大的分块正文分段到达) {
  std::string 正文, 框着;
  // The sizes follow a fixed formula and are the same on every run: 1, 21, 161, 1141, 8001, 56021,
  // 92161 and so on, up to 150000 at most. Tiny and very large chunks are thus mixed.
  for (std::size_t 第 = 0, 长 = 1; 正文.size() < 600000; ++第, 长 = (长 * 7 + 13) % 150000 + 1) {
    std::string 块(长, '\0');
    // The content depends on both the chunk number and the position, so lost, repeated or swapped
    // bytes change the result.
    for (std::size_t 位 = 0; 位 < 长; ++位) 块[位] = static_cast<char>((第 * 31 + 位) & 0xFF);
    框着 += 十六进制(长) + "\r\n" + 块 + "\r\n";
    正文 += 块;
  }
  框着 += "0\r\n\r\n";
  for (const std::size_t 段长 : {std::size_t{7}, std::size_t{65536}, std::size_t{1} << 20}) {
    SCOPED_TRACE(段长);
    const std::string 答复 = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + 框着;
    if (段长 == 7) {  // 太慢：只送开头一段
      // The first 20000 bytes end inside the chunk of 56021 bytes, so the expected outcome is an
      // incomplete body and not a successful one.
      造答服务器 服务器(测试::分段发(答复.substr(0, 20000), 段长, 0us));
      EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), "分块正文不完整");
      continue;
    }
    造答服务器 服务器(测试::分段发(答复, 段长, 0us));
    const 响应 答 = 获取(串(服务器.网址()));
    ASSERT_EQ(答.正文.大小(), 正文.size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print hundreds of thousands of
    // bytes. The size was already asserted above.
    EXPECT_TRUE(答.正文.视图() == 正文);
    EXPECT_TRUE(解析响应(串(答复)).正文.视图() == 正文);
  }
}

// 方括号里的 IPv6 地址：连的是 ::1，Host 带着方括号。
TEST(真实交换, 方括号里的IPv6地址) {
  // Held by pointer because the construction has to happen inside the try block while the server
  // is used after it.
  std::unique_ptr<造答服务器> 服务器;
  try {
    服务器 = std::make_unique<造答服务器>(测试::照发("HTTP/1.1 200 OK\r\n\r\nv6"), 造答服务器::用IPv6{});
  } catch (const std::runtime_error&) {
    // A machine without IPv6 loopback makes the construction throw; the test is then skipped and
    // does not count as failed.
    GTEST_SKIP() << "本机没有 IPv6 回环";
  }
  const std::string 端口 = std::to_string(服务器->端口());
  EXPECT_EQ(获取(串("http://[::1]:" + 端口 + "/a")).正文.视图(), "v6");
  ASSERT_EQ(服务器->请求们().size(), 1u);
  EXPECT_TRUE(服务器->请求们()[0].starts_with("GET /a HTTP/1.1\r\nHost: [::1]:" + 端口 + "\r\n"))
      << 服务器->请求们()[0];
  EXPECT_EQ(编制请求("GET", "[::1]", 80, "/", {}, "").视图(),
            "GET / HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

// ——— 边到边交出的正文与下载 ———

TEST(逐段请求网址, 各段接起来就是正文而响应不带正文) {
  const std::string 大 = std::string(300000, 'a') + "尾";
  // The same body is framed in three ways: by length, in chunks, and by closing the connection.
  // The chunked form starts with a chunk of 3 bytes and puts the remaining 300000 in a second one.
  const std::string 答复们[] = {
      "HTTP/1.1 200 OK\r\nX: 1\r\nContent-Length: " + std::to_string(大.size()) + "\r\n\r\n" + 大,
      "HTTP/1.1 200 OK\r\nX: 1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\naaa\r\n" + 十六进制(大.size() - 3) +
          "\r\n" + 大.substr(3) + "\r\n0\r\n\r\n",
      "HTTP/1.1 200 OK\r\nX: 1\r\n\r\n" + 大,
  };
  for (const std::string& 答复 : 答复们) {
    SCOPED_TRACE(答复.substr(0, 60));
    造答服务器 服务器(测试::分段发(答复, 50000, 0us));
    std::string 收到;
    int 段数 = 0;
    const 响应 答 = 逐段请求网址("GET", 串(服务器.网址()), {}, "", 测试超时毫秒, [&](std::string_view 段) {
      收到 += 段;
      ++段数;
    });
    EXPECT_EQ(答.状态码, 200);
    EXPECT_EQ(答.标头们.头(), (标头{"X", "1"}));
    EXPECT_EQ(答.正文.视图(), "");
    EXPECT_TRUE(收到 == 大);
    // More than one call shows that the body is handed over while it arrives and is not collected
    // first. The number of pieces depends on the reads, so no exact count is expected.
    EXPECT_GT(段数, 1);
  }
}

// 不停地发的服务器：每段抛出的失败、字节数与总时间的限制都结束请求，连接都关上了。
TEST(逐段请求网址, 失败与限制结束请求并关闭连接) {
  // Announces no length, so as far as the client can tell the body never ends and only a failure
  // or a limit can stop the request.
  const auto 一直发 = [](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\n\r\n");
    const std::string 块(65536, 'x');
    const auto 截止 = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < 截止) {
      if (::send(连接, 块.data(), 块.size(), MSG_NOSIGNAL) <= 0) return;  // 客户端关了
    }
  };
  // One byte every 10 ms for about five seconds: each single wait succeeds in time, so only the
  // limit on the total time can end the request.
  const auto 一点点发 = [](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\n\r\n");
    for (int 次 = 0; 次 < 500; ++次) {
      if (::send(连接, "x", 1, MSG_NOSIGNAL) <= 0) return;
      std::this_thread::sleep_for(10ms);
    }
  };
  const int 之前 = 打开的描述符数();
  {
    造答服务器 快的(一直发), 慢的(一点点发);
    整数 收到 = 0;
    const auto 计数 = [&](std::string_view 段) { 收到 += static_cast<整数>(段.size()); };
      EXPECT_EQ(失败消息([&] {
                (void)逐段请求网址("GET", 串(快的.网址()), {}, "", 测试超时毫秒, [&](std::string_view 段) {
                  计数(段);
                  // The failure is thrown from inside the callback and has to travel through the
                  // client with its message unchanged, while the connection is still closed on the
                  // way.
                  if (收到 > 1000000) 中止为("够了");
                });
              }),
              "够了");
    EXPECT_EQ(失败消息([&] {
                (void)逐段请求网址("GET", 串(快的.网址()), {}, "", 测试超时毫秒, 计数, {.最多字节数 = 3000000});
              }),
              "响应超过字节数限制");
    // The same byte limit applies when the body is collected in the response and not handed over
    // piece by piece.
    EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(快的.网址()), {}, "", 测试超时毫秒, {.最多字节数 = 100000}); }),
              "响应超过字节数限制");
    EXPECT_EQ(失败消息([&] {
                (void)逐段请求网址("GET", 串(慢的.网址()), {}, "", 测试超时毫秒, 计数, {.最长毫秒数 = 200});
              }),
              "请求超过总时间限制");
    // 不发的服务器：每次等待的时限还没到，总时间先到了
    造答服务器 沉默的(测试::沉默);
    EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(沉默的.网址()), {}, "", 测试超时毫秒, {.最长毫秒数 = 100}); }),
              "请求超过总时间限制");
    // 刚好在限制上的答复照常成功：限制数的是收到的全部字节
    const std::string 刚好 = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc";
    // The head counts as well: the limit is the size of the whole answer, 41 bytes, of which only
    // 3 are body. The server stays open, so the client has to stop exactly there.
    造答服务器 规矩的(测试::发后不关(刚好));
    EXPECT_EQ(请求网址("GET", 串(规矩的.网址()), {}, "", 测试超时毫秒,
                       {.最多字节数 = static_cast<整数>(刚好.size()), .最长毫秒数 = 5000})
                  .正文.视图(),
              "abc");
  }  // 服务器要等自己的连接结束才停：客户端没关的连接会让这里等满服务器的时限
  EXPECT_EQ(打开的描述符数(), 之前);
}


// 每个测试一个临时文件夹。
class 下载 : public testing::Test {
 protected:
  std::string 路径(std::string_view 名) const { return 文件夹_.里的(名); }
  // Opens in binary mode so that the bytes come back unchanged. A file that cannot be opened reads
  // as empty text.
  static std::string 读出(const std::string& 路径) {
    std::ifstream 文件(路径, std::ios::binary);
    return {std::istreambuf_iterator<char>(文件), {}};
  }
  // 文件夹里的各个名字，排好：留下的新文件也看得见。
  std::vector<std::string> 条目们() const {
    std::vector<std::string> 名字;
    for (const auto& 项 : std::filesystem::directory_iterator(文件夹_.路径())) 名字.push_back(项.path().filename());
    std::sort(名字.begin(), 名字.end());
    return 名字;
  }
  测试工具::临时文件夹 文件夹_{"下载测试"};
};

TEST_F(下载, 正文写进文件而进度一直往上走) {
  std::string 正文(3 << 20, '\0');
  // The second term shifts the pattern every 1000 bytes, so it does not simply repeat every 256
  // and a block written to the wrong place is noticed.
  for (std::size_t 位 = 0; 位 < 正文.size(); ++位) 正文[位] = static_cast<char>((位 * 7 + 位 / 1000) & 0xFF);
  造答服务器 定长的(测试::分段发("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(正文.size()) +
                                     "\r\nX: 1\r\n\r\n" + 正文,
                                 100000, 0us));
  std::vector<std::pair<整数, 整数>> 进度;
  const 响应 答 = 下载到文件(串(定长的.网址()), 串(路径("a.bin")), 测试超时毫秒, {},
                             [&](整数 已写, 整数 应有) { 进度.emplace_back(已写, 应有); });
  EXPECT_EQ(答.状态码, 200);
  EXPECT_EQ(答.标头们.长度(), 2);
  EXPECT_EQ(答.正文.视图(), "");
  EXPECT_TRUE(读出(路径("a.bin")) == 正文);
  ASSERT_GE(进度.size(), 3u);
  // The first report comes with 0 bytes written and already carries the full size; the last one
  // has both numbers equal. In between, each report must be larger than the one before, so no
  // amount is reported twice.
  EXPECT_EQ(进度.front(), std::make_pair(整数{0}, static_cast<整数>(正文.size())));
  EXPECT_EQ(进度.back(), std::make_pair(static_cast<整数>(正文.size()), static_cast<整数>(正文.size())));
  for (std::size_t 第 = 1; 第 < 进度.size(); ++第) EXPECT_GT(进度[第].first, 进度[第 - 1].first);

  // 分块的：应有字节数不知道；已有的文件整个换掉
  造答服务器 分块的(测试::照发("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nno\r\n0\r\n\r\n"));
  std::vector<整数> 应有们;
  const 响应 换了 = 下载到文件(串(分块的.网址()), 串(路径("a.bin")), 测试超时毫秒, {},
                               [&](整数, 整数 应有) { 应有们.push_back(应有); });
  EXPECT_EQ(换了.状态码, 200);
  EXPECT_EQ(读出(路径("a.bin")), "no");
  // Without a known length the second argument is -1. There are two reports, one at the start and
  // one after the two bytes.
  EXPECT_EQ(应有们, (std::vector<整数>{-1, -1}));
  // The directory holds nothing but the target, so no helper file may remain after a successful
  // replacement.
  EXPECT_EQ(条目们(), (std::vector<std::string>{"a.bin"}));
}

// 只有整个 2xx 的正文到齐才换掉原来的文件：别的答复与中途的各种失败都不动它，也不留下别的文件。
TEST_F(下载, 不是整个2xx的正文就不动原来的文件) {
  // An answer outside 2xx is not a failure: the call returns with its status, and the file stays
  // as it was. In the other rows the call throws, and 消息 is the failure's text.
  struct {
    std::string_view 说明;
    造答服务器::答法 答;
    std::string 消息;  // 不失败时是答的状态码
  } 用例[] = {
      {"404 的正文", 测试::照发("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n没了"), "404"},
      {"301", 测试::照发("HTTP/1.1 301 Moved\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n"), "301"},
      {"中途复位", 测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
       "读取失败：" + 系统说明(ECONNRESET)},
      {"正文不完整", 测试::照发("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
       "响应正文不完整：收到 3 字节，应为 9 字节"},
      {"分块断了", 测试::照发("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"), "分块正文不完整"},
      {"超过字节数限制", 测试::照发("HTTP/1.1 200 OK\r\n\r\n" + std::string(5000, 'x')), "响应超过字节数限制"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    { std::ofstream(路径("旧")) << "旧的内容"; }
    造答服务器 服务器(例.答);
    std::string 结果;
    const std::string 消息 = 失败消息([&] {
      // 结果 is set only if the call returns. The limit of 4000 bytes concerns the last row alone,
      // whose body has 5000; the other answers stay far below it.
      结果 = std::to_string(
          下载到文件(串(服务器.网址()), 串(路径("旧")), 测试超时毫秒, {.最多字节数 = 4000}, {}).状态码);
    });
    // Folds both outcomes into one comparison: the status code if nothing was thrown, otherwise
    // the failure message.
    EXPECT_EQ(消息 == "没有失败" ? 结果 : 消息, 例.消息);
    EXPECT_EQ(读出(路径("旧")), "旧的内容");
    EXPECT_EQ(条目们(), (std::vector<std::string>{"旧"}));
  }
}

TEST_F(下载, 失败时说出原因而连不上时不建文件) {
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"));
  EXPECT_EQ(失败消息([&] { (void)下载到文件(串(服务器.网址()), 串(路径("半截")), 测试超时毫秒); }),
            "响应正文不完整：收到 3 字节，应为 9 字节");
  EXPECT_FALSE(std::filesystem::exists(路径("半截")));  // 收到的一半不留

  // The parent directory is missing, so creating the file fails with ENOENT, and the message must
  // name the path that was asked for.
  const std::string 没有的文件夹 = 路径("没有/x");
  EXPECT_EQ(失败消息([&] { (void)下载到文件(串(服务器.网址()), 串(没有的文件夹), 测试超时毫秒); }),
            "无法创建文件：" + 没有的文件夹 + "：" + 系统说明(ENOENT));
  造答服务器 答错的(测试::照发("HTTP/1.1 2x0 OK\r\n\r\n"));
  EXPECT_EQ(失败消息([&] { (void)下载到文件(串(答错的.网址()), 串(路径("b")), 测试超时毫秒); }),
            "响应状态码超出范围");
  EXPECT_FALSE(std::filesystem::exists(路径("b")));
  // On Linux, writes to /dev/full fail with ENOSPC, which imitates a full disk. Where the device
  // does not exist, this part is left out.
  if (std::filesystem::exists("/dev/full")) {
    造答服务器 有正文的(测试::照发("HTTP/1.1 200 OK\r\n\r\nabc"));
    EXPECT_EQ(失败消息([&] { (void)下载到文件(串(有正文的.网址()), "/dev/full", 测试超时毫秒); }),
              "写入文件失败：" + 系统说明(ENOSPC));
  }
}

// 下载 200 MiB：常驻内存只多一点点，与正文多大无关。
TEST_F(下载, 大的正文不占内存) {
  constexpr std::size_t 块长 = 1 << 20, 块数 = 200;
  // The server sends this one block over and over, so it does not hold the 200 MiB itself, which
  // would spoil the memory reading taken in the same process.
  const std::string 块(块长, 'z');
  造答服务器 服务器([&](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(块长 * 块数) + "\r\n\r\n");
    for (std::size_t 第 = 0; 第 < 块数; ++第) 测试::全送(连接, 块);
  });
  const long 之前 = 峰值常驻千字节();
  (void)下载到文件(串(服务器.网址()), 串(路径("大")), 测试超时毫秒);
  const long 之后 = 峰值常驻千字节();
  EXPECT_EQ(std::filesystem::file_size(路径("大")), 块长 * 块数);
  // A client that kept the body in memory would add about 200 MiB, far beyond the 16 MiB allowed
  // here.
  EXPECT_LT(之后 - 之前, 16 * 1024) << "峰值常驻多了 " << (之后 - 之前) / 1024 << " MiB";
}

// 二进制的正文作字节串与 正文 共用一块：零字节之后的也都在。
TEST(真实交换, 正文作字节串共用一块) {
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\n\r\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s));
  const 响应 答 = 获取(串(服务器.网址()));
  const 字节串 字节 = 答.正文字节串();
  EXPECT_EQ(字节.视图(), "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv);
  // Equal addresses show that the byte string is a view of the same storage and not a second copy.
  EXPECT_EQ(字节.数据(), 答.正文.数据());
}

// 正文超过串的长度上限（这里改小了）：关闭连接之后抛出，不是停止；逐段交出的不受它限。
TEST(真实交换, 正文超过长度上限时抛出) {
  // The limit is a global that other tests in this process also use, so its old value is kept and
  // put back at the end. It is lowered to 1048576 here, which the body of 2000000 bytes exceeds.
  const std::uint64_t 原来 = 细节::正文长度上限;
  细节::正文长度上限 = 1 << 20;
  const int 之前 = 打开的描述符数();
  {
    造答服务器 服务器(测试::发后不关("HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n" + std::string(2000000, 'b')));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), "字节串长度超过运行时上限");
    整数 收到 = 0;
    (void)逐段请求网址("GET", 串(服务器.网址()), {}, "", 测试超时毫秒,
                       [&](std::string_view 段) { 收到 += static_cast<整数>(段.size()); });
    EXPECT_EQ(收到, 2000000);
  }
  细节::正文长度上限 = 原来;
  EXPECT_EQ(打开的描述符数(), 之前);
}

// ——— 内存不够：关闭连接之后抛出的失败，不是 C++ 的异常，也不是信号 ———
#if !defined(TOVRA_SANITIZE_BUILD)  // 消毒器要占大片地址空间，限不了

long 虚拟内存千字节() { return static_cast<long>(测试工具::状态千字节("VmSize")); }

// 在子进程里限住地址空间（现有的再加 额外 MiB），跑 体；接住的失败写到标准错误，以 3 结束。
template <class 体类>
void 限着内存跑(long 额外兆, 体类 体) {
  // Both terms are first added in KiB and then turned into bytes: with 额外兆 = 300 the child may
  // grow by 300 × 1024 KiB beyond what it already uses.
  const rlim_t 上限 = static_cast<rlim_t>(虚拟内存千字节() + 额外兆 * 1024) * 1024;
  const rlimit 限{上限, 上限};
  // Exit code 9 differs from the expected 3, so a limit that could not be set is not mistaken for
  // a passed test. _exit leaves the child without running destructors or exit handlers inherited
  // from the parent.
  if (::setrlimit(RLIMIT_AS, &限) != 0) ::_exit(9);
  const std::string 消息 = 失败消息(体);
  // The parent matches its pattern against the child's standard error, so the message has to be
  // written there.
  std::fprintf(stderr, "接住了：%s\n", 消息.c_str());
  ::_exit(3);
}

TEST(内存不够, 正文要不到内存时抛出而尝试运行接得住) {
  // 子进程是 fork 出来的：服务器的线程留在父进程里，不受子进程的限制
  GTEST_FLAG_SET(death_test_style, "fast");
  // Announces 3000000000 bytes and can send 2900 blocks of 1 MiB, slightly more than that, so the
  // client does not fail merely because the server runs out of data.
  造答服务器 服务器([](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n");
    const std::string 块(1 << 20, 'm');
    for (int 次 = 0; 次 < 2900; ++次)
      if (::send(连接, 块.data(), 块.size(), MSG_NOSIGNAL) <= 0) return;
  });
  // Only 300 MiB of extra address space is granted for a body ten times that size. Code 3 together
  // with the message shows that the failure was thrown and caught; a signal or an uncaught
  // exception would end the child differently.
  EXPECT_EXIT(限着内存跑(300, [&] { (void)获取(串(服务器.网址())); }), testing::ExitedWithCode(3),
              "接住了：内存不足：无法容纳响应");
}

#endif

// 100 MiB 的正文：一字不差，内存只比正文多一点（不按块拼接、不复制正文）。
TEST(真实交换, 一百兆的正文) {
  constexpr std::size_t 块长 = 1 << 20, 块数 = 100;
  // 第 k 块是同一段花样，开头八个字节换成 k：块与块各不相同，错位、重复、漏掉都看得出
  std::string 花样(块长, '\0');
  // The second term changes every 4096 bytes, so neighbouring stretches of the block differ from
  // each other.
  for (std::size_t 位 = 0; 位 < 块长; ++位) 花样[位] = static_cast<char>((位 * 131 + 位 / 4096) & 0xFF);
  auto 第几块 = [&](std::size_t 第) {
    std::string 块 = 花样;
    std::memcpy(块.data(), &第, sizeof 第);
    return 块;
  };
  造答服务器 服务器([&](int 连接, const std::string&) {
    // The length is written out and must equal 块长 * 块数: 1048576 × 100 = 104857600.
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
    for (std::size_t 第 = 0; 第 < 块数; ++第) 测试::全送(连接, 第几块(第));
  });
  const long 之前 = 峰值常驻千字节();
  const 响应 答 = 获取(串(服务器.网址()));
  const long 之后 = 峰值常驻千字节();
  // Asserted before the loop, because substr throws when a start position lies beyond the end of
  // the body.
  ASSERT_EQ(答.正文.大小(), 块长 * 块数);
  for (std::size_t 第 = 0; 第 < 块数; ++第)
    ASSERT_TRUE(答.正文.视图().substr(第 * 块长, 块长) == 第几块(第)) << "第 " << 第 << " 块不对";
#if !defined(TOVRA_SANITIZE_BUILD)  // 消毒器的分配器扩大时总是复制，这里不量
  // The body itself accounts for 100 MiB. A second full copy would bring the growth to about 200
  // MiB and exceed the bound of 150.
  EXPECT_LT(之后 - 之前, 150 * 1024) << "峰值常驻多了 " << (之后 - 之前) / 1024 << " MiB";
#else
  (void)之前;
  (void)之后;
#endif
}

}  // namespace
