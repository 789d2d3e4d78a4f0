// 协程里的会话：挂起而不压住线程（两百个请求同时在路上，同一个调度器上的回声照答）、复用、
// 失败都是结果、取消时关掉连接且不动文件。
#include "标准库/网络/异步超文本传输协议.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "标准库/控制/异步.hpp"
#include "标准库/网络/异步传输控制协议.hpp"
#include "tests/描述符计数.hpp"
#include "tests/工具/临时文件夹.hpp"
#include "tests/标准库/网络/会话失败的各种.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
using namespace 标准库::网络::异步超文本传输协议;
using namespace std::chrono_literals;
using 标准库::网络::异步传输控制协议::连接;
using 测试::造答服务器;
using 测试工具::打开的描述符数;

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// Status and body, or the failure message, become one string, so a mismatch in an assertion shows
// the whole outcome.
std::string 结果说明(const 请求结果& 结果) {
  if (!结果.成功了吗()) return "失败：" + std::string(结果.消息().视图());
  return std::to_string(结果.值().状态码) + " " + std::string(结果.值().正文.视图());
}

// 每个请求都答 200 与请求的目标，连接留着。
造答服务器::长连答法 答目标(std::chrono::milliseconds 先等 = 0ms) {
  // The delay is captured by value because the returned lambda outlives this call.
  return [先等](int 连接, const std::string& 请求, int) {
    std::this_thread::sleep_for(先等);
    // The target lies between the first two spaces: in GET /3 HTTP/1.1 it starts at 4, the next
    // space is at 6, and the two characters /3 are echoed.
    const std::size_t 起 = 请求.find(' ') + 1;
    const std::string 目标 = 请求.substr(起, 请求.find(' ', 起) - 起);
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(目标.size()) + "\r\n\r\n" + 目标);
    return true;
  };
}

TEST(异步会话, 一个接一个的请求复用一条连接) {
  造答服务器 服务器(答目标());
  会话 话;
  const auto 连取 = [&]() -> 异步::协程<std::vector<std::string>> {
    std::vector<std::string> 各个;
    for (int 第 = 0; 第 < 10; ++第) {
      const 请求结果 结果 = co_await 话.获取(串(服务器.网址("/" + std::to_string(第))));
      各个.push_back(结果说明(结果));
      if (结果.成功了吗()) {
        EXPECT_EQ(结果.值().网址.视图(), 服务器.网址("/" + std::to_string(第)));
      }
    }
    co_return 各个;
  };
  const std::vector<std::string> 各个 = 异步::运行协程(连取());
  ASSERT_EQ(各个.size(), 10u);
  for (int 第 = 0; 第 < 10; ++第) EXPECT_EQ(各个[第], "200 /" + std::to_string(第));
  // Ten requests share one accepted connection, and that same connection is what remains idle
  // afterwards.
  EXPECT_EQ(服务器.连接数(), 1u);
  EXPECT_EQ(话.空闲连接数(), 1);
}

