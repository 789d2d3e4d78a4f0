/*
 * Reads lines and single keys from a descriptor and switches the terminal on standard input into
 * and out of raw mode. Lines and keys share one buffered reader, so input read ahead for a line is
 * still there for the next key. Entering raw mode saves the settings, takes over ending, stop and
 * continue signals still at their default, and only then switches. The signal handlers, the exit
 * hook and the leave call all restore from those saved settings.
 */
#include "运行时支持库/原生/终端.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace 运行时 {

输入读者::输入读者(int 描述符) : 描述符_(描述符) {}

整数 输入读者::填充缓冲() {
  // The buffer is allocated on first need; single keys read straight from the descriptor may never
  // require it.
  if (!缓冲_) 缓冲_ = std::make_unique<char[]>(缓冲大小);
  ssize_t 数;
  do 数 = ::read(描述符_, 缓冲_.get(), 缓冲大小);
  while (数 < 0 && errno == EINTR);
  if (数 < 0) return -errno;
  // Status 2 means end of input, distinct from 0 for data and a negative value for an error.
  if (数 == 0) return 2;
  起_ = 0;
  止_ = static_cast<std::size_t>(数);
  return 0;
}

std::pair<整数, std::size_t> 输入读者::读入(char* 目的, std::size_t 最多) {
  if (起_ < 止_) {
    // Gives only what is buffered, which may be less than asked for; callers must be ready to call
    // again.
    std::size_t 数 = std::min(最多, 止_ - 起_);
    std::memcpy(目的, 缓冲_.get() + 起_, 数);
    起_ += 数;
    return {0, 数};
  }
  ssize_t 数;
  // With nothing buffered it reads straight into the target and takes no more than 最多, so the rest
  // stays with the system.
  do 数 = ::read(描述符_, 目的, 最多);
  while (数 < 0 && errno == EINTR);
  if (数 < 0) return {-errno, 0};
  if (数 == 0) return {2, 0};
  return {0, static_cast<std::size_t>(数)};
}

void 输入读者::退回(const char* 字节, std::size_t 数) {
  if (起_ < 数) {  // 是直接读进来的：缓冲这时是空的，放在它的开头
    if (!缓冲_) 缓冲_ = std::make_unique<char[]>(缓冲大小);
    // Makes room at the front: giving back 2 bytes sets both ends to 2, and the subtraction below
    // leaves the range 0 to 2.
    起_ = 止_ = 数;
  }
  起_ -= 数;
  std::memmove(缓冲_.get() + 起_, 字节, 数);
}

bool 输入读者::很快可读(int 毫秒) {
  if (起_ < 止_) return true;
  pollfd 项{描述符_, POLLIN, 0};
  int 数;
  do 数 = ::poll(&项, 1, 毫秒);
  while (数 < 0 && errno == EINTR);
  return 数 > 0;  // 挂断、出错也算：随后的读会给出结果
}

namespace {

// 去掉行尾的回车（换行已不在其中），超过上限就中止。
字符串 收下一行(std::string_view 行, std::uint64_t 上限) {
  if (!行.empty() && 行.back() == '\r') 行.remove_suffix(1);
  if (行.size() > 上限) 报错并中止("字节串长度超过运行时上限");
  return 字符串::复制(行);
}

}  // namespace

std::pair<整数, 字符串> 输入读者::读一行(std::uint64_t 上限) {
  std::string 前段;  // 跨过缓冲边界的行才用它
  for (;;) {
    if (起_ == 止_) {
      整数 状态 = 填充缓冲();
      if (状态 != 0) {
        // The end or error is reported only when no part of a line is held; otherwise that part is
        // returned first and the next call meets the status again.
        if (前段.empty()) return {状态, 字符串()};
        return {0, 收下一行(前段, 上限)};  // 最后一行没有换行
      }
    }
    const char* 始 = 缓冲_.get() + 起_;
    const std::size_t 有 = 止_ - 起_;
    if (const void* 换行 = std::memchr(始, '\n', 有)) {
      const std::size_t 段 = static_cast<std::size_t>(static_cast<const char*>(换行) - 始);
      // Steps past the newline before returning, so what follows it stays for the next line or
      // key.
      起_ += 段 + 1;
      if (前段.empty()) return {0, 收下一行({始, 段}, 上限)};
      前段.append(始, 段);
      return {0, 收下一行(前段, 上限)};
    }
    // 去掉一个回车也超过上限：不必等这一行读完。
    if (前段.size() + 有 > 上限 + 1) 报错并中止("字节串长度超过运行时上限");
    前段.append(始, 有);
    起_ = 止_;
  }
}

