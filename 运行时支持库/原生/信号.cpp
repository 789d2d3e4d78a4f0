/*
 * Turns SIGINT and SIGTERM into bytes on a non-blocking pipe, so ordinary code can learn of them
 * by reading a descriptor. Installing saves the previous handlers, and releasing puts them back.
 * The state is process-wide, with 读端_ at 0 or above meaning installed; readers work on duplicates
 * of the read end.
 */
#include "运行时支持库/原生/信号.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace {

constexpr int 停止信号[] = {SIGINT, SIGTERM};
struct sigaction 原处理_[2];
int 读端_ = -1;
volatile sig_atomic_t 写端_ = -1;

// 处理函数里只做异步信号安全的事：写一个字节。管道满了（积了上万个）就丢掉这一个。
void 记下(int 信号号) {
  // The write may change errno, which the interrupted code might be about to inspect.
  const int 原错误号 = errno;
  const unsigned char 字节 = static_cast<unsigned char>(信号号);
  (void)!::write(写端_, &字节, 1);
  errno = 原错误号;
}

}  // namespace

整数 Tovra_信号_接住停止信号() {
  if (读端_ >= 0) return 0;
  int 管[2];
  if (::pipe2(管, O_NONBLOCK | O_CLOEXEC) != 0) return -errno;
  读端_ = 管[0];
  // Both ends are stored before a handler is installed, since a signal can arrive at once.
  写端_ = 管[1];
  struct sigaction 动作 {};
  动作.sa_handler = 记下;
  sigemptyset(&动作.sa_mask);
  动作.sa_flags = SA_RESTART;  // 别的系统调用照常继续；poll 被打断时调度器自己重来
  for (int 第 = 0; 第 < 2; ++第) {
    if (::sigaction(停止信号[第], &动作, &原处理_[第]) == 0) continue;
    const int 错误号 = errno;
    // If the second installation fails, the first is undone, so failure leaves neither signal
    // caught.
    if (第 == 1) ::sigaction(停止信号[0], &原处理_[0], nullptr);
    ::close(管[0]);
    ::close(管[1]);
    读端_ = -1;
    写端_ = -1;
    return -错误号;
  }
  return 0;
}

std::pair<整数, 整数> Tovra_信号_复制读端() {
  if (读端_ < 0) return {-EBADF, -1};
  const int 号 = ::fcntl(读端_, F_DUPFD_CLOEXEC, 0);
  if (号 < 0) return {-errno, -1};
  return {0, 号};
}

std::pair<整数, 整数> Tovra_信号_读出(整数 描述符) {
  if (描述符 < 0 || 描述符 > INT_MAX) return {-EBADF, 0};
  unsigned char 字节;
  ssize_t 读到;
  do 读到 = ::read(static_cast<int>(描述符), &字节, 1);
  while (读到 < 0 && errno == EINTR);
  if (读到 == 1) return {0, 字节};
  if (读到 == 0) return {2, 0};
  // Here 1 means nothing is waiting, while 2 above means every write end is closed.
  return {errno == EAGAIN ? 1 : -errno, 0};
}

void Tovra_信号_放开停止信号() {
  if (读端_ < 0) return;
  // Handlers go back first, so none is left to write to a closed descriptor.
  for (int 第 = 0; 第 < 2; ++第) ::sigaction(停止信号[第], &原处理_[第], nullptr);
  ::close(写端_);
  ::close(读端_);
  读端_ = -1;
  写端_ = -1;
}
