/*
 * Runs TCP sockets for callers that do their own waiting: listening, connecting, accepting,
 * transferring bytes and setting options. Results pair a status with a value: 0 is done, 1 means
 * wait and try again, 2 means the peer finished sending, and negatives are −errno or a resolver
 * code minus 20000. A connection begins with one of the two connect functions; after status 1 the
 * caller waits for writability and then calls 完成连接. Nothing is remembered between calls, so
 * descriptors and byte offsets are the caller's to keep.
 */
#include "运行时支持库/原生/套接字.hpp"
#include "运行时支持库/原生/名字查询.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr 整数 解析器偏移 = 20000;
// 读取上限不超过它时用栈上的暂存区，只把收到的字节复制进结果。
constexpr 整数 栈暂存大小 = 64 * 1024;

// 描述符放不进 int 时按无效描述符处理：截断成另一个号会动到别人的描述符，
// 负数交给 poll 会被忽略，不限时的等待就永远不回来。
bool 描述符可用(整数 描述符) { return 描述符 >= 0 && 描述符 <= INT_MAX; }

// 失败路径上关闭自己建的套接字，不动已记下的 errno。
void 放弃套接字(int 描述符) {
  int 旧 = errno;
  ::close(描述符);
  errno = 旧;
}

// 端口已查过在 0..65535 之内。
void 端口成文字(整数 端口, char (&文字)[8]) {
  // The longest text, "65535", takes six bytes with its terminator.
  std::snprintf(文字, sizeof 文字, "%d", static_cast<int>(端口));
}

// 一次 recv 进 处，遇 EINTR 重来。(0, 收到的字节数)、(2, 0) 对端关闭、(1, 0) 会阻塞或 (−errno, 0)。
std::pair<整数, 整数> 收进(整数 描述符, char* 处, std::size_t 最大值) {
  ssize_t 收到;
  do 收到 = ::recv(static_cast<int>(描述符), 处, 最大值, 0);
  while (收到 < 0 && errno == EINTR);
  if (收到 > 0) return {0, 收到};
  if (收到 == 0) return {2, 0};  // 对端结束了发送：不是失败
  return {(errno == EAGAIN || errno == EWOULDBLOCK) ? 1 : -errno, 0};
}

// Shared by text and byte strings, which differ in the type built and in the length limit.
// Arguments are checked before the descriptor, so asking for 0 bytes succeeds whatever the
// descriptor is.
template <class 串>
std::pair<整数, 串> 接收一次(整数 描述符, 整数 最大值, std::uint64_t 最大值上限) {
  if (最大值 < 0 || static_cast<std::uint64_t>(最大值) > 最大值上限) return {-EINVAL, 串()};
  // Has to return before recv: a zero-length recv answers 0, which 收进 would report as the peer
  // having closed.
  if (最大值 == 0) return {0, 串()};
  if (!描述符可用(描述符)) return {-EBADF, 串()};
  char 栈暂存[栈暂存大小];
  char* 暂存 = 栈暂存;
  // A limit of 65536 still uses the stack; 65537 is the first to need the heap.
  if (最大值 > 栈暂存大小) {
    暂存 = static_cast<char*>(std::malloc(static_cast<std::size_t>(最大值)));
    if (!暂存) return {-ENOMEM, 串()};
  }
  const auto [状态, 收到] = 收进(描述符, 暂存, static_cast<std::size_t>(最大值));
  std::pair<整数, 串> 结果{状态, 串()};
  // Only the received bytes are copied: a limit of 65536 with 10 bytes received makes a 10-byte
  // string.
  if (状态 == 0) 结果.second = 串::复制(std::string_view(暂存, static_cast<std::size_t>(收到)));
  if (暂存 != 栈暂存) std::free(暂存);
  return 结果;
}

// One call may send less than asked, and the caller advances the offset. With 10 bytes and 序数 4,
// up to 6 are offered; if 3 go out, the next call passes 7.
std::pair<整数, 整数> 发送一次(整数 描述符, std::string_view 数据, 整数 序数) {
  整数 长度 = static_cast<整数>(数据.size());
  if (序数 < 0 || 序数 > 长度) return {-EINVAL, 0};
  if (序数 == 长度) return {0, 0};
  if (!描述符可用(描述符)) return {-EBADF, 0};
  ssize_t 发出;
  // With MSG_NOSIGNAL a closed connection is reported as EPIPE instead of raising SIGPIPE, which
  // by default would end the process.
  do 发出 = ::send(static_cast<int>(描述符), 数据.data() + 序数,
                   static_cast<std::size_t>(长度 - 序数), MSG_NOSIGNAL);
  while (发出 < 0 && errno == EINTR);
  if (发出 >= 0) return {0, 发出};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {1, 0};
  return {-errno, 0};
}