std::pair<整数, 字符串> 输入读者::读按键() {
  char 键[按键最多字节];
  // Asks for one byte only, as that byte decides how many more belong to the key.
  auto [状态, 数] = 读入(键, 1);
  if (状态 != 0) return {状态, 字符串()};
  std::size_t 有 = 1;
  // For "中" the first byte E4 announces 2 more, which may arrive in separate reads.
  for (std::size_t 还要 = 宣告的续字节数(键[0]); 还要 > 0;) {
    auto [这次, 到] = 读入(键 + 有, 还要);
    if (这次 != 0) break;  // 输入尽了：到已到的为止
    // 不是续字节的那个字节不属于这个字符：键到它之前为止，它和它后面读到的留给下一个键。
    const std::size_t 续 = static_cast<std::size_t>(std::find_if_not(键 + 有, 键 + 有 + 到, 是续字节) - (键 + 有));
    if (续 < 到) {
      退回(键 + 有 + 续, 到 - 续);
      有 += 续;
      break;
    }
    有 += 到;
    还要 -= 到;
  }
  if (键[0] == 27) {
    // A lone Escape and a sequence such as an arrow key both begin with 27, and only a following
    // byte that arrives in time tells them apart. The key is capped at 按键最多字节.
    while (有 < 按键最多字节 && 很快可读(转义等待毫秒)) {
      auto [这次, 到] = 读入(键 + 有, 按键最多字节 - 有);
      if (这次 != 0) break;
      有 += 到;
    }
  }
  return {0, 字符串::复制({键, 有})};
}

}  // namespace 运行时

