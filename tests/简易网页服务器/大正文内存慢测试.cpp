// 大文件从打开的文件分块送，不整个读进内存：送过一个 1 GiB 的文件（和它的 HEAD），服务器常驻内存的峰值
// 也只有几 MiB。要送 1 GiB，标着 slow。
#include "tests/简易网页服务器/网页服务器测试工具.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/工具/进程状态.hpp"

using namespace 网页服务器测试;

// Requests a sparse file over a raw socket and drains the reply block by block, so the test itself
// does not hold the body. The first bytes are set aside and compared as the head, and what follows
// must be zero. VmHWM is a high-water mark, so reading it last covers both the GET and the HEAD.
TEST_P(网页服务器, 送一个GiB的文件时常驻内存的峰值只有几MiB) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "消毒器的影子内存与隔离区让常驻内存量不出服务器自己用了多少";
#endif
  constexpr std::uint64_t 一GiB = 1ull << 30, 上限 = 32ull << 20;
  {
    std::ofstream 建(根_ / "1g.bin");
  }
  fs::resize_file(根_ / "1g.bin", 一GiB);  // 稀疏文件：读出来全是零
  int 套 = 连到(端口_);
  全送(套, "GET /1g.bin HTTP/1.1\r\n\r\n");
  std::uint64_t 收到 = 0;
  bool 全是零 = true;
  std::string 块(1 << 20, '\0');
  const std::string 期望头 = 头("200 OK", "application/octet-stream", 一GiB);
  std::string 开头;
  for (ssize_t 数; (数 = ::recv(套, 块.data(), 块.size(), 0)) > 0;) {
    std::string_view 这段(块.data(), static_cast<std::size_t>(数));
    // One recv may end inside the head or run on into the body, so only the missing head bytes are
    // taken.
    if (开头.size() < 期望头.size()) {
      const std::size_t 取 = std::min(期望头.size() - 开头.size(), 这段.size());
      开头 += 这段.substr(0, 取);
      这段.remove_prefix(取);
    }
    全是零 = 全是零 && 这段.find_first_not_of('\0') == std::string_view::npos;
    收到 += static_cast<std::uint64_t>(数);
  }
  ::close(套);
  EXPECT_EQ(开头, 期望头);
  EXPECT_EQ(收到, 期望头.size() + 一GiB);
  EXPECT_TRUE(全是零);
  EXPECT_EQ(取("HEAD", "/1g.bin"), 期望头);
  EXPECT_LT(测试工具::状态千字节("VmHWM", 服务器_.进程号()) * 1024, 上限);
}

对每个服务器(网页服务器);
