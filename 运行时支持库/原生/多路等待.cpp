/*
 * Gives an asynchronous scheduler its system primitives: waiting on many descriptors, an
 * edge-triggered epoll table, the remaining stack and a monotonic clock. The poll and epoll paths
 * translate kernel flags into the same bits (1 readable, 2 writable, 4 error, 8 hang-up), and
 * epoll adds 16 when the peer stops sending. Table users create it, register descriptors with a
 * mark, then wait and get the marks back. Calls that return a pair report failure as −errno in its
 * first member.
 */
#include "运行时支持库/原生/多路等待.hpp"
#include "运行时支持库/原生/内存.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <cstddef>
#include <new>

#include <poll.h>
#include <sys/epoll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr 整数 最多项数 = 2147483647;

// Bit 1 asks for reading and bit 2 for writing, so 3 becomes POLLIN | POLLOUT.
short 关注成事件(整数 关注) {
  return static_cast<short>((关注 & 1 ? POLLIN : 0) | (关注 & 2 ? POLLOUT : 0));
}

整数 事件成值(short 回报) {
  整数 值 = 0;
  if (回报 & (POLLIN | POLLPRI)) 值 |= 1;
  if (回报 & POLLOUT) 值 |= 2;
  if (回报 & (POLLERR | POLLNVAL)) 值 |= 4;  // 无效描述符只是它那一项的错误
  if (回报 & POLLHUP) 值 |= 8;
  return 值;
}

// poll 这些项，被信号打断时以完整的超时重来。给就绪的项数，失败时 −errno。
整数 等项们(pollfd* 项, std::size_t 个数, 整数 超时毫秒) {
  int 就绪;
  do 就绪 = ::poll(项, static_cast<nfds_t>(个数), static_cast<int>(超时毫秒));
  while (就绪 < 0 && errno == EINTR);
  return 就绪 < 0 ? -errno : 就绪;
}

// 栈的最低可用地址；主线程不限栈时按 8 MiB 算，免得往下够到别的映射。
struct 栈界 {
  std::uintptr_t 低;
  int 错误号;
};

栈界 定栈界() {
  pthread_attr_t 属性;
  int 错 = ::pthread_getattr_np(::pthread_self(), &属性);
  if (错 != 0) return {0, 错};
  void* 址 = nullptr;
  std::size_t 大小 = 0;
  错 = ::pthread_attr_getstack(&属性, &址, &大小);
  ::pthread_attr_destroy(&属性);
  if (错 != 0) return {0, 错};
  std::uintptr_t 低 = reinterpret_cast<std::uintptr_t>(址);
  const std::uintptr_t 顶 = 低 + 大小;
  constexpr std::uintptr_t 不限时大小 = 8u << 20;
  rlimit 限{};
  // The process and thread numbers are equal only on the main thread; other threads keep the
  // bounds pthread reports.
  if (::getpid() == ::gettid() && ::getrlimit(RLIMIT_STACK, &限) == 0 &&
      限.rlim_cur == RLIM_INFINITY && 大小 > 不限时大小)
    低 = 顶 - 不限时大小;
  return {低, 0};
}

}  // namespace

std::pair<整数, std::pair<std::vector<整数>, 整数>> Tovra_异步_输入输出多路等待(
    std::span<const std::pair<整数, 整数>> 关注项, 整数 超时毫秒) {
  using 结果 = std::pair<整数, std::pair<std::vector<整数>, 整数>>;
  const std::size_t 个数 = 关注项.size();
  if (超时毫秒 < -1 || 超时毫秒 > 2147483647 || 个数 > static_cast<std::size_t>(最多项数))
    return 结果{-EINVAL, {}};
  for (const auto& [描述符, 关注] : 关注项)
    if (描述符 < 0 || 描述符 > INT_MAX || 关注 < 1 || 关注 > 3) return 结果{-EINVAL, {}};
  // 两块暂存：pollfd 数组与结果数组，都在等之前分配好，分配不到就不等。
  std::unique_ptr<pollfd[]> 项(个数 ? 运行时::试新建数组<pollfd>(个数) : nullptr);
  结果 答{0, {{}, static_cast<整数>(个数)}};
  std::vector<整数>& 事件 = 答.second.first;
  // With the capacity reserved here, the push_back calls after the wait cannot allocate, so events
  // already received are not lost to a memory failure.
  if ((个数 && !项) || !运行时::试预留(事件, 个数)) return 结果{-ENOMEM, {}};
  for (std::size_t 序 = 0; 序 < 个数; ++序)
    项[序] = pollfd{static_cast<int>(关注项[序].first), 关注成事件(关注项[序].second), 0};
  const 整数 就绪 = 等项们(项.get(), 个数, 超时毫秒);
  if (就绪 < 0) return 结果{就绪, {}};
  // A timeout still yields one zero per item, so position 序 in the result matches position 序 in
  // the input.
  for (std::size_t 序 = 0; 序 < 个数; ++序) 事件.push_back(就绪 ? 事件成值(项[序].revents) : 0);
  return 答;
}