namespace {

运行时::输入读者& 标准输入() {
  // One reader for the whole process; a second one on descriptor 0 would miss bytes this one has
  // buffered.
  static 运行时::输入读者 读者(0);
  return 读者;
}

// 原始模式的状态。信号处理函数也读它们：开关是 sig_atomic_t，两份设置在开关打开之前写好。
termios 保存的设置_;
termios 原始的设置_;
volatile std::sig_atomic_t 原始模式开_ = 0;
volatile std::sig_atomic_t 暂时放回_ = 0;  // 因 SIGTSTP 停下之前放回了设置，继续时要再切回原始模式
bool 已登记恢复_ = false;

// 默认处置是结束进程的信号（SIGKILL 接不住），外加实时信号。SIGPIPE 在里面：程序入口忽略它时不动它。
constexpr int 结束信号[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
struct sigaction 原处置_[NSIG];
bool 已接管_[NSIG];

int 设置终端(const termios& 设置) {
  int 结果;
  // TCSAFLUSH waits for output to drain and discards input that has arrived but has not been read.
  do 结果 = ::tcsetattr(0, TCSAFLUSH, &设置);
  while (结果 < 0 && errno == EINTR);
  return 结果;
}

// 本进程组是终端的前台，或问不出（终端已不在了，设置也设不上）。在后台时终端归前台的程序
// （停下过的作业：壳已收回前台、放回了它的设置），这时去动它只会被 SIGTTOU 停住。
bool 在前台() {
  const pid_t 前台 = ::tcgetpgrp(0);
  return 前台 < 0 || 前台 == ::getpgrp();
}

// 放回保存的设置，只在前台放，并挡着 SIGTTOU：正要结束或停下的进程不会因此先被停住
// （查过前台之后前台才换走的那一刻也一样）。信号处理函数里也用：只有异步信号安全的调用。
void 在前台时放回() {
  if (!在前台()) return;
  sigset_t 停信号, 原屏蔽;
  sigemptyset(&停信号);
  sigaddset(&停信号, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &停信号, &原屏蔽);
  (void)设置终端(保存的设置_);
  ::sigprocmask(SIG_SETMASK, &原屏蔽, nullptr);
}

// 以下三个是信号处理函数：只用异步信号安全的调用，errno 原样留给被打断的代码。

// 放回设置，换回默认处置再发给自己；处理函数返回时信号解除屏蔽，进程就以这个信号结束，
// 父进程看得出是哪个。
void 放回终端后结束(int 信号) {
  if (原始模式开_ && !暂时放回_) 在前台时放回();  // 停着时已放回
  ::signal(信号, SIG_DFL);
  ::raise(信号);
}

// Ctrl-Z：放回设置，照默认处置停下；继续时由 SIGCONT 的处理函数切回原始模式。
void 放回终端后停下(int 信号) {
  const int 原错误号 = errno;
  if (原始模式开_) {
    在前台时放回();
    暂时放回_ = 1;  // 在后台停下的没放：回到前台继续时照样切回原始模式，不碍事
  }
  struct sigaction 默认{}, 我的{};
  // The default action must be in place before the signal is raised again, or this handler would
  // run instead of the process stopping; 我的 keeps the handler to put back.
  默认.sa_handler = SIG_DFL;
  sigemptyset(&默认.sa_mask);
  ::sigaction(信号, &默认, &我的);
  sigset_t 集;
  sigemptyset(&集);
  sigaddset(&集, 信号);
  ::raise(信号);
  ::sigprocmask(SIG_UNBLOCK, &集, nullptr);  // 就在这里停下，继续后从这里往下走
  ::sigprocmask(SIG_BLOCK, &集, nullptr);
  ::sigaction(信号, &我的, nullptr);
  errno = 原错误号;
}

// 继续：停下之前放回过设置、且不在后台时切回原始模式。在后台继续的（bg）等下一次继续（fg）。
void 继续时切回(int) {
  const int 原错误号 = errno;
  if (原始模式开_ && 暂时放回_ && 在前台() && ::tcsetattr(0, TCSAFLUSH, &原始的设置_) == 0)
    暂时放回_ = 0;
  errno = 原错误号;
}

// 信号仍是默认处置时换成 处理函数：被忽略的本不结束进程，另有处理函数的由程序自己管。
void 接管(int 信号, void (*处理函数)(int), const sigset_t& 屏蔽) {
  // The number indexes 原处置_ and 已接管_, so it must stay below NSIG.
  if (信号 <= 0 || 信号 >= NSIG) return;
  struct sigaction 新{}, 现{};
  新.sa_handler = 处理函数;
  新.sa_mask = 屏蔽;
  // Asks for the present action first and installs the new one only over a default. The flag is
  // true only when both steps worked, and 放回结束信号 relies on it.
  已接管_[信号] = ::sigaction(信号, nullptr, &现) == 0 && !(现.sa_flags & SA_SIGINFO) &&
                  现.sa_handler == SIG_DFL && ::sigaction(信号, &新, &原处置_[信号]) == 0;
}

void 接管结束信号() {
  sigset_t 屏蔽;  // 处理其中一个时别的都先挡着：不会一个放回到一半被另一个打断
  sigemptyset(&屏蔽);
  for (int 信号 : 结束信号) sigaddset(&屏蔽, 信号);
  for (int 信号 = SIGRTMIN; 信号 <= SIGRTMAX; ++信号) sigaddset(&屏蔽, 信号);
  sigaddset(&屏蔽, SIGTSTP);
  sigaddset(&屏蔽, SIGCONT);
  for (int 信号 : 结束信号) 接管(信号, 放回终端后结束, 屏蔽);
  for (int 信号 = SIGRTMIN; 信号 <= SIGRTMAX; ++信号) 接管(信号, 放回终端后结束, 屏蔽);
  接管(SIGTSTP, 放回终端后停下, 屏蔽);
  接管(SIGCONT, 继续时切回, 屏蔽);
}

void 放回结束信号() {
  // exchange clears the flag as it reads it, so a second call restores nothing and leaves later
  // handlers alone.
  for (int 信号 = 1; 信号 < NSIG; ++信号)
    if (std::exchange(已接管_[信号], false)) ::sigaction(信号, &原处置_[信号], nullptr);
}

// 登记在 atexit 上：进程结束时原始模式还开着就放回设置。
void 恢复终端输入模式() {
  if (!原始模式开_) return;
  在前台时放回();
  原始模式开_ = 0;
}

}  // namespace

std::pair<整数, 字符串> Tovra_尝试读取标准输入行() { return 标准输入().读一行(); }

爻 Tovra_标准输入是终端() { return 爻(::isatty(0) == 1); }
爻 Tovra_标准输出是终端() { return 爻(::isatty(1) == 1); }
爻 Tovra_标准错误是终端() { return 爻(::isatty(2) == 1); }

std::pair<整数, 单元> Tovra_进入终端原始输入模式() {
  // A repeated call must not go further: it would save the raw settings as the ones to restore.
  if (原始模式开_) return {0, {}};
  if (::isatty(0) != 1) return {-errno, {}};
  termios 原;
  if (::tcgetattr(0, &原) != 0) return {-errno, {}};
  termios 新 = 原;
  // Without ICRNL, Enter arrives as a carriage return and not as a newline.
  新.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  新.c_cflag |= CS8;
  // Without ICANON input comes without waiting for a full line, and without ISIG Ctrl-C arrives as
  // byte 3 instead of a signal.
  新.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // A read waits until at least one byte is there and sets no time limit; 很快可读 does the timing for
  // Escape.
  新.c_cc[VMIN] = 1;
  新.c_cc[VTIME] = 0;
  // 先存设置、接管信号、打开开关，再切换：切换之后任何时候来的信号都放得回去。
  保存的设置_ = 原;
  原始的设置_ = 新;
  暂时放回_ = 0;
  接管结束信号();
  原始模式开_ = 1;
  if (设置终端(新) != 0) {
    // Saved before the signal actions are put back, since those calls may change errno.
    int 错误号 = errno;
    原始模式开_ = 0;
    放回结束信号();
    return {-错误号, {}};
  }
  // atexit keeps every registration, so entering raw mode repeatedly must add only one.
  if (!已登记恢复_) {
    已登记恢复_ = true;
    std::atexit(恢复终端输入模式);
  }
  return {0, {}};
}

std::pair<整数, 单元> Tovra_退出终端原始输入模式() {
  if (!原始模式开_) return {0, {}};
  // The settings go back while the handlers are still in place, so a signal arriving in between
  // still restores the terminal.
  int 结果 = 设置终端(保存的设置_);
  int 错误号 = errno;
  // The switch is closed even if restoring failed; the caller learns of the failure from the
  // status.
  原始模式开_ = 0;
  放回结束信号();
  return {结果 == 0 ? 0 : -错误号, {}};
}

std::pair<整数, 字符串> Tovra_读取终端按键() { return 标准输入().读按键(); }
