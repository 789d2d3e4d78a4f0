// 把构建好的服务器当子进程，在临时文件夹里、空闲端口上启动，用原始套接字（逐字节比头和体）
// 和 curl 同它说话。要等满真实超时（五秒、六十秒）的几项在 网页服务器超时慢测试.cpp。
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace 网页服务器测试;

namespace {

using 测试工具::运行结果;

// 在一个新的临时文件夹里跑服务器 程序 到结束（最多十秒，过时杀掉）。
运行结果 运行到底(const std::string& 程序, const std::vector<std::string>& 参数) {
  // Each run gets a folder of its own and the folder is deleted only after the run has returned,
  // so the process never loses its working directory while it is alive.
  const fs::path 夹 = 新临时文件夹();
  std::vector<std::string> 全部{程序};
  全部.insert(全部.end(), 参数.begin(), 参数.end());
  运行结果 结果 = 测试工具::运行到底(全部, [&] { return ::chdir(夹.c_str()) == 0; });
  fs::remove_all(夹);
  return 结果;
}

// 跑 curl，交回它的标准输出（-i 时含响应头）。
std::string curl(const std::string& 参数) {
  // The options keep curl from altering the request: -g turns off its own reading of brackets and
  // braces, and --path-as-is keeps parts such as /../ in the path. Standard error is merged into
  // the result, so a curl failure shows up in the comparison. The string passes through a shell,
  // so callers must quote whatever the shell would interpret.
  std::string 命令 = "curl -s -S -g --path-as-is --max-time 20 " + 参数 + " 2>&1";
  std::string 出;
  // If the pipe cannot be opened the result is an empty string, and curl's exit status is dropped.
  // Callers therefore judge by the returned text alone.
  if (FILE* 管 = ::popen(命令.c_str(), "r")) {
    char 块[65536];
    std::size_t 数;
    while ((数 = std::fread(块, 1, sizeof 块, 管)) > 0) 出.append(块, 数);
    ::pclose(管);
  }
  return 出;
}

// Permission bits do not stop root from reading, so tests that depend on a refused read must ask
// this first.
bool 是根用户() { return ::geteuid() == 0; }

// Tests on this fixture launch the program themselves with the arguments under test, instead of
// talking to the 服务器_ and 端口_ that the other fixture's tests use.
class 网页服务器命令行 : public 各服务器 {};

}  // namespace

// ——— 命令行 ———

TEST_P(网页服务器命令行, 错误的参数以状态二结束且不碰标准输出) {
  const std::string 端口错 = "端口必须是一至六五五三五之间的整数\n";
  const std::string 用法 = "用法：" + 程序().名 + " 【端口】\n";
  // The table separates two failures. A wrong number of arguments, or the flag in second place,
  // gives the usage text. Otherwise the last argument is taken as the port, so a repeated --本机 is
  // reported as a bad port. Signs, spaces, letters, full-width digits, an overflowing number and a
  // zero written as 000 must all fail the port check.
  struct {
    std::vector<std::string> 参数;
    std::string 消息;
  } 用例[] = {
      {{"8080", "--本机"}, 用法},
      {{"1", "2"}, 用法},
      {{"--本机", "1", "2"}, 用法},
      {{"--本机", "--本机"}, 端口错},
      {{"0"}, 端口错},
      {{"65536"}, 端口错},
      {{""}, 端口错},
      {{"+80"}, 端口错},
      {{"-1"}, 端口错},
      {{" 80"}, 端口错},
      {{"8o"}, 端口错},
      {{"８０"}, 端口错},
      {{"99999999999999999999"}, 端口错},
      {{"--本机", "000"}, 端口错},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.参数));
    const 运行结果 结果 = 运行到底(程序().路径, 例.参数);
    EXPECT_EQ(结果.状态, 2);
    // Whole-string equality also proves that nothing else, such as a second message, was written
    // to standard error.
    EXPECT_EQ(结果.错误, 例.消息);
    EXPECT_EQ(结果.输出, "");
  }
}

