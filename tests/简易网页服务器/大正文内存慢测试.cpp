// 送过一个 1 GiB 的文件之后，服务器的常驻内存落回备用大块的上限加几 MiB 之内：
// 那么大的正文放开就还给系统，不留给下一个请求。要送 1 GiB，标着 slow。
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/工具/进程状态.hpp"
#include "运行时支持库/原生/值.hpp"

using namespace 网页服务器测试;

namespace {

// 进程状态里某一项（VmRSS、VmHWM），字节。
std::uint64_t 内存项(pid_t 号, const std::string& 项) { return 测试工具::状态千字节(项, 号) * 1024; }

}  // namespace

TEST_F(网页服务器, 送过一个GiB的正文之后常驻内存落回上限之内) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "消毒器的分配器把放开的内存先隔离起来，常驻内存不随放开而落";
#endif
  constexpr std::uint64_t 一GiB = 1ull << 30, 几MiB = 16ull << 20;
  {
    std::ofstream 建(根_ / "1g.bin");
  }
  fs::resize_file(根_ / "1g.bin", 一GiB);  // 稀疏文件：读出来全是零，照样要读进 1 GiB 的内存
  写文件(根_ / "100m.bin", std::string(100u << 20, 'm'));

  int 套 = 连到(端口_);
  全送(套, "GET /1g.bin HTTP/1.1\r\n\r\n");
  std::uint64_t 收到 = 0;
  std::string 块(1 << 20, '\0');
  for (ssize_t 数; (数 = ::recv(套, 块.data(), 块.size(), 0)) > 0;) 收到 += static_cast<std::uint64_t>(数);
  ::close(套);
  EXPECT_GT(收到, 一GiB);
  EXPECT_GE(内存项(服务器_.进程号(), "VmHWM"), 一GiB);  // 正文确实整个在内存里过
  EXPECT_LT(内存项(服务器_.进程号(), "VmRSS"), 运行时::备用大块上限 + 几MiB);

  // 上限以内的正文仍留着给下一个用；再来一个大的也照样还掉
  EXPECT_EQ(取("GET", "/100m.bin").size(), (100u << 20) + 头("200 OK", "application/octet-stream", 100u << 20).size());
  EXPECT_GT(内存项(服务器_.进程号(), "VmRSS"), 100ull << 20);
  套 = 连到(端口_);
  全送(套, "HEAD /1g.bin HTTP/1.1\r\n\r\n");
  EXPECT_EQ(读到关闭(套), 头("200 OK", "application/octet-stream", 一GiB));
  ::close(套);
  EXPECT_LT(内存项(服务器_.进程号(), "VmRSS"), 运行时::备用大块上限 + 几MiB);
}