// AF_UNSPEC admits both IPv4 and IPv6; fixing the type and protocol avoids a repeated entry per
// socket type for the same address.
addrinfo 解析提示(int 标志) {
  addrinfo 提示{};
  提示.ai_flags = 标志;
  提示.ai_family = AF_UNSPEC;
  提示.ai_socktype = SOCK_STREAM;
  提示.ai_protocol = IPPROTO_TCP;
  return 提示;
}

}  // namespace

int 设置套接字非阻塞且执行时关闭(int 描述符) {
  // The existing flags are read first so that setting one bit does not clear the others. On
  // failure errno is left for the caller.
  int 标志 = ::fcntl(描述符, F_GETFL);
  if (标志 < 0 || ::fcntl(描述符, F_SETFL, 标志 | O_NONBLOCK) < 0) return -1;
  标志 = ::fcntl(描述符, F_GETFD);
  if (标志 < 0 || ::fcntl(描述符, F_SETFD, 标志 | FD_CLOEXEC) < 0) return -1;
  return 0;  // 这平台没有套接字级的不发断管信号选项：每次发送都带 MSG_NOSIGNAL
}

// 按地址项建套接字，带上非阻塞与执行时关闭：与事后再设得到的一样，少几次系统调用。
static int 新建套接字(const addrinfo* 项) {
  return ::socket(项->ai_family, 项->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 项->ai_protocol);
}

// 解析 主机（空指针为任意地址）与 端口，按解析出的顺序每个地址建一个套接字交给 用上：它答 0 或 1
// 就留下这个套接字（其余地址不再试），答 −1 就关掉它（记下 errno）试下一个。
// 给 (用上的答复, 描述符)；都不成时 (−最后的 errno, −1)，一个地址也没试成时 errno 为 没有地址时。
template <class 用法>
static std::pair<整数, 整数> 逐个地址试(const char* 主机, 整数 端口, int 标志, int 没有地址时, 用法 用上) {
  char 服务[8];
  端口成文字(端口, 服务);
  addrinfo 提示 = 解析提示(标志);
  addrinfo* 地址表 = nullptr;
  const int 代码 = ::getaddrinfo(主机, 服务, &提示, &地址表);
  if (代码 != 0) return {代码 - 解析器偏移, -1};
  // The preset error survives only if the loop has no entry to try; each failed attempt overwrites
  // it, so the last failure is the one reported.
  std::pair<整数, 整数> 结果{-没有地址时, -1};
  for (addrinfo* 项 = 地址表; 项; 项 = 项->ai_next) {
    const int 描述符 = 新建套接字(项);
    if (描述符 < 0) {
      结果.first = -errno;
      continue;
    }
    // 用上 must leave the errno of its failing call untouched when it answers −1, because it is read
    // right below.
    const int 状态 = 用上(描述符, 项);
    if (状态 >= 0) {
      结果 = {状态, 描述符};
      break;
    }
    结果.first = -errno;
    放弃套接字(描述符);
  }
  ::freeaddrinfo(地址表);
  return 结果;
}

std::pair<整数, 整数> Tovra_传输控制协议_监听(const 字符串& 主机, 整数 端口, 整数 积压) {
  // Port 0 is allowed: the system picks a free port, which 获取本地端口 can then read.
  if (积压 < 0 || 积压 > 2147483647 || 端口 < 0 || 端口 > 65535) return {-EINVAL, -1};
  // An empty host becomes a null pointer, which together with AI_PASSIVE resolves to the wildcard
  // address.
  return 逐个地址试(主机.为空() ? nullptr : 主机.数据(), 端口, AI_PASSIVE, EADDRNOTAVAIL,
                    [&](int 描述符, const addrinfo* 项) {
                      int 开 = 1;
                      // SO_REUSEADDR has to be set before bind. It lets a restarted server take
                      // its port while old connections are still in TIME_WAIT. The chain stops at
                      // the first failure, so errno belongs to that call.
                      return ::setsockopt(描述符, SOL_SOCKET, SO_REUSEADDR, &开, sizeof 开) == 0 &&
                                     ::bind(描述符, 项->ai_addr, 项->ai_addrlen) == 0 &&
                                     ::listen(描述符, static_cast<int>(积压)) == 0
                                 ? 0
                                 : -1;
                    });
}

std::pair<整数, 整数> Tovra_传输控制协议_开始连接(const 字符串& 主机, 整数 端口) {
  if (主机.为空() || 端口 < 0 || 端口 > 65535) return {-EINVAL, -1};
  return 逐个地址试(主机.数据(), 端口, 0, ECONNREFUSED, [](int 描述符, const addrinfo* 项) {
    // Only an immediate failure moves on to the next address; once a connection is in progress,
    // its later failure is reported by 完成连接.
    if (::connect(描述符, 项->ai_addr, 项->ai_addrlen) == 0) return 0;
    // 在后台继续：留下这个套接字，其余地址不再试
    return errno == EINPROGRESS || errno == EALREADY || errno == EINTR ? 1 : -1;
  });
}

