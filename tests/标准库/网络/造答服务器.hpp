// 测试用的小服务器：在 127.0.0.1 的空闲端口上听，在自己的线程里一次一个连接，读完请求
// （头和 Content-Length 说的正文）后照给定的答法答复，再关闭连接。答法可以故意答错、分段慢慢发、
// 一声不吭或者发一半就复位，好让客户端走到各条失败的路上。长连的答法答完一个请求后说要不要在同一个
// 连接上等下一个，好数客户端用了几条连接。
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/工具/回环.hpp"

namespace 测试 {

// 连接上最多等这么久：客户端出了毛病时测试也不会卡住。
constexpr int 服务器等待毫秒 = 5000;

// 把 文字 全部写到连接上；对端走了就算了。
using 测试工具::全送;

// 等可读，最多 服务器等待毫秒；读到的接在 已有 后面。对端关闭、出错或等不到时给假。
inline bool 收一次(int 连接, std::string& 已有) {
  pollfd 项{连接, POLLIN, 0};
  if (::poll(&项, 1, 服务器等待毫秒) <= 0) return false;
  char 块[65536];
  const ssize_t 收到 = ::recv(连接, 块, sizeof 块, 0);
  if (收到 <= 0) return false;
  // Appends by length, so zero bytes in a body are kept.
  已有.append(块, static_cast<std::size_t>(收到));
  return true;
}

class 造答服务器 {
 public:
  // 答法拿到连接和收到的整个请求；连接在它返回后关闭。
  using 答法 = std::function<void(int 连接, const std::string& 请求)>;
  // 长连的答法还拿到这是连接上的第几个请求（从 0 起）；答真时在同一个连接上读下一个请求，
  // 答假（或客户端关了连接）时关闭它。
  using 长连答法 = std::function<bool(int 连接, const std::string& 请求, int 第几个)>;

  // Wraps the one-shot answer in the keep-open form, so 服务 has a single kind of callback to run.
  explicit 造答服务器(答法 答)
      : 长连答_(只答一个(std::move(答))) {
    开始听();
  }
  explicit 造答服务器(长连答法 答) : 长连答_(std::move(答)) { 开始听(); }
  // 每个连接在自己的线程里答：许多客户端可以同时连着（长连答法 可以慢慢答）。
  struct 每连接一个线程 {};
  造答服务器(长连答法 答, 每连接一个线程) : 长连答_(std::move(答)), 并发_(true) { 开始听(); }

  // 在 ::1 上听；本机没有 IPv6 回环时抛出 std::runtime_error（测试就跳过）。
  struct 用IPv6 {};
  造答服务器(答法 答, 用IPv6)
      : 长连答_(只答一个(std::move(答))) {
    听_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 址{};
    址.sin6_family = AF_INET6;
    址.sin6_addr = in6addr_loopback;
    起来(reinterpret_cast<sockaddr*>(&址), sizeof 址);
    端口_ = ntohs(址.sin6_port);
    线程_ = std::thread([this] { 跑(); });
  }
  造答服务器(const 造答服务器&) = delete;
  造答服务器& operator=(const 造答服务器&) = delete;
  // The byte in the pipe wakes the poll in 跑. The accept thread is joined first because it is the
  // one that adds to 连接线程_; after that the list no longer changes and can be walked. Joining waits
  // for answers still running, and the descriptors are closed only when no thread uses them.
  ~造答服务器() {
    (void)!::write(停_[1], "x", 1);
    线程_.join();
    for (std::thread& 一个 : 连接线程_) 一个.join();
    ::close(听_);
    ::close(停_[0]);
    ::close(停_[1]);
  }

  int 端口() const { return 端口_; }
  // 到现在为止接受的连接数。
  std::size_t 连接数() const {
    std::lock_guard 锁(锁_);
    return 连接数_;
  }
  // 同时开着的连接最多有过几个（每连接一个线程时才会多于一个）。
  std::size_t 最多同时连接数() const {
    std::lock_guard 锁(锁_);
    return 最多同时_;
  }
  std::string 网址(std::string_view 目标 = "/") const {
    return "http://127.0.0.1:" + std::to_string(端口_) + std::string(目标);
  }
  // 到现在为止收到的各个请求。
  std::vector<std::string> 请求们() const {
    std::lock_guard 锁(锁_);
    return 请求们_;
  }

 private:
  static 长连答法 只答一个(答法 答) {
    return [答 = std::move(答)](int 连接, const std::string& 请求, int) {
      答(连接, 请求);
      return false;
    };
  }

  void 开始听() {
    听_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in 址{};
    址.sin_family = AF_INET;
    址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    起来(reinterpret_cast<sockaddr*>(&址), sizeof 址);
    端口_ = ntohs(址.sin_port);
    // Started last, once the socket, the pipe and the port are in place, since 跑 uses them at
    // once.
    线程_ = std::thread([this] { 跑(); });
  }

  void 起来(sockaddr* 址, socklen_t 长) {
    // The address comes in with port 0, so bind picks a free one; getsockname then writes the
    // chosen port back into 址, where the constructors read it.
    if (听_ < 0 || ::bind(听_, 址, 长) != 0 || ::listen(听_, 128) != 0 ||
        ::getsockname(听_, 址, &长) != 0 || ::pipe2(停_, O_CLOEXEC) != 0) {
      // A constructor that throws never gets its destructor run, so the socket has to be closed
      // here.
      if (听_ >= 0) ::close(听_);
      throw std::runtime_error("造答服务器起不来");
    }
  }

