// 会话：连接的复用（造答服务器数着连接）、闲着时被关掉的连接、重试的规矩，以及跟随重定向。
#include "标准库/网络/超文本传输协议.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/描述符计数.hpp"
#include "tests/工具/临时文件夹.hpp"
#include "tests/工具/事故消息.hpp"
#include "tests/标准库/网络/会话失败的各种.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace 标准库::网络::超文本传输协议;
using namespace std::chrono_literals;
using 测试::造答服务器;
using 测试工具::打开的描述符数;

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// Turns the outcome of 体 into text: the failure's message, or the fixed words 没有失败 when it returns
// normally, so success and failure can be compared by the same EXPECT_EQ.
template <class 体类>
std::string 失败消息(体类 体) {
  return 测试工具::事故消息(体).value_or("没有失败");
}

// 请求行里的目标（第一个空格与第二个空格之间）。
std::string 目标(const std::string& 请求) {
  // For "GET /a HTTP/1.1" the target starts at 4 and the next space is at 6, so two bytes, "/a",
  // come back. The text must be a well-formed request line.
  const std::size_t 起 = 请求.find(' ') + 1;
  return 请求.substr(起, 请求.find(' ', 起) - 起);
}
std::string 方法(const std::string& 请求) { return 请求.substr(0, 请求.find(' ')); }
// The four skipped bytes are the blank line that ends the head, so the request must contain it.
std::string 正文(const std::string& 请求) { return 请求.substr(请求.find("\r\n\r\n") + 4); }
// Matches a whole header line, because a CRLF is required on both sides: "X: 1" is not found
// inside "X: 10". The comparison is case-sensitive.
bool 有标头(const std::string& 请求, std::string_view 行) {
  return 请求.find("\r\n" + std::string(行) + "\r\n") != std::string::npos;
}

// 每个请求都答 答复，连接留着等下一个。
造答服务器::长连答法 一直答(std::string 答复) {
  // The handler owns its copy of the answer, so it does not depend on the argument outliving this
  // call. Returning true keeps the connection open for another request.
  return [答复 = std::move(答复)](int 连接, const std::string&, int) {
    测试::全送(连接, 答复);
    return true;
  };
}

// ——— 复用 ———