// Call it after the socket has become writable: SO_ERROR is also 0 while the connection is still
// being set up. Reading SO_ERROR clears it, so a failure is reported once. The descriptor is
// handed back in each case and stays open, even on failure.
std::pair<整数, 整数> Tovra_传输控制协议_完成连接(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, 描述符};
  int 待决 = 0;
  socklen_t 长度 = sizeof 待决;
  if (::getsockopt(static_cast<int>(描述符), SOL_SOCKET, SO_ERROR, &待决, &长度) < 0)
    return {-errno, 描述符};
  if (待决 == 0) return {0, 描述符};
  if (待决 == EINPROGRESS || 待决 == EALREADY) return {1, 描述符};
  return {-待决, 描述符};
}

std::pair<整数, 整数> Tovra_传输控制协议_接受(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, -1};
  int 新 = -1;
  // 一次调用就得到非阻塞、执行时关闭的新套接字。
  do 新 = ::accept4(static_cast<int>(描述符), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  while (新 < 0 && errno == EINTR);
  if (新 >= 0) return {0, 新};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {1, -1};
  return {-errno, -1};
}

std::pair<整数, 字符串> Tovra_传输控制协议_读取(整数 描述符, 整数 最大值) {
  return 接收一次<字符串>(描述符, 最大值, 运行时::串长度上限);
}

std::pair<整数, 字节串> Tovra_传输控制协议_读取字节串(整数 描述符, 整数 最大值) {
  return 接收一次<字节串>(描述符, 最大值, 运行时::串全长上限);
}

std::pair<整数, 整数> Tovra_传输控制协议_读入缓冲(整数 描述符, 串缓冲& 缓冲, 整数 序数, 整数 最大值) {
  // An offset equal to the capacity is valid and leads to (0, 0) below.
  if (序数 < 0 || static_cast<std::uint64_t>(序数) > 缓冲.容量() || 最大值 < 0) return {-EINVAL, 0};
  // Limits the read to the room behind the offset: capacity 100, 序数 90 and 最大值 50 leave 10 bytes.
  const std::uint64_t 可收 = std::min<std::uint64_t>(static_cast<std::uint64_t>(最大值),
                                                     缓冲.容量() - static_cast<std::uint64_t>(序数));
  if (可收 == 0) return {0, 0};
  if (!描述符可用(描述符)) return {-EBADF, 0};
  return 收进(描述符, 缓冲.数据() + 序数, static_cast<std::size_t>(可收));
}

std::pair<整数, 整数> Tovra_传输控制协议_从字节序数写入(整数 描述符, const 字符串& 数据,
                                                      整数 序数) {
  return 发送一次(描述符, 数据.视图(), 序数);
}

std::pair<整数, 整数> Tovra_传输控制协议_从字节序数写入字节串(整数 描述符, const 字节串& 数据,
                                                            整数 序数) {
  return 发送一次(描述符, 数据.视图(), 序数);
}

std::pair<整数, 整数> Tovra_传输控制协议_等待(整数 描述符, 整数 关注, 整数 超时毫秒) {
  if (关注 < 1 || 关注 > 3 || 超时毫秒 < -1 || 超时毫秒 > 2147483647) return {-EINVAL, 0};
  if (!描述符可用(描述符)) return {-EBADF, 0};
  pollfd 项{};
  项.fd = static_cast<int>(描述符);
  // Errors and hang-ups need no request; poll reports them whatever was asked for.
  项.events = static_cast<short>((关注 & 1 ? POLLIN : 0) | (关注 & 2 ? POLLOUT : 0));
  int 就绪;
  do 就绪 = ::poll(&项, 1, static_cast<int>(超时毫秒));
  while (就绪 < 0 && errno == EINTR);
  if (就绪 < 0) return {-errno, 0};
  // A timeout has status 0 as well; the caller recognises it by the empty event bits.
  if (就绪 == 0) return {0, 0};
  // An invalid descriptor is a failure of the call here, not an event bit.
  if (项.revents & POLLNVAL) return {-EBADF, 0};
  整数 事件 = 0;
  if (项.revents & (POLLIN | POLLPRI)) 事件 |= 1;
  if (项.revents & POLLOUT) 事件 |= 2;
  if (项.revents & POLLERR) 事件 |= 4;
  if (项.revents & POLLHUP) 事件 |= 8;
  return {0, 事件};
}