// 两百个请求同时在路上（服务器每个都慢慢答），都在这一个线程上；其间同一个调度器上的回声照样一来一回。
TEST(异步会话, 两百个请求同时在路上而回声照答) {
  // The server needs a thread per connection: one after another, 200 answers of 300 milliseconds
  // each would take a minute and could not overlap.
  造答服务器 服务器(答目标(300ms), 造答服务器::每连接一个线程{});
  会话 话({.每主机最多空闲连接数 = 256});
  auto 听 = 连接::监听("127.0.0.1", 0, 16);
  ASSERT_TRUE(听.成功了吗());
  const 整数 回声端口 = 听.值().本地端口().值();
  // Plain variables suffice for the flag and the counter, since the coroutines sharing them run on
  // one thread.
  bool 完了 = false;
  int 回声次数 = 0;

  const auto 回声服务 = [](const 连接& 听着) -> 异步::协程<void> {
    auto 接到 = co_await 听着.接受(5s);
    if (!接到.成功了吗()) co_return;
    const 连接 连 = std::move(接到).取出();
    for (;;) {
      const auto 读到 = co_await 连.读取(100, 5s);
      if (!读到.成功了吗()) co_return;
      const auto 写了 = co_await 连.全写(读到.值(), 5s);
      if (!写了.成功了吗()) co_return;
    }
  };
  const auto 回声客户 = [&]() -> 异步::协程<void> {
    auto 连到 = co_await 连接::连上("127.0.0.1", 回声端口, 5s);
    if (!连到.成功了吗()) co_return;
    const 连接 连 = std::move(连到).取出();
    while (!完了) {
      const auto 写了 = co_await 连.全写("ping", 5s);
      if (!写了.成功了吗()) co_return;
      const auto 读到 = co_await 连.读取(100, 5s);
      if (!读到.成功了吗()) co_return;
      ++回声次数;
    }
  };
  const auto 一批 = [&]() -> 异步::协程<std::vector<std::string>> {
    (void)异步::派生协程(回声服务(听.值()));
    const auto 回声 = 异步::派生协程(回声客户());
    // All 200 requests are spawned before the first is awaited; awaiting each in turn inside the
    // spawning loop would make them sequential.
    std::vector<异步::异步任务<请求结果>> 任务们;
    for (int 第 = 0; 第 < 200; ++第)
      任务们.push_back(异步::派生协程(话.获取(串(服务器.网址("/" + std::to_string(第))))));
    std::vector<std::string> 各个;
    for (const auto& 任务 : 任务们) {
      const 请求结果 结果 = co_await 任务;
      各个.push_back(结果说明(结果));
    }
    // The echo client sees the flag after its current round trip. It is then awaited, because it
    // refers to locals of the test and must be finished before they go.
    完了 = true;
    co_await 回声;
    co_return 各个;
  };
  const std::vector<std::string> 各个 = 异步::运行协程(一批());
  ASSERT_EQ(各个.size(), 200u);
  for (int 第 = 0; 第 < 200; ++第) ASSERT_EQ(各个[第], "200 /" + std::to_string(第));
  // The threshold stays below 200 to leave room for connections that start late on a busy machine.
  EXPECT_GE(服务器.最多同时连接数(), 150u);  // 真的同时：不是一个接一个
  EXPECT_GE(回声次数, 10);                   // 等服务器的那 300 毫秒里回声没停
  // No connection becomes free before the later requests need one, so each request opens its own.
  EXPECT_EQ(服务器.连接数(), 200u);
}