TEST_P(网页服务器命令行, 端口被占时监听失败以状态一结束) {
  // Port 0 lets the kernel choose a free port, and the listener stays open until the server has
  // finished. Closing it earlier would free the port, and the server would then start up instead
  // of failing.
  const 测试工具::回环监听 占 = 测试工具::监听回环(0, 1);
  ASSERT_GE(占.套, 0);
  const 运行结果 结果 = 运行到底(程序().路径, {"--本机", std::to_string(占.端口)});
  ::close(占.套);
  EXPECT_EQ(结果.状态, 1);
  // The expected reason comes from strerror for EADDRINUSE, so the test follows the platform's
  // wording rather than a fixed text.
  EXPECT_EQ(结果.错误, "监听失败："s + std::strerror(EADDRINUSE) + "\n");
  EXPECT_EQ(结果.输出, "");
}

TEST_P(网页服务器命令行, 不给端口时用八千) {
  const 测试工具::回环监听 占 = 测试工具::监听回环(8000, 1, true);
  // The proof needs the test itself to hold port 8000. If something else already has it, the test
  // is skipped, not failed.
  if (占.套 < 0) GTEST_SKIP() << "本机的 8000 端口已被别的程序占用，无法确认默认端口";
  // 八千被占着：两种写法都该因为它失败，而不是去监听别的端口
  for (const std::vector<std::string>& 参数 : {std::vector<std::string>{"--本机"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(testing::PrintToString(参数));
    const 运行结果 结果 = 运行到底(程序().路径, 参数);
    // The failure is the evidence: a server that had chosen another port would keep running until
    // the time limit instead of ending with status 1.
    EXPECT_EQ(结果.状态, 1);
    EXPECT_EQ(结果.错误, "监听失败："s + std::strerror(EADDRINUSE) + "\n");
  }
  ::close(占.套);
}

TEST_P(网页服务器命令行, 启动行与所绑的地址) {
  const fs::path 夹 = 新临时文件夹();
  fs::create_directory(夹 / "根");
  // The startup line is compared with the resolved path, so a symbolic link somewhere above the
  // temporary folder cannot make the two texts differ.
  const std::string 根 = fs::canonical(夹 / "根").string();
  {
    // 带 --本机：只绑 127.0.0.1；前导零照常；第二行总写 127.0.0.1
    服务器进程 服务器;
    const int 端口 = 空闲端口();
    ASSERT_TRUE(服务器.启动(根, {"--本机", "00" + std::to_string(端口)}, 夹, {}, 程序().路径)) << 服务器.标准错误();
    // The address is printed from the parsed number, so an argument such as 0040000 must appear as
    // 40000 in the second line.
    EXPECT_EQ(服务器.标准输出(),
              "正在提供目录：" + 根 + "\n请访问：http://127.0.0.1:" + std::to_string(端口) + "/\n");
    EXPECT_EQ(连到(端口, "127.0.0.2"), -1);
    EXPECT_EQ(请求(端口, "GET /x HTTP/1.1\r\n\r\n"), 错("404 Not Found", "没有找到请求的资源"));
  }
  {
    // 不带：绑所有地址，127.0.0.2 也连得上（仍在回环上）
    服务器进程 服务器;
    const int 端口 = 空闲端口();
    ASSERT_TRUE(服务器.启动(根, {std::to_string(端口)}, 夹, {}, 程序().路径)) << 服务器.标准错误();
    EXPECT_EQ(服务器.标准输出(),
              "正在提供目录：" + 根 + "\n请访问：http://127.0.0.1:" + std::to_string(端口) + "/\n");
    int 套 = 连到(端口, "127.0.0.2");
    ASSERT_GE(套, 0);
    全送(套, "GET /x HTTP/1.1\r\n\r\n");
    EXPECT_EQ(读到关闭(套), 错("404 Not Found", "没有找到请求的资源"));
    ::close(套);
  }
  // 范围的两端能过端口检查（端口被别人占着时就走到监听失败，同样说明过了检查）
  for (const char* 端 : {"1", "65535"}) {
    SCOPED_TRACE(端);
    服务器进程 服务器;
    // Either outcome is accepted, because port 1 usually needs a privilege on Linux and 65535 may
    // be taken. What must not appear is the port range message, and the prefix check on standard
    // error rules it out.
    if (服务器.启动(根, {"--本机", 端}, 夹, {}, 程序().路径)) {
      EXPECT_EQ(服务器.标准输出(), "正在提供目录：" + 根 + "\n请访问：http://127.0.0.1:" + 端 + "/\n");
    } else {
      EXPECT_EQ(服务器.标准错误().rfind("监听失败：", 0), 0u) << 服务器.标准错误();
    }
  }
  fs::remove_all(夹);
}

TEST_P(网页服务器, 请求行的各种失败之后照常服务) {
  // The rows fix the order of the checks: first the split at single spaces, then the version, then
  // the method. So POST with HTTX/1.1 is a version error and not a 405, while lower-case get with
  // a good version is a 405. The version needs only the prefix HTTP/, and a second request in the
  // same connection is ignored.
  struct {
    std::string 请求, 期望;
  } 用例[] = {
      {"GET  / HTTP/1.1\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"GET / HTTP/1.1 \r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"GET /\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"GET\t/\tHTTP/1.1\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"GET / http/1.1\r\n\r\n", 错("400 Bad Request", "无效协议版本")},
      {"POST / HTTX/1.1\r\n\r\n", 错("400 Bad Request", "无效协议版本")},
      {"HEAD / bad\r\n\r\n", 错("400 Bad Request", "无效协议版本")},  // HEAD 也带体
      {"HEAD / HTTP/1.1 x\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"get / HTTP/1.1\r\n\r\n", 错("405 Method Not Allowed", "仅支持 GET 与 HEAD")},
      {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 错("405 Method Not Allowed", "仅支持 GET 与 HEAD")},
      {"OPTIONS * HTTP/1.1\r\n\r\n", 错("405 Method Not Allowed", "仅支持 GET 与 HEAD")},
      {"\x80\x81GET / HTTP/1.1\r\n\r\n", 错("405 Method Not Allowed", "仅支持 GET 与 HEAD")},
      // 空格后跟续字节不切：目标是 "/a \x80"，解码后不是 UTF-8
      {"GET /a \x80 HTTP/1.1\r\n\r\n", 错("400 Bad Request", "网址路径不是合法的 UTF-8")},
      {"GET /a.txt HTTP/\r\n\r\n", 答("200 OK", 纯文本, "hello\n")},
      {"GET /a.txt HTTP/1.0\r\n\r\n", 答("200 OK", 纯文本, "hello\n")},
      {"GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\n\r\n", 答("200 OK", 纯文本, "hello\n")},
      {"", 错("400 Bad Request", "连接提前关闭")},  // 连上就关写端
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(testing::PrintToString(例.请求));
    int 套 = 连到(端口_);
    ASSERT_GE(套, 0);
    全送(套, 例.请求);
    ::shutdown(套, SHUT_WR);
    // Reading until the close checks two things at once: the exact answer, and that the server
    // ends the connection after one answer.
    EXPECT_EQ(读到关闭(套), 例.期望);
    ::close(套);
    // Probing after every row, inside the trace, ties a broken server to the request that broke
    // it.
    仍然正常();
  }
  // 连上什么也不送就关掉：服务器写不出答复也不在乎，接着服务
  for (int 次 = 0; 次 < 3; ++次) ::close(连到(端口_));
  仍然正常();
}

TEST_P(网页服务器, 目标的各种答复及其HEAD) {
  // The target is cut at the first ? or # before decoding, so /a%3Fb still names the file a?b. The
  // path checks come after decoding, so /%2e%2e/x is refused like /../x, and %5C is refused as a
  // backslash. Two dots are refused anywhere, even in /a..b. Type lookup is case-sensitive: .JSON
  // falls back to the generic type. In %C3%28 the second byte is no continuation byte, hence the
  // UTF-8 error.
  struct {
    std::string 目标, 期望;
  } 用例[] = {
      {"/a.txt", 答("200 OK", 纯文本, "hello\n")},
      {"/a.txt?x=1", 答("200 OK", 纯文本, "hello\n")},
      {"/a.txt#top", 答("200 OK", 纯文本, "hello\n")},
      {"/a.txt#t?x", 答("200 OK", 纯文本, "hello\n")},
      {"/a%2etxt", 答("200 OK", 纯文本, "hello\n")},
      {"/a%3Fb", 答("200 OK", "application/octet-stream", "问号文件")},
      {"//etc/hosts", 答("200 OK", "application/octet-stream", "not the system one")},
      {"/style.css", 答("200 OK", "text/css; charset=utf-8", "b{}")},
      {"/notes.md", 答("200 OK", 纯文本, "# n")},
      {"/page.htm", 答("200 OK", 网页, "<p>")},
      {"/data.JSON", 答("200 OK", "application/octet-stream", "{}")},
      {"/archive.tar.gz", 答("200 OK", "application/octet-stream", "gz")},
      {"/docs", 答("200 OK", 网页, "<h1>docs</h1>")},
      {"/docs/", 答("200 OK", 网页, "<h1>docs</h1>")},
      {"/docs/?q", 答("200 OK", 网页, "<h1>docs</h1>")},
      {"/empty", 答("200 OK", 网页,
                    "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 /empty</title></head>"
                    "<body><h1>目录 /empty</h1><ul></ul></body></html>")},
      {"/missing", 错("404 Not Found", "没有找到请求的资源")},
      {"/a.txt/", 错("404 Not Found", "没有找到请求的资源")},
      {"/pipe", 错("404 Not Found", "没有找到请求的资源")},
      {"/a%zz", 错("400 Bad Request", "网址中有无效的百分号编码")},
      {"/a%", 错("400 Bad Request", "网址中有不完整的百分号编码")},
      {"/%00", 错("400 Bad Request", "网址路径不可含有零字节")},
      {"/%C3%28", 错("400 Bad Request", "网址路径不是合法的 UTF-8")},
      {"/../x", 错("400 Bad Request", "无效请求目标")},
      {"/%2e%2e/x", 错("400 Bad Request", "无效请求目标")},
      {"/a..b", 错("400 Bad Request", "无效请求目标")},
      {"/a%5Cb", 错("400 Bad Request", "无效请求目标")},
      {"*", 错("400 Bad Request", "无效请求目标")},
      {"http://127.0.0.1/a.txt", 错("400 Bad Request", "无效请求目标")},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.目标);
    查GET与HEAD(例.目标, 例.期望);
  }
  仍然正常();
}

TEST_P(网页服务器, 目录页按系统顺序逐字节且各链接取回各自的条目) {
  const fs::path 夹 = 根_ / "列表";
  写文件(夹 / "a.txt", "A");
  写文件(夹 / ".hidden", "H");
  写文件(夹 / "sub/x", "X");
  fs::create_directory_symlink(夹 / "sub", 夹 / "链到文件夹");
  fs::create_symlink(夹 / "不存在", 夹 / "悬空链接");  // 查不了状态的条目照普通名字列出
  // The page depends on the spelling of the request, so the forms with and without the final slash
  // are compared with separately built pages.
  EXPECT_EQ(取("GET", "/列表/"), 答("200 OK", 网页, 期望目录页(夹, "/列表/")));
  EXPECT_EQ(取("GET", "/列表"), 答("200 OK", 网页, 期望目录页(夹, "/列表")));
  // These escapes are the UTF-8 bytes of 列表. After decoding and dropping the query, the page must
  // equal the one for the plain spelling.
  EXPECT_EQ(取("GET", "/%E5%88%97%E8%A1%A8?x"), 答("200 OK", 网页, 期望目录页(夹, "/列表")));
  EXPECT_EQ(取("GET", "/"), 答("200 OK", 网页, 期望目录页(根_, "/")));

  // 名字里有要转义、要编码的字节
  const fs::path 怪 = 根_ / "a#b%c";
  写文件(怪 / "\"x<y>&z\"", "特殊");
  写文件(怪 / "50%", "百分");
  写文件(怪 / "q?x", "问号");
  写文件(怪 / "h#y", "井号");
  写文件(怪 / "d?#%/in", "里面");
  const std::string 页 = curl(网址("/a%23b%25c/"));
  EXPECT_NE(页.find("<title>目录 /a#b%c/</title>"), std::string::npos) << 页;
  // Two encodings are layered here. Percent escapes protect the URL, as in %23 and %25, and
  // entities protect the HTML, as in &quot; and &lt;. The visible label carries only the entities.
  EXPECT_NE(页.find("<li><a href=\"/a%23b%25c/&quot;x&lt;y&gt;&amp;z&quot;\">&quot;x&lt;y&gt;&amp;z&quot;</a></li>"),
            std::string::npos)
      << 页;
  // A folder's slash is added after its name has been encoded, so it stays a real separator in the
  // link while ?, # and % become escapes.
  EXPECT_NE(页.find("<li><a href=\"/a%23b%25c/d%3F%23%25/\">d?#%/</a></li>"), std::string::npos) << 页;
  std::size_t 链接数 = 0;
  for (std::size_t 位 = 页.find("href=\""); 位 != std::string::npos; 位 = 页.find("href=\"", 位 + 1)) {
    // The value runs from just after the six characters of href=" to the next raw quote. That is
    // the right end only because quotes inside names are written as &quot;, which is undone
    // afterwards.
    const std::string 链 = 去实体(页.substr(位 + 6, 页.find('"', 位 + 6) - 位 - 6));
    SCOPED_TRACE(链);
    ++链接数;
    // 去掉基于 a#b%c 的前缀，剩下的解码后就是条目名
    const std::string 名 = 链.substr(std::strlen("/a%23b%25c/"));
    std::string 解;
    // Each escape is turned back into one byte and the index skips its two digits. For 50%25 the
    // loop copies 5 and 0, then reads 25 as hexadecimal and appends %, giving the entry name 50%.
    for (std::size_t 序 = 0; 序 < 名.size(); ++序)
      if (名[序] == '%') 解 += static_cast<char>(std::stoi(名.substr(序 + 1, 2), nullptr, 16)), 序 += 2;
      else 解 += 名[序];
    if (解.ends_with('/')) {
      // For a folder the link is followed one level deeper: its page must list the file inside,
      // with the folder's own encoded link as prefix.
      EXPECT_NE(curl(网址(链)).find("<a href=\"" + 链 + "in\">in</a>"), std::string::npos);
    } else {
      EXPECT_EQ(curl(网址(链)), 读全文件(怪 / 解));
    }
  }
  // Five entries were created, four files and one folder. The count catches a missing or extra
  // link, and also a loop that found nothing to check.
  EXPECT_EQ(链接数, 5u);
}

TEST_P(网页服务器, 日志行写方法与原样目标而控制字节转义) {
  // The log keeps the target as it was sent, so %41 must not become A and the query must stay.
  取("GET", "/a.txt?x=%41");
  取("HEAD", "/missing");
  取("GET", "/../x");
  请求(端口_, "POST / HTTP/1.1\r\n\r\n");     // 405 不记
  请求(端口_, "GET  / HTTP/1.1\r\n\r\n");     // 坏的请求行不记
  // A lone CR or LF does not end the request line, so both reach the target and must be escaped.
  // Written raw, they would let a request forge extra log lines.
  请求(端口_, "GET /a\rb\nc\x1b[2J\x7f HTTP/1.1\r\n\r\n");
  // The s suffix is needed: without it the string would stop at the zero byte and the request
  // would lose its end.
  请求(端口_, "GET /\x01x\0y HTTP/1.1\r\n\r\n"s);
  请求(端口_, "GET /\xE7\x9B\xAE\\x HTTP/1.1\r\n\r\n");
  const std::string 出 = 服务器_.标准输出();
  const std::string 启动行 = "正在提供目录：" + 根_.string() + "\n请访问：http://127.0.0.1:" +
                          std::to_string(端口_) + "/\n";
  // The full output is compared, so a line logged for the 405 or for the malformed request would
  // make the test fail.
  EXPECT_EQ(出, 启动行 +
                   "GET /a.txt?x=%41\n"
                   "HEAD /missing\n"
                   "GET /../x\n"
                   "GET /a\\x0db\\x0ac\\x1b[2J\\x7f\n"
                   "GET /\\x01x\\x00y\n"
                   "GET /\xE7\x9B\xAE\\x\n");
}

TEST_P(网页服务器, 请求头分两次送来的结尾标记也认得) {
  // The first piece ends three bytes into the four-byte end marker. A search that looked only at
  // newly read bytes would miss it, so the reader has to join them with what came before.
  EXPECT_EQ(请求(端口_, {"GET /a.txt HTTP/1.1\r\n\r", "\n"}, 200ms), 答("200 OK", 纯文本, "hello\n"));
  EXPECT_EQ(请求(端口_, {"GET /a.txt HTTP/1.1\r", "\n", "\r\n"}, 100ms), 答("200 OK", 纯文本, "hello\n"));
  EXPECT_EQ(请求(端口_, {"GET /a.t", "xt HTTP/1.1\r\n\r\n"}, 100ms), 答("200 OK", 纯文本, "hello\n"));
}

TEST_P(网页服务器, 请求头过大答四一三而刚到上限的还读下去) {
  // This prefix is 24 bytes long, so 65512 filler bytes bring the header to exactly 65536.
  const std::string 请求行 = "GET /a.txt HTTP/1.1\r\nX: ";
  // 恰好 65536 个字节还没有标记：再读一次，读到标记就照常答复
  const std::string 刚好 = 请求行 + std::string(65536 - 请求行.size(), 'a');
  // The limit applies to a header without its end marker. Here the complete header is 65540 bytes
  // and is still accepted, because the marker comes with the next read.
  EXPECT_EQ(请求(端口_, {刚好, "\r\n\r\n"}, 300ms), 答("200 OK", 纯文本, "hello\n"));
  // 65537 个字节没有标记：不等后面的标记
  EXPECT_EQ(请求(端口_, {刚好 + "a", "\r\n\r\n"}, 300ms), 错("413 Content Too Large", "请求头过大"));
  // 只用 LF 的头永远不完整
  int 套 = 连到(端口_);
  全送(套, std::string(70000, '\n'));
  std::this_thread::sleep_for(100ms);
  bool 正常结束 = false;
  EXPECT_EQ(读到关闭(套, 10s, &正常结束), 错("413 Content Too Large", "请求头过大"));
  EXPECT_TRUE(正常结束);  // 超出的部分也在关闭前读掉了
  ::close(套);
  仍然正常();
}

TEST_P(网页服务器, 带请求体的POST也收得到完整的四零五) {
  写文件(夹_ / "体", std::string(64 * 1024, 'x'));
  // Whether a reset would swallow the answer depends on timing, so one good run would say little.
  for (int 次 = 0; 次 < 5; ++次) {
    SCOPED_TRACE(次);
    // 去掉 Expect 头，curl 不等 100 就把体全送来
    EXPECT_EQ(curl("-i -H 'Expect:' --data-binary @" + (夹_ / "体").string() + " " + 网址("/a.txt")),
              错("405 Method Not Allowed", "仅支持 GET 与 HEAD"));
  }
  // 同一件事用原始套接字，并让整个体在服务器接受之前就已到达：先用一个没送完头的连接占住
  // 服务器，趁它等着把 POST 的头和体全送进后一个连接，再送完前一个的头。服务器关闭前读掉了
  // 没读的体，所以连接以有序的关闭结束；留着不读的话内核发复位，有的系统上客户连已到的答复也收不到
  const std::size_t 体长 = 48 * 1024;  // 放得进新连接的接收窗口：送完即全在服务器那边
  int 占 = 连到(端口_);
  全送(占, "GET /a.txt HTTP/1.1\r\n");
  int 套 = 连到(端口_);
  全送(套, "POST /a.txt HTTP/1.1\r\nContent-Length: " + std::to_string(体长) + "\r\n\r\n" +
               std::string(体长, 'y'));
  // The pause lets the POST arrive in full while the first connection is held, yet stays far below
  // the five seconds after which that connection would get a 408. A server that handles
  // connections side by side may answer the POST already here, and the same result is expected.
  std::this_thread::sleep_for(100ms);
  全送(占, "\r\n");
  EXPECT_EQ(读到关闭(占), 答("200 OK", 纯文本, "hello\n"));
  ::close(占);
  bool 正常结束 = false;
  EXPECT_EQ(读到关闭(套, 10s, &正常结束), 错("405 Method Not Allowed", "仅支持 GET 与 HEAD"));
  EXPECT_TRUE(正常结束);
  ::close(套);
  仍然正常();
}

TEST_P(网页服务器, 大文件逐字节送到且可连着取) {
  // The extra 7 bytes make the size 3145735, which is no multiple of a power-of-two block, so the
  // last block is a partial one.
  std::string 大(3 * 1024 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, a prime, so it never lines up with power-of-two blocks. A
  // block that was dropped, doubled or swapped changes the content.
  for (std::size_t 序 = 0; 序 < 大.size(); ++序) 大[序] = static_cast<char>(序 * 131 % 251);
  写文件(根_ / "big.bin", 大);
  写文件(根_ / "mid.bin", 大.substr(0, 100 * 1024));
  for (int 次 = 0; 次 < 2; ++次) {
    EXPECT_EQ(取("GET", "/big.bin"), 答("200 OK", "application/octet-stream", 大));
    EXPECT_EQ(取("GET", "/mid.bin"), 答("200 OK", "application/octet-stream", 大.substr(0, 100 * 1024)));
  }
  EXPECT_EQ(取("HEAD", "/big.bin"), 头("200 OK", "application/octet-stream", 大.size()));
  EXPECT_EQ(curl(网址("/big.bin")), 大);
}

TEST_P(网页服务器, HEAD只打开文件问大小而不读它且大文件照样送) {
  // 1 GiB 的稀疏文件：读一遍要一两秒和 1 GiB 内存；看服务器进程读了多少字节（/proc/<进程>/io 的 rchar）
  {
    std::ofstream 建(根_ / "1g.bin");
  }
  // Growing the file this way leaves a hole, so its size is 1 GiB although hardly any disk space
  // is used.
  fs::resize_file(根_ / "1g.bin", 1ull << 30);
  fs::create_directories(根_ / "大索引");
  // The link makes the same huge file a folder's index page, so the HEAD path through a folder is
  // measured too.
  fs::create_symlink(根_ / "1g.bin", 根_ / "大索引/index.html");
  auto 读过的字节 = [&] {
    std::ifstream 读数("/proc/" + std::to_string(服务器_.进程号()) + "/io");
    for (std::string 行; std::getline(读数, 行);)
      if (行.starts_with("rchar: ")) return std::stoull(行.substr(7));
    return 0ull;
  };
  const auto 起初 = 读过的字节();
  EXPECT_EQ(取("HEAD", "/1g.bin"), 头("200 OK", "application/octet-stream", 1ull << 30));
  EXPECT_EQ(取("HEAD", "/大索引/"), 头("200 OK", 网页, 1ull << 30));
  // The bound of 1 MiB leaves room for the small reads of two requests, while reading either file
  // would exceed it about a thousandfold.
  EXPECT_LT(读过的字节() - 起初, 1u << 20);
  // 比字节串的上限（4 GiB）大的文件照样送：从文件分块送，不读进内存
  {
    std::ofstream 建(根_ / "5g.bin");
  }
  fs::resize_file(根_ / "5g.bin", 5ull << 30);
  // 5 GiB is 5368709120 bytes and does not fit in 32 bits, so a truncated length would show in
  // this header.
  const std::string 大头 = 头("200 OK", "application/octet-stream", 5ull << 30);
  EXPECT_EQ(取("HEAD", "/5g.bin"), 大头);
  const int 套 = 连到(端口_);
  全送(套, "GET /5g.bin HTTP/1.1\r\n\r\n");
  std::string 开头;
  char 块[4096];
  while (开头.size() < 大头.size() + 100) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 <= 0) break;
    开头.append(块, static_cast<std::size_t>(数));
  }
  // Only the header and 100 bytes of body are needed. Dropping the connection here spares the
  // transfer of the remaining gigabytes.
  复位关闭(套);
  EXPECT_EQ(开头.substr(0, 大头.size()), 大头);
  EXPECT_EQ(开头.substr(大头.size(), 100), std::string(100, '\0'));
}

TEST_P(网页服务器, 送的时候文件变短了就送到它的尽头再关连接) {
  // 16 MiB 的文件，客户的接收缓冲小：服务器最多领先几 MiB（它的发送缓冲至多 4 MiB），截到 8 MiB 时还没送到那里
  std::string 大(16u << 20, '\0');
  for (std::size_t 序 = 0; 序 < 大.size(); ++序) 大[序] = static_cast<char>(序 * 131 % 251);
  写文件(根_ / "变短.bin", 大);
  const int 套 = 小缓冲连到(端口_, 64 * 1024);
  ASSERT_GE(套, 0);
  全送(套, "GET /变短.bin HTTP/1.1\r\n\r\n");
  // Receiving 256 KiB first proves that the file is open and its header already sent before the
  // file is cut.
  std::string 收(256 * 1024, '\0');
  for (std::size_t 已 = 0; 已 < 收.size();) {
    const ssize_t 数 = ::recv(套, 收.data() + 已, 收.size() - 已, 0);
    ASSERT_GT(数, 0);
    已 += static_cast<std::size_t>(数);
  }
  fs::resize_file(根_ / "变短.bin", 8u << 20);
  bool 正常结束 = false;
  收 += 读到关闭(套, 10s, &正常结束);
  ::close(套);
  EXPECT_TRUE(正常结束);
  const std::string 期望头 = 头("200 OK", "application/octet-stream", 大.size());  // 长度是打开时的
  // This has to be an ASSERT, because the next check cuts the header off by its length and makes
  // sense only if it is there.
  ASSERT_TRUE(收.starts_with(期望头));
  EXPECT_TRUE(收.substr(期望头.size()) == 大.substr(0, 8u << 20)) << "收到 " << 收.size() - 期望头.size() << " 字节";
  仍然正常();
}

TEST_P(网页服务器, 被复位时悄悄放弃并接着服务) {
  // 读了一点就复位：写失败不报，接着服务。一直不读、五秒后才放弃的那一半在慢测试里
  const std::string 大(16 * 1024 * 1024, 'z');
  // 16 MiB is more than the socket buffers take, so the server is still in the middle of writing
  // when the reset arrives.
  写文件(根_ / "huge.bin", 大);
  int 套 = 连到(端口_);
  全送(套, "GET /huge.bin HTTP/1.1\r\n\r\n");
  char 块[1024];
  ASSERT_GT(::recv(套, 块, sizeof 块, 0), 0);
  复位关闭(套);
  仍然正常();
}
TEST_P(网页服务器, 读不了的东西各得一个错误答复而服务器不停) {
  // index.html 是文件夹、是管道：500；悬空的 index.html 链接：当作没有，给目录页
  写文件(根_ / "idx-dir/index.html/x", "x");
  fs::create_directories(根_ / "idx-pipe");
  // Opening a pipe for reading normally waits for a writer, and this one has none. A server that
  // simply opened it would hang, so a prompt 500 is part of what is tested.
  ASSERT_EQ(::mkfifo((根_ / "idx-pipe/index.html").c_str(), 0644), 0);
  fs::create_directories(根_ / "idx-dangling");
  fs::create_symlink(根_ / "没有", 根_ / "idx-dangling/index.html");
  fs::create_symlink(根_ / "没有", 根_ / "dangling");
  fs::create_symlink(根_ / "pipe", 根_ / "link-to-pipe");
  struct {
    std::string 目标, 期望;
  } 用例[] = {
      {"/idx-dir/", 错("500 Internal Server Error", "目录的 index.html 不是普通文件")},
      {"/idx-pipe", 错("500 Internal Server Error", "目录的 index.html 不是普通文件")},
      {"/idx-dangling/", 答("200 OK", 网页, 期望目录页(根_ / "idx-dangling", "/idx-dangling/"))},
      {"/dangling", 错("404 Not Found", "没有找到请求的资源")},
      {"/link-to-pipe", 错("404 Not Found", "没有找到请求的资源")},
      {"/idx-pipe/index.html", 错("404 Not Found", "没有找到请求的资源")},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.目标);
    查GET与HEAD(例.目标, 例.期望);
    仍然正常();
  }
  // 有人在写的管道也一样，不会卡住
  int 写端 = ::open((根_ / "pipe").c_str(), O_RDWR | O_NONBLOCK);
  // On Linux, opening a pipe for both reading and writing succeeds without a partner, so the test
  // can put data in it by itself.
  ASSERT_GE(写端, 0);
  ASSERT_EQ(::write(写端, "data", 4), 4);
  EXPECT_EQ(取("GET", "/pipe"), 错("404 Not Found", "没有找到请求的资源"));
  ::close(写端);
  仍然正常();
}