std::pair<整数, 整数> Tovra_传输控制协议_获取本地端口(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, -1};
  // Large enough for either family; the family filled in by the kernel decides which layout the
  // port is read from.
  sockaddr_storage 地址{};
  socklen_t 长度 = sizeof 地址;
  if (::getsockname(static_cast<int>(描述符), reinterpret_cast<sockaddr*>(&地址), &长度) < 0)
    return {-errno, -1};
  if (地址.ss_family == AF_INET)
    return {0, ntohs(reinterpret_cast<const sockaddr_in&>(地址).sin_port)};
  if (地址.ss_family == AF_INET6)
    return {0, ntohs(reinterpret_cast<const sockaddr_in6&>(地址).sin6_port)};
  return {-EAFNOSUPPORT, -1};
}

std::pair<整数, 单元> Tovra_传输控制协议_设置无延迟(整数 描述符, 爻 开) {
  if (!描述符可用(描述符)) return {-EBADF, {}};
  // Switching this on disables Nagle's algorithm, so small writes are not held back to be merged.
  int 值 = 开 ? 1 : 0;
  if (::setsockopt(static_cast<int>(描述符), IPPROTO_TCP, TCP_NODELAY, &值, sizeof 值) < 0)
    return {-errno, {}};
  return {0, {}};
}

std::pair<整数, 单元> Tovra_传输控制协议_关闭写入(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, {}};
  // Ends only the sending direction: queued data still goes out, the peer then sees the end of the
  // stream, and reading here continues to work.
  if (::shutdown(static_cast<int>(描述符), SHUT_WR) < 0) return {-errno, {}};
  return {0, {}};
}

std::pair<整数, 单元> Tovra_传输控制协议_关闭(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, {}};
  // Not repeated on EINTR: Linux has already released the number, and another close could hit
  // someone else's descriptor.
  if (::close(static_cast<int>(描述符)) < 0) return {-errno, {}};
  return {0, {}};
}

std::pair<整数, 单元> Tovra_传输控制协议_设置未发上限(整数 描述符, 整数 字节) {
  if (字节 < 1 || 字节 > INT_MAX) return {-EINVAL, {}};
  if (!描述符可用(描述符)) return {-EBADF, {}};
  const int 值 = static_cast<int>(字节);
  // Limits data queued but not yet sent: the socket stops reporting writable while the unsent
  // amount is at or above this mark, so data stays with the caller longer.
  if (::setsockopt(static_cast<int>(描述符), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &值, sizeof 值) < 0)
    return {-errno, {}};
  return {0, {}};
}

std::pair<整数, 单元> Tovra_传输控制协议_设置关闭时复位(整数 描述符) {
  if (!描述符可用(描述符)) return {-EBADF, {}};
  // Lingering on with a time of zero: close then discards unsent data and sends a reset instead of
  // the normal ending.
  const linger 立即{1, 0};
  if (::setsockopt(static_cast<int>(描述符), SOL_SOCKET, SO_LINGER, &立即, sizeof 立即) < 0)
    return {-errno, {}};
  return {0, {}};
}

// Tries exactly one address, without the resolver; moving on to another one after a failure is up
// to the caller. Status 1 hands over a socket that 完成连接 must still confirm.
std::pair<整数, 整数> Tovra_传输控制协议_向地址开始连接(const 运行时::套接字地址& 地址) {
  if (地址.长度 == 0 || 地址.长度 > sizeof 地址.地址) return {-EINVAL, -1};
  const int 描述符 = ::socket(地址.族(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (描述符 < 0) return {-errno, -1};
  if (::connect(描述符, reinterpret_cast<const sockaddr*>(&地址.地址), 地址.长度) == 0) return {0, 描述符};
  if (errno == EINPROGRESS || errno == EALREADY || errno == EINTR) return {1, 描述符};
  const int 错 = errno;
  放弃套接字(描述符);
  return {-错, -1};
}

字符串 Tovra_传输控制协议_错误消息(整数 状态) {
  const char* 文字;
  // Codes within 100 of −20000 belong to the resolver: −20002 becomes gai_strerror(−2). Others are
  // read as errno values of either sign, so −13 and 13 give the same text.
  if (状态 >= -解析器偏移 - 100 && 状态 <= -解析器偏移 + 100) {
    文字 = ::gai_strerror(static_cast<int>(状态 + 解析器偏移));
  } else {
    // 取绝对值用无符号，最小的负数也不溢出。
    std::uint64_t 绝对值 = 状态 < 0 ? 0 - static_cast<std::uint64_t>(状态)
                                    : static_cast<std::uint64_t>(状态);
    // A magnitude that does not fit an int cannot be an error number and is described as EINVAL.
    int 错误号 = 绝对值 > 2147483647u ? EINVAL : static_cast<int>(绝对值);
    文字 = std::strerror(错误号);
  }
  if (!文字) 文字 = "未知传输控制协议错误";
  return 字符串::复制(文字);
}
