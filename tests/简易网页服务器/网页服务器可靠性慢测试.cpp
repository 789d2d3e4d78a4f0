// 要等满真实时间或压上大量连接的故障：100 MiB 的体中途被复位、读了一段就不读；
// 两万个连上就关、连上就复位的连接。每次之后一个正常请求一秒内答好，描述符不多不少。
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/简易网页服务器/服务器可靠性夹具.hpp"

using namespace 网页服务器测试;

namespace {

// 从 127.0.0.x 连到服务器（x 轮着换）：连上就关的两万个连接在本端留下 TIME_WAIT，
// 换着源地址才不会用光一个地址上的临时端口。
int 从别的地址连到(int 端口, int 序) {
  int 套 = ::socket(AF_INET, SOCK_STREAM, 0);
  // The option puts off the choice of a local port from bind to connect, when the destination is
  // known too, so bind does not tie up a port for the source address alone.
  int 开 = 1;
  ::setsockopt(套, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &开, sizeof 开);
  sockaddr_in 源{};
  源.sin_family = AF_INET;
  源.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 2 + static_cast<uint32_t>(序 % 16));
  sockaddr_in 址{};
  址.sin_family = AF_INET;
  址.sin_port = htons(static_cast<uint16_t>(端口));
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(套, reinterpret_cast<sockaddr*>(&源), sizeof 源) != 0 ||
      ::connect(套, reinterpret_cast<sockaddr*>(&址), sizeof 址) != 0) {
    ::close(套);
    return -1;
  }
  return 套;
}

// 从 套 上收下至少 个数 个字节就停；对端先关了为假。
bool 收够(int 套, std::size_t 个数) {
  char 块[65536];
  for (std::size_t 收到 = 0; 收到 < 个数;) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 <= 0) return false;
    收到 += static_cast<std::size_t>(数);
  }
  return true;
}

}  // namespace

TEST_P(服务器可靠性, 百兆的体中途被复位或不再读之后照常) {
  std::string 大(100 * 1024 * 1024, '\0');
  // One byte in each 4096 is stamped with the low eight bits of its block number, so the stamps
  // repeat after 256 blocks.
  for (std::size_t 序 = 0; 序 < 大.size(); 序 += 4096) 大[序] = static_cast<char>(序 / 4096);
  写文件(根_ / "百兆.bin", 大);
  大.clear();
  const std::string 要 = "GET /百兆.bin HTTP/1.1\r\n\r\n";
  {
    // 收了 1 MiB 就复位：服务器的写失败，不报，接着服务
    int 套 = 连到(端口_);
    全送(套, 要);
    ASSERT_TRUE(收够(套, 1u << 20));
    复位关闭(套);
    一秒内照常();
  }
  {
    // 收了 10 MiB 就不再读：服务器停顿五秒后放弃。一次一个的服务器让排在后面的正常请求等到那时，
    // 再一秒内答好；并发的立刻答它
    int 套 = 连到(端口_);
    全送(套, 要);
    ASSERT_TRUE(收够(套, 10u << 20));
    const auto 停读 = std::chrono::steady_clock::now();
    EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));
    const auto 用时 = std::chrono::steady_clock::now() - 停读;
    if (程序().一次一个) {
      // The lower bound is under five seconds because the server's stall may have begun a little
      // before 停读 was taken.
      EXPECT_GE(用时, 4s);
      EXPECT_LT(用时, 6s);
    } else {
      EXPECT_LT(用时, 1s);
      // A concurrent server answered at once, so the stall is still running. Sleeping until 5.5
      // seconds after 停读 lets it give up before the socket is drained; draining earlier would set
      // the transfer going again.
      std::this_thread::sleep_for(停读 + 5500ms - std::chrono::steady_clock::now());
    }
    EXPECT_LT(读到关闭(套).size(), 100u << 20);  // 已经放弃了：再读也收不全
    ::close(套);
    一秒内照常();
  }
}

TEST_P(服务器可靠性, 两万个连上就关与连上就复位的连接之后照常且描述符不涨) {
  const pid_t 号 = 服务器_.进程号();
  const std::size_t 起初 = 打开的描述符数(号);
  for (const bool 复位 : {false, true}) {
    SCOPED_TRACE(复位 ? "连上就复位" : "连上就关");
    int 失败 = 0;
    for (int 序 = 0; 序 < 20000; ++序) {
      const int 套 = 从别的地址连到(端口_, 序);
      if (套 < 0) {
        ++失败;
        continue;
      }
      if (复位) 复位关闭(套);
      else ::close(套);
      // 每 64 个夹一个正常请求：它答好了，前面的都已接受过，监听队列不会满
      if (序 % 64 == 63) {
        ASSERT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n")) << 序;
      }
    }
    EXPECT_EQ(失败, 0);
    一秒内照常();
    // The count is compared after the health check, for closes and resets separately, so a leak is
    // pinned to the kind of ending that caused it.
    EXPECT_EQ(打开的描述符数(号), 起初);
  }
  EXPECT_EQ(服务器_.标准错误(), "");
}

对每个服务器(服务器可靠性);
