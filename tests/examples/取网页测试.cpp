// 把构建好的示例 取网页 当子进程，对着测试里的小服务器跑，逐字节比它的标准输出和标准错误。
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/工具/子进程.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace std::string_literals;

// The tests script the reply of a local server, pass its address to 跑 and compare what the child
// process leaves behind. 跑 returns after the child has ended, so status, output and error text are
// complete when the checks begin. Three statuses are told apart: 0 for a printed answer, 1 for a
// failed request and 2 for wrong arguments.
const std::string 示例程序 = std::string(TOVRA_BUILD_DIR) + "/examples/取网页";

using 测试工具::运行结果;

运行结果 跑(std::vector<std::string> 参数) {
  // The program path goes in front as the child's argument zero; 参数 is taken by value, so the
  // caller's list stays as it was.
  参数.insert(参数.begin(), 示例程序);
  return 测试工具::运行到底(参数);
}

TEST(取网页, 打印状态行各标头空行与原样的正文) {
  // The s suffix keeps the zero byte inside the body; a plain literal would be cut there.
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B:  二\r\n\r\n正\0文\r\n"s));
  const 运行结果 结果 = 跑({服务器.网址("/页")});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_EQ(结果.输出, "200 OK\nX-A: 1\nX-B: 二\n\n正\0文\r\n"s);
  EXPECT_EQ(结果.错误, "");
}

TEST(取网页, 给了正文就提交) {
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 201 Created\r\n\r\n"));
  const 运行结果 结果 = 跑({服务器.网址("/收"), "要交的正文"});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_EQ(结果.输出, "201 Created\n\n");
  ASSERT_EQ(服务器.请求们().size(), 1u);
  const std::string 请求 = 服务器.请求们()[0];
  EXPECT_TRUE(请求.starts_with("POST /%E6%94%B6 HTTP/1.1\r\n")) << 请求;
  // Content-Length counts bytes: five characters of three UTF-8 bytes each give 15.
  EXPECT_TRUE(请求.ends_with("\r\nContent-Length: 15\r\n\r\n要交的正文")) << 请求;
}

TEST(取网页, 失败时一行原因而参数不对时写用法) {
  const 运行结果 坏网址 = 跑({"https://example.com/"});
  EXPECT_EQ(坏网址.状态, 1);
  EXPECT_EQ(坏网址.输出, "");
  EXPECT_EQ(坏网址.错误, "取网页：目前只支持以 http:// 开头的明文网址\n");

  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\n"));
  const 运行结果 没有空行 = 跑({服务器.网址()});
  EXPECT_EQ(没有空行.状态, 1);
  EXPECT_EQ(没有空行.错误, "取网页：响应中没有标头结束标记\n");

  // No argument lacks the address, and three are one more than address and body.
  for (const auto& 参数 : {std::vector<std::string>{}, std::vector<std::string>{"a", "b", "c"}}) {
    SCOPED_TRACE(参数.size());
    const 运行结果 用法 = 跑(参数);
    EXPECT_EQ(用法.状态, 2);
    EXPECT_EQ(用法.错误, "用法：取网页 [--时限 毫秒] [--字节上限 字节数] [--重定向 次数] 网址 [正文]\n");
  }
  for (const auto& 参数 : {std::vector<std::string>{"--时限", "x", "http://h/"},
                           std::vector<std::string>{"--字节上限", "-1", "http://h/"},
                           std::vector<std::string>{"--别的", "1", "http://h/"}, std::vector<std::string>{"--时限"}}) {
    SCOPED_TRACE(参数[0] + " " + 参数.back());
    EXPECT_EQ(跑(参数).状态, 2);
  }
}

// 服务器送来的头里的 ESC、OSC、单独的回车与 C1 控制字符写成 \xHH，与服务器的日志行一样；正文照原样。
TEST(取网页, 头里的控制字节转义而正文原样) {
  // The literal is split after \x9b because a hex escape would take the following c as another
  // digit. The body is ESC, [, 0, m and !, hence length 5.
  测试::造答服务器 服务器(测试::照发(
      "HTTP/1.1 200 \x1b[2J清屏\r\nX-Title: \x1b]0;标题\x07\r\nX\x1b[31m: a\tb\xc2\x9b" "c\xff 正常\r\n"
      "Content-Length: 5\r\n\r\n\x1b[0m!"));
  const 运行结果 结果 = 跑({服务器.网址()});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_EQ(结果.输出,
            "200 \\x1b[2J清屏\nX-Title: \\x1b]0;标题\\x07\nX\\x1b[31m: a\\x09b\\xc2\\x9bc\\xff 正常\n"
            "Content-Length: 5\n\n\x1b[0m!");
}

// 给了 --重定向 才跟着走，写出的是最终的答复。
TEST(取网页, 要了才跟随重定向) {
  // The space after /a makes the match exact, so the followed request for /b gets the 200 answer.
  测试::造答服务器 服务器([](int 连接, const std::string& 请求, int) {
    测试::全送(连接, 请求.starts_with("GET /a ") ? "HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n"
                                                 : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    return true;
  });
  const 运行结果 不跟 = 跑({服务器.网址("/a")});
  EXPECT_EQ(不跟.输出, "302 Found\nLocation: /b\nContent-Length: 0\n\n");
  const 运行结果 跟了 = 跑({"--重定向", "1", 服务器.网址("/a")});
  EXPECT_EQ(跟了.状态, 0) << 跟了.错误;
  EXPECT_EQ(跟了.输出, "200 OK\nContent-Length: 2\n\nok");
}

// 总时间与字节数的限制：一秒一个字节的服务器与没完没了的正文都在限制处结束。
TEST(取网页, 总时间与字节数的限制) {
  const auto 一秒一个字节 = [](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    for (int 次 = 0; 次 < 5; ++次) {
      // MSG_NOSIGNAL turns a client that has hung up into a failed send; otherwise SIGPIPE could
      // end the whole test process.
      if (::send(连接, "x", 1, MSG_NOSIGNAL) <= 0) return;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  };
  测试::造答服务器 慢的(一秒一个字节);
  const 运行结果 超时 = 跑({"--时限", "300", 慢的.网址()});
  EXPECT_EQ(超时.状态, 1);
  EXPECT_EQ(超时.错误, "取网页：请求超过总时间限制\n");

  测试::造答服务器 多的(测试::照发("HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'x')));
  const 运行结果 太多 = 跑({"--字节上限", "5000", "--时限", "0", 多的.网址()});
  EXPECT_EQ(太多.状态, 1);
  EXPECT_EQ(太多.错误, "取网页：响应超过字节数限制\n");
  // The 5000-byte limit is passed partway through the body, yet nothing of the answer may have
  // been printed.
  EXPECT_EQ(太多.输出, "");

  const 运行结果 帮助 = 跑({"--help"});
  EXPECT_NE(帮助.输出.find("--时限 毫秒"), std::string::npos) << 帮助.输出;
  EXPECT_NE(帮助.输出.find("--字节上限 字节数"), std::string::npos) << 帮助.输出;
}

}  // namespace