  void 跑() {
    for (;;) {
      pollfd 各[2] = {{听_, POLLIN, 0}, {停_[0], POLLIN, 0}};
      if (::poll(各, 2, -1) < 0) continue;
      // Checked before accepting, so a stop request wins over connections still waiting in the
      // queue.
      if (各[1].revents) return;
      const int 连接 = ::accept4(听_, nullptr, nullptr, SOCK_CLOEXEC);
      if (连接 < 0) continue;
      {
        std::lock_guard 锁(锁_);
        ++连接数_;
        // Counted before the answer starts: with one connection open, a second raises 同时_ to 2 and
        // the maximum with it.
        最多同时_ = std::max(最多同时_, ++同时_);
      }
      // Without 并发_ the answer runs on the accept thread itself, and further clients wait in the
      // listen queue until it returns.
      if (并发_)
        连接线程_.emplace_back([this, 连接] { 服务(连接); });
      else
        服务(连接);
    }
  }

  void 服务(int 连接) {
    std::string 已有;
    for (int 第 = 0;; ++第) {
      const std::string 请求 = 读请求(连接, 已有);
      // An empty first request is still recorded and answered; only on later rounds does empty
      // mean the end.
      if (第 > 0 && 请求.empty()) break;  // 客户端关了，或不再发
      {
        std::lock_guard 锁(锁_);
        请求们_.push_back(请求);
      }
      // Called without holding 锁_, so a slow answer does not block the counters. With 并发_ several
      // threads call the same function object at once, so an answer must guard any state it
      // shares.
      if (!长连答_(连接, 请求, 第)) break;
    }
    ::close(连接);
    std::lock_guard 锁(锁_);
    --同时_;
  }

  // 读到头的结束，再读 Content-Length 说的那么多正文；对端先关了就到此为止。已有 里是先前多收的，
  // 这个请求之后多收的留在那里给下一个。
  static std::string 读请求(int 连接, std::string& 已有) {
    std::size_t 头尾;
    // When reading ends early, the partial request is handed over and 已有 is emptied, so the same
    // bytes are not returned again as the next request.
    while ((头尾 = 已有.find("\r\n\r\n")) == std::string::npos)
      if (!收一次(连接, 已有)) return std::exchange(已有, {});
    std::size_t 正文长 = 0;
    // The match is case-sensitive and must start before the header end, so such text inside a body
    // is ignored. The 18 added below is the length of the searched text, and strtoull stops at the
    // line end.
    const std::size_t 处 = 已有.find("\r\nContent-Length: ");
    if (处 != std::string::npos && 处 < 头尾)
      正文长 = std::strtoull(已有.c_str() + 处 + 18, nullptr, 10);
    while (已有.size() < 头尾 + 4 + 正文长)
      if (!收一次(连接, 已有)) return std::exchange(已有, {});
    // With 头尾 at 40 and a body of 5, the request is 40 + 4 + 5 = 49 bytes; if 60 had arrived, 11
    // stay in 已有.
    std::string 请求 = 已有.substr(0, 头尾 + 4 + 正文长);
    已有.erase(0, 请求.size());
    return 请求;
  }

  长连答法 长连答_;
  int 听_ = -1;
  int 停_[2] = {-1, -1};
  int 端口_ = 0;
  mutable std::mutex 锁_;
  std::vector<std::string> 请求们_;
  std::size_t 连接数_ = 0;
  std::size_t 同时_ = 0;
  std::size_t 最多同时_ = 0;
  // Set before the accept thread starts and not changed afterwards, so it is read without the
  // lock.
  bool 并发_ = false;
  std::vector<std::thread> 连接线程_;
  std::thread 线程_;
};

// 常用的答法。
inline 造答服务器::答法 照发(std::string 文字) {
  return [文字 = std::move(文字)](int 连接, const std::string&) { 全送(连接, 文字); };
}

// 每段 段长 个字节，段与段之间停 停顿。
inline 造答服务器::答法 分段发(std::string 文字, std::size_t 段长, std::chrono::microseconds 停顿) {
  return [=](int 连接, const std::string&) {
    // 段长 must not be 0, or 位 would never advance. Ten bytes in pieces of 4 go out as 4, 4 and 2,
    // with a pause after the last one too.
    for (std::size_t 位 = 0; 位 < 文字.size(); 位 += 段长) {
      全送(连接, std::string_view(文字).substr(位, 段长));
      std::this_thread::sleep_for(停顿);
    }
  };
}

// 一声不吭，等客户端自己走（或等到 服务器等待毫秒）。
inline void 沉默(int 连接, const std::string&) {
  // Emptied after each read so a talkative client does not make it grow; every arrival also starts
  // the wait anew.
  std::string 丢;
  while (收一次(连接, 丢)) 丢.clear();
}

// 发出 文字 后不关连接，等客户端自己关（或等到 服务器等待毫秒）：读完就该停的客户端不会等到关闭。
inline 造答服务器::答法 发后不关(std::string 文字) {
  return [文字 = std::move(文字)](int 连接, const std::string& 请求) {
    全送(连接, 文字);
    沉默(连接, 请求);
  };
}

// 发出 前段 后以复位结束连接。
inline 造答服务器::答法 发一半就复位(std::string 前段) {
  return [前段 = std::move(前段)](int 连接, const std::string&) {
    全送(连接, 前段);
    // Lingering switched on with zero seconds makes the close in 服务 send a reset instead of an
    // orderly end.
    const linger 立即{1, 0};
    ::setsockopt(连接, SOL_SOCKET, SO_LINGER, &立即, sizeof 立即);
  };
}

}  // namespace 测试
