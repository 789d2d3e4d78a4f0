// 测试用：回环地址上的套接字——绑上 127.0.0.1 监听、拿一个空闲端口、连过去、一对连着的套接字。
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace 测试工具 {

// 监听着的套接字（执行时关闭）与它实际绑到的端口；没能监听时 套 为 −1。不关套接字。
struct 回环监听 {
  int 套 = -1;
  int 端口 = 0;
};

// 在 127.0.0.1 的 端口 上监听（0 为让系统挑一个），积压 积压；复用地址 时先设 SO_REUSEADDR。
inline 回环监听 监听回环(int 端口 = 0, int 积压 = 16, bool 复用地址 = false) {
  const int 套 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (套 < 0) return {};
  const int 开 = 1;
  if (复用地址) ::setsockopt(套, SOL_SOCKET, SO_REUSEADDR, &开, sizeof 开);
  sockaddr_in 址{};
  址.sin_family = AF_INET;
  址.sin_port = htons(static_cast<std::uint16_t>(端口));
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t 长 = sizeof 址;
  // getsockname overwrites 址 with the address really bound, which is how a request for port 0
  // turns into the number the system chose.
  if (::bind(套, reinterpret_cast<sockaddr*>(&址), sizeof 址) != 0 || ::listen(套, 积压) != 0 ||
      ::getsockname(套, reinterpret_cast<sockaddr*>(&址), &长) != 0) {
    ::close(套);
    return {};
  }
  return {套, ntohs(址.sin_port)};
}

// 绑 127.0.0.1 的 0 号端口拿一个系统给的空闲端口，随即放掉。
inline int 空闲端口() {
  const 回环监听 听 = 监听回环();
  if (听.套 >= 0) ::close(听.套);
  // Nothing reserves the port once the listener is closed, so use it soon. The result is 0 if
  // listening failed.
  return 听.端口;
}

// 阻塞地连到 主机（点分的 IPv4 地址）的 端口；给回套接字（执行时关闭），连不上为 −1。
inline int 连到(int 端口, const char* 主机 = "127.0.0.1") {
  const int 套 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (套 < 0) return -1;
  sockaddr_in 址{};
  址.sin_family = AF_INET;
  址.sin_port = htons(static_cast<std::uint16_t>(端口));
  // inet_pton returns 1 only for a valid numeric address, so a host name such as localhost gives
  // −1 and is not looked up.
  if (::inet_pton(AF_INET, 主机, &址.sin_addr) != 1 ||
      ::connect(套, reinterpret_cast<sockaddr*>(&址), sizeof 址) != 0) {
    ::close(套);
    return -1;
  }
  return 套;
}

// 把 字节 在套接字上送完（不引发 SIGPIPE）；送不动了就停。
inline void 全送(int 套, std::string_view 字节) {
  while (!字节.empty()) {
    // send may take only part of the data: if 150000 of 200000 bytes are accepted, the next pass
    // offers the other 50000.
    const ssize_t 数 = ::send(套, 字节.data(), 字节.size(), MSG_NOSIGNAL);
    if (数 < 0 && errno == EINTR) continue;
    // The caller is not told that bytes are left over. On a non-blocking socket a full buffer ends
    // the loop here too.
    if (数 <= 0) return;
    字节.remove_prefix(static_cast<std::size_t>(数));
  }
}

// 回环上一对连着的 TCP 套接字：甲 是连过去的一端，乙 是接受来的一端。非阻塞 时两端都不阻塞。
// 起不来时抛 std::runtime_error；析构时两端都关。
class 回环对 {
 public:
  explicit 回环对(bool 非阻塞 = false) {
    const 回环监听 听 = 监听回环(0, 1);
    if (听.套 < 0) throw std::runtime_error("回环对：监听失败");
    // The kernel completes the connection through the backlog before accept is called, so a single
    // thread can connect first and accept afterwards without blocking itself.
    甲 = 连到(听.端口);
    乙 = 甲 < 0 ? -1 : ::accept4(听.套, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(听.套);
    if (甲 < 0 || 乙 < 0) {
      // The destructor does not run when a constructor throws, so an end that was already opened
      // has to be closed here.
      关();
      throw std::runtime_error("回环对：连接失败");
    }
    // Switched only now, so that connecting and accepting above could still block until they were
    // done.
    if (非阻塞)
      for (int 端 : {甲, 乙}) ::fcntl(端, F_SETFL, ::fcntl(端, F_GETFL) | O_NONBLOCK);
  }
  // A copy would hold the same descriptors, and both objects would close them.
  回环对(const 回环对&) = delete;
  回环对& operator=(const 回环对&) = delete;
  ~回环对() { 关(); }

  // Tests may use the ends directly; one that closes an end itself should set it to −1, or 关 will
  // close that number again.
  int 甲 = -1, 乙 = -1;

 private:
  void 关() {
    // Setting an end to −1 after closing it makes a further call do nothing, and an end that was
    // never opened is skipped.
    for (int* 端 : {&甲, &乙})
      if (*端 >= 0) ::close(*端), *端 = -1;
  }
};

}  // namespace 测试工具
