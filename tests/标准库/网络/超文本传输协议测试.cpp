#include "标准库/网络/超文本传输协议.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"
#include "tests/描述符计数.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace 标准库::网络::超文本传输协议;
using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using 标准库::语言核心::异常::尝试运行;
using 测试::造答服务器;
using 测试工具::打开的描述符数;

constexpr 整数 测试超时毫秒 = 5000;

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

// 体抛出的消息；体正常返回时给“没有失败”。
template <class 体类>
std::string 失败消息(体类 体) {
  return 尝试运行(
      [&]() -> std::string {
        体();
        return "没有失败";
      },
      [](const 字符串& 消息) { return std::string(消息.视图()); });
}

std::string 系统说明(int 错误号) { return std::strerror(错误号); }

// ——— 网址 ———

TEST(解析明文网址, 各种网址) {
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
      {"http://[::1]:8080/x", "[::1]", 8080, "/x"},  // 只按最后一个冒号分
      {"http://h?q=/p", "h?q=", 80, "/p"},           // 主机只到第一个斜线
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
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.网址));
    EXPECT_EQ(失败消息([&] { (void)解析明文网址(串(例.网址)); }), 例.消息);
  }
}

// ——— 编制请求 ———

TEST(编制请求, 固定三行在前而调用者的标头按次序在后) {
  EXPECT_EQ(编制请求("GET", "h", 80, "/", {}, "").视图(),
            "GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(编制请求("GET", "h", 8080, "/a?b", {}, "").视图(),
            "GET /a?b HTTP/1.1\r\nHost: h:8080\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  const 列<标头> 标头们 = 列<标头>::从向量({{"X-A", "1"}, {"Host", "别处"}, {"X-B", ""}});
  EXPECT_EQ(编制请求("POST", "h", 80, "/p", 标头们, "你好吗").视图(),
            "POST /p HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 9\r\n"
            "X-A: 1\r\nHost: 别处\r\nX-B: \r\n\r\n你好吗");
  EXPECT_EQ(编制标头们({}).视图(), "");
  EXPECT_EQ(主机标头值("[::1]", 8080).视图(), "[::1]:8080");
}

TEST(编制请求, 换行和冒号在连接之前就被拒绝) {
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

TEST(含换行吗, 回车或换行的字节) {
  EXPECT_EQ(含换行吗("a\rb"), 阳);
  EXPECT_EQ(含换行吗("\n"), 阳);
  EXPECT_EQ(含换行吗("a\tb    c"), 阴);
  EXPECT_EQ(含换行吗(""), 阴);
}

// ——— 解析响应 ———

TEST(解析状态行, 各种状态行) {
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
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.行));
    EXPECT_EQ(失败消息([&] { (void)解析状态行(串(例.行)); }), 例.消息);
  }
}

TEST(解析标头行, 名称原样而值只去开头的空格) {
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
  EXPECT_EQ(去除开头空白("        x").视图(), "x");
  EXPECT_EQ(去除开头空白("   ").视图(), "");
}

TEST(解析响应, 头与正文) {
  const 响应 答 = 解析响应(
      "HTTP/1.1 200 OK\r\nContent-Type:text/plain\r\nX-A:   v  \r\n\r\n正文\r\n\r\n里也有空行\0零");
  EXPECT_EQ(答.状态码, 200);
  EXPECT_EQ(答.原因短语.视图(), "OK");
  EXPECT_EQ(答.标头们, 列<标头>::从向量({{"Content-Type", "text/plain"}, {"X-A", "v  "}}));
  EXPECT_EQ(答.正文.视图(), "正文\r\n\r\n里也有空行\0零"sv);

  const 响应 空的 = 解析响应("HTTP/1.1 204 \r\n\r\n");
  EXPECT_EQ(空的, (响应{204, "", {}, ""}));

  // 头的结束就是那四个字节：以续字节开头的二进制正文也从那里起
  const 响应 二进制 = 解析响应(串("HTTP/1.1 200 OK\r\n\r\n\x80\x81\r\n\r\n\xBF"));
  EXPECT_EQ(二进制.正文.视图(), "\x80\x81\r\n\r\n\xBF");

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
  };
  for (const auto& 例 : 坏的) {
    SCOPED_TRACE(std::string(例.原始));
    EXPECT_EQ(失败消息([&] { (void)解析响应(串(例.原始)); }), 例.消息);
  }
}