// 失败都是结果（与阻塞的形式同样的话），不让协程出事；之后描述符一个不多。
TEST(异步会话, 失败是结果而不漏描述符) {
  // Counted before the servers and the session exist; the block below destroys them before the
  // second count.
  const int 之前 = 打开的描述符数();
  {
    // The servers must outlive the requests, since the addresses in the table lead to them.
    const 测试::会话失败的各种 各种;
    const auto 用例 = 各种.用例();
    会话 话;
    const auto 都试 = [&]() -> 异步::协程<std::vector<std::string>> {
      std::vector<std::string> 各个;
      // One session makes the requests in order, so a connection left in a bad state by one row
      // would disturb the next.
      for (const auto& 例 : 用例) 各个.push_back(结果说明(co_await 话.获取(串(例.网址), 例.选项)));
      co_return 各个;
    };
    const std::vector<std::string> 各个 = 异步::运行协程(都试());
    ASSERT_EQ(各个.size(), 用例.size());
    for (std::size_t 第 = 0; 第 < 各个.size(); ++第) EXPECT_EQ(各个[第], "失败：" + 用例[第].消息) << 用例[第].网址;
    // A connection whose exchange failed must not be kept for reuse.
    EXPECT_EQ(话.空闲连接数(), 0);
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}

// 同阻塞的会话：重用的连接上读完了请求却不答就关，GET 在新连接上重试，POST 不重试。
TEST(异步会话, 重用的连接断了只重试GET) {
  // The last argument counts requests on one connection from 0: the first is answered, the second
  // makes the server close without a word. A retry on a new connection starts again at 0 and gets
  // ok.
  const auto 第二个不答 = [](int 连接, const std::string&, int 第几个) {
    if (第几个 > 0) return false;
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    return true;
  };
  for (const char* 方法 : {"GET", "POST"}) {
    SCOPED_TRACE(方法);
    造答服务器 服务器(第二个不答);
    会话 话;
    const auto 两次 = [&]() -> 异步::协程<std::string> {
      (void)co_await 话.获取(串(服务器.网址()));
      co_return 结果说明(co_await 话.请求(串(方法), 串(服务器.网址()), {}, "体"));
    };
    const std::string 第二次 = 异步::运行协程(两次());
    if (std::string_view(方法) == "GET") {
      EXPECT_EQ(第二次, "200 ok");
      EXPECT_EQ(服务器.连接数(), 2u);
    } else {
      // A POST may already have taken effect on the server, so it is not sent again and the broken
      // answer is reported, with one connection in total.
      EXPECT_EQ(第二次, "失败：响应中没有标头结束标记");
      EXPECT_EQ(服务器.连接数(), 1u);
    }
  }
}

// 下载与逐段请求在正文当中被取消：连接关掉（服务器看得见），原来的文件不动、新文件不留，
// 任务以“异步任务已取消”失败；描述符一个不多。
TEST(异步会话, 正文当中取消时关掉连接且不动文件) {
  测试工具::临时文件夹 文件夹("异步下载");
  const std::string 路径 = 文件夹.里的("旧");
  const int 之前 = 打开的描述符数();
  for (const bool 下载 : {true, false}) {
    SCOPED_TRACE(下载 ? "下载到文件" : "逐段请求");
    { std::ofstream(路径) << "旧的内容"; }
    // Written by the server's thread and read by the test's thread, hence atomic.
    std::atomic<bool> 客户端关了 = false;
    造答服务器 服务器([&](int 连接, const std::string&, int) {
      // Ten mebibytes are promised and one is sent, so the request hangs in the middle of its body
      // and cancellation is certain to hit it there.
      测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + std::string(1 << 20, 'b'));
      std::string 丢;
      while (测试::收一次(连接, 丢)) 丢.clear();  // 等客户端走
      客户端关了 = true;
      return false;
    });
    {
      会话 话;
      整数 收到 = 0;
      const auto 看着取消 = [&]() -> 异步::协程<std::string> {
        // The two callbacks count differently: the download reports the running total, which is
        // assigned, while the piecewise request hands over single pieces, whose sizes are added.
        const auto 任务 = 下载 ? 异步::派生协程(话.下载到文件(串(服务器.网址()), 串(路径), {},
                                                           [&](整数 已写, 整数) { 收到 = 已写; }))
                               : 异步::派生协程(话.逐段请求("GET", 串(服务器.网址()), {}, "",
                                                           [&](std::string_view 段) { 收到 += 段.size(); }));
        // Polls for at most 2000 × 5 milliseconds, ten seconds in all, until the whole first
        // mebibyte has arrived.
        for (int 次 = 0; 次 < 2000; ++次) {
          if (收到 >= (1 << 20)) break;
          co_await 异步::睡眠(5ms);
        }
        EXPECT_EQ(收到, 1 << 20);
        EXPECT_EQ(异步::取消(任务), 阳);
        const auto& 状态 = *任务.状态格();
        co_return 状态.情况() == 异步::异步任务状态情况::任务失败 ? std::string(状态.消息().视图()) : "没有失败";
      };
      EXPECT_EQ(异步::运行协程(看着取消()), "异步任务已取消");
    }
    // The server notices the close on its own thread, a little later, so it is given up to five
    // seconds.
    for (int 次 = 0; 次 < 500 && !客户端关了; ++次) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(客户端关了);
    std::ifstream 文件(路径, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(文件), {}), "旧的内容");
    // The old file must be the sole entry, which shows that the aborted download left no second
    // file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(文件夹.路径()), {}), 1);
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}

// 协程的下载跟随重定向，整个 2xx 的正文到齐才换掉文件；404 不动它。
TEST(异步会话, 下载跟随重定向而只在整个2xx到齐时换掉文件) {
  // The space after the path is part of the comparison, so that only exactly this target matches.
  造答服务器 服务器([](int 连接, const std::string& 请求, int) {
    if (请求.starts_with("GET /a "))
      测试::全送(连接, "HTTP/1.1 301 Moved\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n");
    else if (请求.starts_with("GET /b "))
      测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew");
    else
      测试::全送(连接, "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno");
    return true;
  });
  测试工具::临时文件夹 文件夹("异步下载");
  const std::string 路径 = 文件夹.里的("存");
  { std::ofstream(路径) << "old"; }
  会话 话;
  const auto 两次 = [&]() -> 异步::协程<std::string> {
    const 请求结果 没有 = co_await 话.下载到文件(串(服务器.网址("/c")), 串(路径), {.最多重定向次数 = 1});
    const 请求结果 有 = co_await 话.下载到文件(串(服务器.网址("/a")), 串(路径), {.最多重定向次数 = 1});
    co_return 结果说明(没有) + "|" + 结果说明(有) + "|" + std::string(有.值().网址.视图());
  };
  const std::string 结果 = 异步::运行协程(两次());
  // The bodies are empty in both results, because a download does not return its content there,
  // and the final address is the one after the redirect.
  EXPECT_EQ(结果, "404 |200 |" + 服务器.网址("/b"));
  std::ifstream 文件(路径, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(文件), {}), "new");
  // The 404, the redirect and the final answer each state their length, so the three requests can
  // share one connection.
  EXPECT_EQ(服务器.连接数(), 1u);
}

}  // namespace