std::pair<整数, 整数> Tovra_异步_栈余量() {
  static const 栈界 界 = 定栈界();
  if (界.错误号 != 0) return {-界.错误号, 0};
  const auto 此处 = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // The stack grows downwards, so the distance from this frame to the lowest address is what is
  // left: a frame at 0x5000 over a bound of 0x1000 gives 16384 bytes.
  return {0, static_cast<整数>(此处) - static_cast<整数>(界.低)};
}

std::pair<整数, 整数> Tovra_异步_新建事件表() {
  const int 表 = ::epoll_create1(EPOLL_CLOEXEC);
  if (表 < 0) return {-errno, -1};
  return {0, 表};
}

std::pair<整数, 单元> Tovra_异步_事件表登记(整数 事件表, 整数 描述符, std::uint64_t 标记) {
  if (事件表 < 0 || 事件表 > INT_MAX || 描述符 < 0 || 描述符 > INT_MAX) return {-EBADF, {}};
  epoll_event 项{};
  // Both directions are registered once. With EPOLLET only changes are reported, so readiness that
  // was seen but not used up is not announced again; 此刻事件 can query the present state.
  项.events = EPOLLIN | EPOLLPRI | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  项.data.u64 = 标记;
  if (::epoll_ctl(static_cast<int>(事件表), EPOLL_CTL_ADD, static_cast<int>(描述符), &项) == 0) return {0, {}};
  // 同一个打开着的文件早登记过（号码换了主人、描述符还是那一个）：换上新的标记
  if (errno != EEXIST || ::epoll_ctl(static_cast<int>(事件表), EPOLL_CTL_MOD, static_cast<int>(描述符), &项) < 0)
    return {-errno, {}};
  return {0, {}};
}

整数 Tovra_异步_此刻事件(整数 描述符, 整数 关注) {
  // An impossible number yields the error bit, the same answer poll's POLLNVAL leads to.
  if (描述符 < 0 || 描述符 > INT_MAX) return 4;
  pollfd 项{static_cast<int>(描述符), 关注成事件(关注), 0};
  // Zero timeout: the call never waits, and a failed poll looks like no events.
  if (等项们(&项, 1, 0) <= 0) return 0;
  return 事件成值(项.revents);
}

std::pair<整数, 整数> Tovra_异步_等事件(整数 事件表, std::span<就绪事件> 事件们, 整数 超时毫秒) {
  if (超时毫秒 < -1 || 超时毫秒 > 2147483647) return {-EINVAL, 0};
  if (事件表 < 0 || 事件表 > INT_MAX) return {-EBADF, 0};
  constexpr std::size_t 一次至多 = 256;
  epoll_event 项[一次至多];
  // At most 256 events are taken per call; further ready ones stay in the kernel for the next
  // call.
  const int 个数 = static_cast<int>(std::min(事件们.size(), 一次至多));
  int 就绪;
  do 就绪 = ::epoll_wait(static_cast<int>(事件表), 项, 个数, static_cast<int>(超时毫秒));
  while (就绪 < 0 && errno == EINTR);
  if (就绪 < 0) return {-errno, 0};
  for (int 序 = 0; 序 < 就绪; ++序) {
    整数 值 = 0;
    if (项[序].events & (EPOLLIN | EPOLLPRI)) 值 |= 1;
    if (项[序].events & EPOLLOUT) 值 |= 2;
    if (项[序].events & EPOLLERR) 值 |= 4;
    if (项[序].events & EPOLLHUP) 值 |= 8;
    if (项[序].events & EPOLLRDHUP) 值 |= 16;
    事件们[static_cast<std::size_t>(序)] = {项[序].data.u64, 值};
  }
  return {0, 就绪};
}

整数 Tovra_异步_单调微秒() {
  timespec 时{};
  ::clock_gettime(CLOCK_MONOTONIC, &时);
  // For example, 2 s and 3500 ns give 2000003; the remainder below a microsecond is cut off.
  return static_cast<整数>(时.tv_sec) * 1000000 + 时.tv_nsec / 1000;
}

std::pair<整数, 单元> Tovra_异步_关闭描述符(整数 描述符) {
  if (描述符 < 0 || 描述符 > INT_MAX) return {-EBADF, {}};
  // On Linux the number is already released when close reports EINTR. It counts as success, since
  // a second close could hit a descriptor opened meanwhile.
  if (::close(static_cast<int>(描述符)) < 0 && errno != EINTR) return {-errno, {}};
  return {0, {}};
}