// 照字面的定义：找第一处，前面的是一段，后面的部分再分。
std::vector<std::string> 照定义分隔(const 字符串& 分隔符, const 字符串& 内容) {
  namespace 术 = 标准库::数据结构::字符串术;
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
  for (int 第 = 0; 第 < 行数; ++第) 原始 += "X-" + std::to_string(第) + ":  值" + std::to_string(第) + "\r\n";
  原始 += "\r\n正文";
  const 响应 答 = 解析响应(串(原始));
  ASSERT_EQ(答.标头们.长度(), 行数);
  int 第 = 0;
  for (const 标头& 一个 : 答.标头们) {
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
  EXPECT_EQ(解析响应(原始).正文.数据(), 原始.数据() + 头.size());
  const 字符串 头大 = 串("HTTP/1.1 200 OK\r\nX: " + std::string(1000, 'y') + "\r\n\r\nz");
  const 响应 答 = 解析响应(头大);
  EXPECT_EQ(答.正文.视图(), "z");
  EXPECT_NE(答.正文.数据(), 头大.数据() + 头大.大小() - 1);
}

// ——— 回环上的真实交换 ———

TEST(真实交换, 获取与提交) {
  造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B:2\r\n\r\n答\0复"s));
  const 响应 答 = 获取(串(服务器.网址("/路径?q=1#f")));
  EXPECT_EQ(答, (响应{200, "OK", 列<标头>::从向量({{"X-A", "1"}, {"X-B", "2"}}), 串("答\0复"s)}));

  const 响应 交 = 提交(串(服务器.网址("/收")), "正文");
  EXPECT_EQ(交.状态码, 200);

  const 响应 带标头 = 请求网址("PUT", 串(服务器.网址()), 列<标头>::从向量({{"X-Y", "z"}}), "", 测试超时毫秒);
  EXPECT_EQ(带标头.正文, 答.正文);

  const std::string 主机 = "Host: 127.0.0.1:" + std::to_string(服务器.端口()) + "\r\n";
  const std::vector<std::string> 期望{
      "GET /路径?q=1#f HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 0\r\n\r\n",
      "POST /收 HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 6\r\n\r\n正文",
      "PUT / HTTP/1.1\r\n" + 主机 + "Connection: close\r\nContent-Length: 0\r\nX-Y: z\r\n\r\n",
  };
  EXPECT_EQ(服务器.请求们(), 期望);
}

TEST(真实交换, 分成许多小段慢慢到的答复) {
  std::string 文字 = "HTTP/1.1 200 OK\r\nX-Long: ";
  文字 += std::string(300, 'v') + "\r\n\r\n";
  for (int 第 = 0; 第 < 200; ++第) 文字 += static_cast<char>(第);
  造答服务器 服务器(测试::分段发(文字, 7, 500us));
  const 响应 答 = 获取(串(服务器.网址()));
  ASSERT_EQ(答.标头们.长度(), 1);
  EXPECT_EQ(答.标头们.头().值.视图(), std::string(300, 'v'));
  EXPECT_EQ(答.正文.视图(), std::string_view(文字).substr(文字.size() - 200));
}

TEST(真实交换, 答错的服务器) {
  struct {
    std::string_view 答复, 消息;
  } 用例[] = {
      {"HTTP/1.1 200 OK\r\nX: y", "响应中没有标头结束标记"},
      {"HTTP/1.1 200 OK\r\n", "响应中没有标头结束标记"},
      {"", "响应中没有标头结束标记"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "响应状态码超出范围"},
      {"SSH-2.0-x\r\n\r\n", "响应状态行缺少协议版本"},
      {"HTTP/1.1 200 OK\r\nno-colon\r\n\r\nbody", "无效响应标头：no-colon"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.答复));
    造答服务器 服务器(测试::照发(std::string(例.答复)));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), 例.消息);
  }
}