TEST_P(网页服务器, 没有权限的文件与文件夹答四零三) {
  if (是根用户()) GTEST_SKIP() << "以 root 运行时权限位拦不住读取，这里测不出无权限的情形";
  写文件(根_ / "secret.txt", "s");
  ::chmod((根_ / "secret.txt").c_str(), 0);
  写文件(根_ / "locked/a", "a");
  ::chmod((根_ / "locked").c_str(), 0311);  // 能进不能列
  写文件(根_ / "locked-idx/index.html", "i");
  ::chmod((根_ / "locked-idx").c_str(), 0311);
  查GET与HEAD("/secret.txt", 错("403 Forbidden", "没有权限读取请求的资源"));  // HEAD 也打开它
  EXPECT_EQ(取("GET", "/locked/"), 错("403 Forbidden", "没有权限列出请求的目录"));
  // Mode 0311 gives the owner write and search permission but not read. Listing the folder fails,
  // yet a file whose name is known can still be opened, and so can an index.html.
  EXPECT_EQ(取("GET", "/locked/a"), 答("200 OK", "application/octet-stream", "a"));
  EXPECT_EQ(取("GET", "/locked-idx/"), 答("200 OK", 网页, "i"));
  ::chmod((根_ / "locked").c_str(), 0755);
  ::chmod((根_ / "locked-idx").c_str(), 0755);
  仍然正常();
}

// A TEST_P case runs only if its fixture is instantiated, so each of the two fixtures needs its
// own line.
对每个服务器(网页服务器);
对每个服务器(网页服务器命令行);