TEST(会话, 十个请求用一条连接) {
  // The baseline is taken before the server and the session exist. Both die with the inner scope,
  // so an equal count afterwards means that neither left a descriptor open.
  const int 之前 = 打开的描述符数();
  {
    造答服务器 服务器(一直答("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    会话 话;
    for (int 次 = 0; 次 < 10; ++次) {
      const 最终响应 答 = 话.获取(串(服务器.网址("/" + std::to_string(次))));
      ASSERT_EQ(答.正文.视图(), "ok");
      EXPECT_EQ(答.网址.视图(), 服务器.网址("/" + std::to_string(次)));
    }
    EXPECT_EQ(服务器.连接数(), 1u);
    ASSERT_EQ(服务器.请求们().size(), 10u);
    for (const std::string& 请求 : 服务器.请求们()) EXPECT_TRUE(有标头(请求, "Connection: keep-alive")) << 请求;
    EXPECT_EQ(话.空闲连接数(), 1);
  }
  EXPECT_EQ(打开的描述符数(), 之前);  // 会话没了，空闲的连接也关了
}

// 定长、分块、HEAD、204、304、1xx 之后的答复都有明确的结尾：连接接着用。
TEST(会话, 有明确结尾的答复都复用连接) {
  // In the HEAD and 304 rows the announced length has no body behind it, so a client that waited
  // for those bytes would hang. In the chunked row the trailer line must be consumed too, or the
  // next answer would appear to begin with "T: 1".
  struct {
    std::string_view 说明;
    std::string 答复, 方法;
  } 用例[] = {
      {"定长", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "GET"},
      {"分块", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nT: 1\r\n\r\n", "GET"},
      {"HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "HEAD"},
      {"204", "HTTP/1.1 204 No Content\r\n\r\n", "GET"},
      {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", "GET"},
      {"中间答复之后", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "POST"},
      {"keep-alive 也说了", "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", "GET"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    造答服务器 服务器(一直答(例.答复));
    会话 话;
    // Three rounds are needed to see reuse: the second and third requests can share the first
    // connection only if the end of the previous answer was found without waiting for a close.
    for (int 次 = 0; 次 < 3; ++次) (void)话.请求(串(例.方法), 串(服务器.网址()), {}, "体");
    EXPECT_EQ(服务器.连接数(), 1u);
  }
}

// 说了关闭的、没有长度（读到关闭）的、HTTP/1.0 的、101 的答复之后不再用那条连接。
TEST(会话, 不复用说关闭或没有结尾的答复) {
  struct {
    std::string_view 说明;
    std::string 答复;
    bool 服务器留着;  // 服务器答完还等下一个请求：客户端自己不该再用它
  } 用例[] = {
      {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: keep-alive, Close\r\nContent-Length: 1\r\n\r\nx", true},
      {"没有长度", "HTTP/1.1 200 OK\r\n\r\nx", false},
      {"不是分块的传输编码", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nx", false},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", true},
      {"101", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    造答服务器 服务器([&](int 连接, const std::string&, int) {
      测试::全送(连接, 例.答复);
      // Answers without a usable length end when the connection closes, so the server has to close
      // there or the client would keep waiting for more body.
      return 例.服务器留着;
    });
    会话 话;
    for (int 次 = 0; 次 < 3; ++次) (void)话.获取(串(服务器.网址()));
    EXPECT_EQ(服务器.连接数(), 3u);
    EXPECT_EQ(话.空闲连接数(), 0);
  }
}

// 服务器答完就关（没说关闭）：下一个请求换一条新连接，照样成功。
TEST(会话, 闲着时被服务器关掉的连接换成新的) {
  造答服务器 服务器([](int 连接, const std::string&, int) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    // Closes the connection although the answer never announced it. The session only learns of
    // this when it next wants the connection, hence five connections for five requests.
    return false;
  });
  会话 话;
  for (int 次 = 0; 次 < 5; ++次) {
    SCOPED_TRACE(次);
    EXPECT_EQ(话.获取(串(服务器.网址())).正文.视图(), "ok");
  }
  EXPECT_EQ(服务器.连接数(), 5u);
}

// 一条连接上答了第一个请求，第二个读完了却不答就关：像服务器恰在那时关了闲着的连接。
// GET 在新连接上再试一次；POST 不再试，失败交给调用者。
TEST(会话, 重用的连接断了只重试GET与HEAD) {
  // 第几个 counts requests on one connection from zero. Request 0 is answered and any later one is
  // dropped, so a retry on a fresh connection is request 0 again and succeeds.
  const auto 第二个不答 = [](int 连接, const std::string&, int 第几个) {
    if (第几个 > 0) return false;
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    return true;
  };
  const int 之前 = 打开的描述符数();
  for (const char* 方法名 : {"GET", "HEAD", "POST", "PUT"}) {
    SCOPED_TRACE(方法名);
    造答服务器 服务器(第二个不答);
    会话 话;
    (void)话.获取(串(服务器.网址()));
    const std::string 消息 = 失败消息([&] { (void)话.请求(串(方法名), 串(服务器.网址("/第二个")), {}, "体"); });
    const bool 幂等 = std::string_view(方法名) == "GET" || std::string_view(方法名) == "HEAD";
    if (幂等) {
      EXPECT_EQ(消息, "没有失败");
      EXPECT_EQ(服务器.连接数(), 2u);
      // The three requests are the warm-up, the one that was dropped and its retry. The assertion
      // also guards the index used on the next line.
      ASSERT_EQ(服务器.请求们().size(), 3u);
      EXPECT_EQ(目标(服务器.请求们()[2]), "/%E7%AC%AC%E4%BA%8C%E4%B8%AA");
    } else {
      // The server closed without sending a byte, so the failure is the one for a head that never
      // ended. The request count stays at two, which shows that the POST or PUT was not sent
      // twice.
      EXPECT_EQ(消息, "响应中没有标头结束标记");
      EXPECT_EQ(服务器.连接数(), 1u);
      EXPECT_EQ(服务器.请求们().size(), 2u);
    }
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}

TEST(会话, 空闲上限与每主机的上限) {
  造答服务器 服务器(一直答("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  {
    会话 话({.空闲上限 = 50ms});
    (void)话.获取(串(服务器.网址()));
    (void)话.获取(串(服务器.网址()));
    // Well past the 50 ms limit, so the idle connection has expired by the third request.
    std::this_thread::sleep_for(120ms);
    (void)话.获取(串(服务器.网址()));  // 空闲太久的那条关了，换新的
    EXPECT_EQ(话.空闲连接数(), 1);
  }
  // The server's count is cumulative over the whole test: two here, plus three for the session
  // that keeps nothing makes five, plus one before and one after 关闭空闲连接 makes seven.
  EXPECT_EQ(服务器.连接数(), 2u);
  {
    会话 不留({.每主机最多空闲连接数 = 0});
    for (int 次 = 0; 次 < 3; ++次) (void)不留.获取(串(服务器.网址()));
    EXPECT_EQ(不留.空闲连接数(), 0);
  }
  EXPECT_EQ(服务器.连接数(), 5u);
  会话 话;
  (void)话.获取(串(服务器.网址()));
  话.关闭空闲连接();
  EXPECT_EQ(话.空闲连接数(), 0);
  (void)话.获取(串(服务器.网址()));
  EXPECT_EQ(服务器.连接数(), 7u);
}

// 各条失败的路（连不上、超时、答错、头没完、重定向太多、超过限制、网址与目标不对）之后描述符一个不多。
TEST(会话, 失败之后不漏描述符) {
  const int 之前 = 打开的描述符数();
  {
    const 测试::会话失败的各种 各种;
    const auto 用例 = 各种.用例();
    会话 话;
    // Four passes over the table with one shared session, so each kind of failure also runs after
    // the others and a leak would add up.
    for (std::size_t 次 = 0; 次 < 4 * 用例.size(); ++次) {
      const auto& 例 = 用例[次 % 用例.size()];
      ASSERT_EQ(失败消息([&] { (void)话.获取(串(例.网址), 例.选项); }), 例.消息) << "第 " << 次 << " 次";
    }
    EXPECT_EQ(话.空闲连接数(), 0);
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}

// ——— 重定向 ———

// 按目标答的服务器：表里有的目标答那一段，别的答 200 与目标本身。连接都留着。
造答服务器::长连答法 按目标答(std::vector<std::pair<std::string, std::string>> 表) {
  return [表 = std::move(表)](int 连接, const std::string& 请求, int) {
    for (const auto& [要的, 答复] : 表)
      if (目标(请求) == 要的) {
        测试::全送(连接, 答复);
        return true;
      }
    // The body names the target that was really sent, which lets the callers check where a
    // redirect led. Content-Length counts bytes, so "到了 /b" is announced as 9.
    const std::string 体 = "到了 " + 目标(请求);
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(体.size()) + "\r\n\r\n" + 体);
    return true;
  };
}

std::string 转到(int 码, std::string_view 位置) {
  return "HTTP/1.1 " + std::to_string(码) + " Moved\r\nLocation: " + std::string(位置) +
         "\r\nContent-Length: 6\r\n\r\n跳走";  // 两个汉字六个字节：跟随时这段正文不交给调用者
}

TEST(重定向, 默认不跟随而要了才跟) {
  造答服务器 服务器(按目标答({{"/a", 转到(302, "/b")}}));
  会话 话;
  const 最终响应 不跟 = 话.获取(串(服务器.网址("/a")));
  EXPECT_EQ(不跟.状态码, 302);
  EXPECT_EQ(不跟.正文.视图(), "跳走");
  EXPECT_EQ(不跟.网址.视图(), 服务器.网址("/a"));
  const 最终响应 跟了 = 话.获取(串(服务器.网址("/a")), {.最多重定向次数 = 5});
  EXPECT_EQ(跟了.状态码, 200);
  EXPECT_EQ(跟了.正文.视图(), "到了 /b");
  EXPECT_EQ(跟了.网址.视图(), 服务器.网址("/b"));
  EXPECT_EQ(服务器.连接数(), 1u);  // 重定向也在复用的连接上
  // 各个不经会话的操作从不跟随（服务器一次一个连接：先放开会话留着的那条）
  话.关闭空闲连接();
  EXPECT_EQ(获取(串(服务器.网址("/a"))).状态码, 302);
}

// Location 的各种写法相对于 /dir/page?q 解出的网址，与照它送出的目标。
TEST(重定向, 相对的Location照规矩解开) {
  造答服务器 别的(按目标答({}));
  const std::string 别处 = "127.0.0.1:" + std::to_string(别的.端口());
  // 网址里的目标 is the resolved form reported to the caller, with the fragment and raw characters kept;
  // 送出的目标 is what goes on the wire. Against /dir/page?q, "x" replaces the last segment and gives
  // /dir/x, "?only" keeps the path and replaces the query, and surplus ".." steps stop at the
  // root.
  struct {
    std::string 位置, 网址里的目标, 送出的目标;
    bool 到别处 = false;
  } 用例[] = {
      {"/x", "/x", "/x"},
      {"x", "/dir/x", "/dir/x"},
      {"../y", "/y", "/y"},
      {"../../../y", "/y", "/y"},
      {"./z?k=1", "/dir/z?k=1", "/dir/z?k=1"},
      {"?only", "/dir/page?only", "/dir/page?only"},
      {"y#frag", "/dir/y#frag", "/dir/y"},
      {"/a/./b/../c", "/a/c", "/a/c"},
      {"  /空 白  ", "/空 白", "/%E7%A9%BA%20%E7%99%BD"},
      {"http://" + 别处 + "/abs", "/abs", "/abs", true},
      {"HTTP://" + 别处 + "/upper", "/upper", "/upper", true},
      {"//" + 别处 + "/net/../n", "/n", "/n", true},
      {"http://" + 别处, "/", "/", true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.位置);
    造答服务器 跳的(按目标答({{"/dir/page?q", 转到(301, 例.位置)}}));
    const std::string 这里 = "127.0.0.1:" + std::to_string(跳的.端口());
    会话 话;
    const 最终响应 答 = 话.获取(串("http://" + 这里 + "/dir/page?q"), {.最多重定向次数 = 1});
    EXPECT_EQ(答.正文.视图(), "到了 " + 例.送出的目标);
    EXPECT_EQ(答.网址.视图(), "http://" + (例.到别处 ? 别处 : 这里) + 例.网址里的目标);
  }
}

TEST(重定向, 三零三改成GET而别的保持方法与正文) {
  // Only 303 changes the request: it becomes a GET with an empty body, except that HEAD stays
  // HEAD. The other codes here repeat the method and the body, even 301 after a POST.
  struct {
    int 码;
    std::string 方法, 再问的方法, 再送的正文;
  } 用例[] = {
      {303, "POST", "GET", ""},  {303, "PUT", "GET", ""},   {303, "HEAD", "HEAD", ""},
      {307, "POST", "POST", "体"}, {308, "PUT", "PUT", "体"}, {301, "POST", "POST", "体"},
      {302, "DELETE", "DELETE", "体"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::to_string(例.码) + " " + 例.方法);
    造答服务器 服务器(按目标答({{"/a", 转到(例.码, "/b")}}));
    会话 话;
    const 最终响应 答 = 话.请求(串(例.方法), 串(服务器.网址("/a")), {}, "体", {.最多重定向次数 = 1});
    EXPECT_EQ(答.状态码, 200);
    ASSERT_EQ(服务器.请求们().size(), 2u);
    const std::string 再 = 服务器.请求们()[1];
    EXPECT_EQ(方法(再), 例.再问的方法);
    EXPECT_EQ(正文(再), 例.再送的正文);
    // The length has to be worked out again for the second request: 0 after a 303 that dropped the
    // body, 3 where "体" is sent again.
    EXPECT_TRUE(有标头(再, "Content-Length: " + std::to_string(例.再送的正文.size()))) << 再;
  }
}

TEST(重定向, 别的协议不跟随而太多次是失败) {
  // Three of the locations cannot be followed: two have another scheme and one is empty. The
  // fourth points at itself, so only the redirect limit ends it.
  造答服务器 服务器(按目标答({{"/s", 转到(301, "https://example.invalid/x")},
                              {"/f", 转到(302, "ftp://example.invalid/x")},
                              {"/empty", 转到(302, "")},
                              {"/loop", 转到(302, "/loop")}}));
  会话 话;
  for (const char* 哪个 : {"/s", "/f", "/empty"}) {
    SCOPED_TRACE(哪个);
    const 最终响应 答 = 话.获取(串(服务器.网址(哪个)), {.最多重定向次数 = 3});
    EXPECT_EQ(答.状态码 / 100, 3);
    EXPECT_EQ(答.正文.视图(), "跳走");  // 不跟随的 3xx 就是答复，正文照给
    EXPECT_EQ(答.网址.视图(), 服务器.网址(哪个));
  }
  const std::size_t 之前 = 服务器.请求们().size();
  EXPECT_EQ(失败消息([&] { (void)话.获取(串(服务器.网址("/loop")), {.最多重定向次数 = 3}); }), "重定向超过 3 次");
  // A limit of 3 allows the first request and three followed ones; the redirect in the fourth
  // answer is the one that fails.
  EXPECT_EQ(服务器.请求们().size() - 之前, 4u);
}

// 换了主机或端口：Authorization、Proxy-Authorization 与 Cookie 不带过去，别的标头照带；同一台时照带。
TEST(重定向, 凭据不带到别的主机) {
  // Both servers have the same address and differ only in port, so this shows that a change of
  // port alone is enough to withhold the credentials.
  造答服务器 别处(按目标答({}));
  造答服务器 这里(按目标答({{"/out", 转到(302, 别处.网址("/to"))}, {"/in", 转到(302, "/to")}}));
  // The lower-case "cookie" checks that credential headers are recognised whatever the case of
  // their name.
  const 列<标头> 标头们 = 列<标头>::从向量(
      {{"Authorization", "Basic eDp5"}, {"cookie", "a=1"}, {"Proxy-Authorization", "p"}, {"X-Other", "留着"}});
  会话 话;
  (void)话.请求("GET", 串(这里.网址("/out")), 标头们, "", {.最多重定向次数 = 1});
  ASSERT_EQ(别处.请求们().size(), 1u);
  const std::string 过去的 = 别处.请求们()[0];
  EXPECT_FALSE(有标头(过去的, "Authorization: Basic eDp5")) << 过去的;
  EXPECT_FALSE(有标头(过去的, "cookie: a=1")) << 过去的;
  EXPECT_FALSE(有标头(过去的, "Proxy-Authorization: p")) << 过去的;
  EXPECT_TRUE(有标头(过去的, "X-Other: 留着")) << 过去的;
  (void)话.请求("GET", 串(这里.网址("/in")), 标头们, "", {.最多重定向次数 = 1});
  const std::string 同一台 = 这里.请求们().back();
  EXPECT_TRUE(有标头(同一台, "Authorization: Basic eDp5")) << 同一台;
  EXPECT_TRUE(有标头(同一台, "cookie: a=1")) << 同一台;
}

// 逐段与下载只拿到最终答复的正文。
TEST(重定向, 逐段与下载只拿最终的正文) {
  造答服务器 服务器(按目标答({{"/a", 转到(307, "/b")}}));
  会话 话;
  std::string 收到;
  // Had the body of the 307 been passed on, 收到 would begin with 跳走.
  const 最终响应 答 = 话.逐段请求("GET", 串(服务器.网址("/a")), {}, "", [&](std::string_view 段) { 收到 += 段; },
                                    {.最多重定向次数 = 2});
  EXPECT_EQ(收到, "到了 /b");
  EXPECT_EQ(答.网址.视图(), 服务器.网址("/b"));

  测试工具::临时文件夹 文件夹("会话下载");
  const std::string 路径 = 文件夹.里的("存");
  const 最终响应 存了 = 话.下载到文件(串(服务器.网址("/a")), 串(路径), {.最多重定向次数 = 2});
  EXPECT_EQ(存了.状态码, 200);
  std::ifstream 文件(路径, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(文件), {}), "到了 /b");
  EXPECT_EQ(服务器.连接数(), 1u);
}

}  // namespace