TEST(真实交换, 连接与读取的失败) {
  {
    造答服务器 服务器(测试::沉默);
    EXPECT_EQ(失败消息([&] { (void)请求网址("GET", 串(服务器.网址()), {}, "", 30); }), "网络操作超时");
  }
  {
    造答服务器 服务器(测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-"));
    EXPECT_EQ(失败消息([&] { (void)获取(串(服务器.网址())); }), "读取失败：" + 系统说明(ECONNRESET));
  }
  // 回环上非阻塞的连接先答“进行中”，拒绝在完成连接时才到
  int 空端口;
  { 造答服务器 用过就关(测试::沉默); 空端口 = 用过就关.端口(); }
  EXPECT_EQ(失败消息([&] { (void)获取(串("http://127.0.0.1:" + std::to_string(空端口) + "/")); }),
            "完成连接失败：" + 系统说明(ECONNREFUSED));
  const std::string 解析失败 = 失败消息([] { (void)获取("http://没有这个主机.invalid/"); });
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
    int 空端口;
    { 造答服务器 用过就关(测试::沉默); 空端口 = 用过就关.端口(); }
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
      const auto& 例 = 用例[次 % 4];
      const std::string 消息 = 失败消息([&] { (void)请求网址("GET", 串(例.网址), {}, "", 例.超时毫秒); });
      ASSERT_EQ(消息, 例.消息) << "第 " << 次 << " 次";
    }
  }
  EXPECT_EQ(打开的描述符数(), 之前);
}

long 峰值常驻千字节() {
  std::ifstream 状态("/proc/self/status");
  std::string 行;
  while (std::getline(状态, 行))
    if (行.starts_with("VmHWM:")) return std::stol(行.substr(6));
  return -1;
}

// 100 MiB 的正文：一字不差，内存只比正文多一点（不按块拼接、不复制正文）。
TEST(真实交换, 一百兆的正文) {
  constexpr std::size_t 块长 = 1 << 20, 块数 = 100;
  // 第 k 块是同一段花样，开头八个字节换成 k：块与块各不相同，错位、重复、漏掉都看得出
  std::string 花样(块长, '\0');
  for (std::size_t 位 = 0; 位 < 块长; ++位) 花样[位] = static_cast<char>((位 * 131 + 位 / 4096) & 0xFF);
  auto 第几块 = [&](std::size_t 第) {
    std::string 块 = 花样;
    std::memcpy(块.data(), &第, sizeof 第);
    return 块;
  };
  造答服务器 服务器([&](int 连接, const std::string&) {
    测试::全发(连接, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");
    for (std::size_t 第 = 0; 第 < 块数; ++第) 测试::全发(连接, 第几块(第));
  });
  const long 之前 = 峰值常驻千字节();
  const 响应 答 = 获取(串(服务器.网址()));
  const long 之后 = 峰值常驻千字节();
  ASSERT_EQ(答.正文.大小(), 块长 * 块数);
  for (std::size_t 第 = 0; 第 < 块数; ++第)
    ASSERT_TRUE(答.正文.视图().substr(第 * 块长, 块长) == 第几块(第)) << "第 " << 第 << " 块不对";
#if !defined(TOVRA_SANITIZE_BUILD)  // 消毒器的分配器扩大时总是复制，这里不量
  EXPECT_LT(之后 - 之前, 150 * 1024) << "峰值常驻多了 " << (之后 - 之前) / 1024 << " MiB";
#else
  (void)之前;
  (void)之后;
#endif
}

}  // namespace
