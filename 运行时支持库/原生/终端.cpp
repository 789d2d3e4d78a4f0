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
  if (!缓冲_) 缓冲_ = std::make_unique<char[]>(缓冲大小);
  ssize_t 数;
  do 数 = ::read(描述符_, 缓冲_.get(), 缓冲大小);
  while (数 < 0 && errno == EINTR);
  if (数 < 0) return -errno;
  if (数 == 0) return 2;
  起_ = 0;
  止_ = static_cast<std::size_t>(数);
  return 0;
}

std::pair<整数, std::size_t> 输入读者::读入(char* 目的, std::size_t 最多) {
  if (起_ < 止_) {
    std::size_t 数 = std::min(最多, 止_ - 起_);
    std::memcpy(目的, 缓冲_.get() + 起_, 数);
    起_ += 数;
    return {0, 数};
  }
  ssize_t 数;
  do 数 = ::read(描述符_, 目的, 最多);
  while (数 < 0 && errno == EINTR);
  if (数 < 0) return {-errno, 0};
  if (数 == 0) return {2, 0};
  return {0, static_cast<std::size_t>(数)};
}

void 输入读者::退回(const char* 字节, std::size_t 数) {
  if (起_ < 数) {  // 是直接读进来的：缓冲这时是空的，放在它的开头
    if (!缓冲_) 缓冲_ = std::make_unique<char[]>(缓冲大小);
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
        if (前段.empty()) return {状态, 字符串()};
        return {0, 收下一行(前段, 上限)};  // 最后一行没有换行
      }
    }
    const char* 始 = 缓冲_.get() + 起_;
    const std::size_t 有 = 止_ - 起_;
    if (const void* 换行 = std::memchr(始, '\n', 有)) {
      const std::size_t 段 = static_cast<std::size_t>(static_cast<const char*>(换行) - 始);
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
  auto [状态, 数] = 读入(键, 1);
  if (状态 != 0) return {状态, 字符串()};
  std::size_t 有 = 1;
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
  static 运行时::输入读者 读者(0);
  return 读者;
}

// 原始模式的状态。信号处理函数也读它们：开关是 sig_atomic_t，保存的设置在开关打开之前写好。
termios 保存的设置_;
volatile std::sig_atomic_t 原始模式开_ = 0;
bool 已登记恢复_ = false;

constexpr int 结束信号[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t 结束信号数 = sizeof 结束信号 / sizeof 结束信号[0];
struct sigaction 原处置_[结束信号数];
bool 已接管_[结束信号数];

int 设置终端(const termios& 设置) {
  int 结果;
  do 结果 = ::tcsetattr(0, TCSAFLUSH, &设置);
  while (结果 < 0 && errno == EINTR);
  return 结果;
}

// 信号处理函数：只用异步信号安全的调用。放回设置，换回默认处置再发给自己；
// 处理函数返回时信号解除屏蔽，进程就以这个信号结束，父进程看得出是哪个。
void 放回终端后结束(int 信号) {
  if (原始模式开_) ::tcsetattr(0, TCSAFLUSH, &保存的设置_);
  ::signal(信号, SIG_DFL);
  ::raise(信号);
}

// 只接管仍是默认处置（结束进程）的：被忽略的本不结束进程，另有处理函数的由程序自己管。
void 接管结束信号() {
  struct sigaction 新{};
  新.sa_handler = 放回终端后结束;
  sigemptyset(&新.sa_mask);
  for (int 信号 : 结束信号) sigaddset(&新.sa_mask, 信号);
  for (std::size_t 序 = 0; 序 < 结束信号数; ++序) {
    struct sigaction 现{};
    已接管_[序] = ::sigaction(结束信号[序], nullptr, &现) == 0 && !(现.sa_flags & SA_SIGINFO) &&
                  现.sa_handler == SIG_DFL && ::sigaction(结束信号[序], &新, &原处置_[序]) == 0;
  }
}

void 放回结束信号() {
  for (std::size_t 序 = 0; 序 < 结束信号数; ++序)
    if (std::exchange(已接管_[序], false)) ::sigaction(结束信号[序], &原处置_[序], nullptr);
}

// 登记在 atexit 上：进程结束时原始模式还开着就放回设置。
void 恢复终端输入模式() {
  if (!原始模式开_) return;
  (void)设置终端(保存的设置_);
  原始模式开_ = 0;
}

}  // namespace

std::pair<整数, 字符串> Tovra_尝试读取标准输入行() { return 标准输入().读一行(); }

爻 Tovra_标准输入是终端() { return 爻(::isatty(0) == 1); }
爻 Tovra_标准输出是终端() { return 爻(::isatty(1) == 1); }
爻 Tovra_标准错误是终端() { return 爻(::isatty(2) == 1); }

std::pair<整数, 单元> Tovra_进入终端原始输入模式() {
  if (原始模式开_) return {0, {}};
  if (::isatty(0) != 1) return {-errno, {}};
  termios 原;
  if (::tcgetattr(0, &原) != 0) return {-errno, {}};
  termios 新 = 原;
  新.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  新.c_cflag |= CS8;
  新.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  新.c_cc[VMIN] = 1;
  新.c_cc[VTIME] = 0;
  // 先存设置、接管信号、打开开关，再切换：切换之后任何时候来的信号都放得回去。
  保存的设置_ = 原;
  接管结束信号();
  原始模式开_ = 1;
  if (设置终端(新) != 0) {
    int 错误号 = errno;
    原始模式开_ = 0;
    放回结束信号();
    return {-错误号, {}};
  }
  if (!已登记恢复_) {
    已登记恢复_ = true;
    std::atexit(恢复终端输入模式);
  }
  return {0, {}};
}

std::pair<整数, 单元> Tovra_退出终端原始输入模式() {
  if (!原始模式开_) return {0, {}};
  int 结果 = 设置终端(保存的设置_);
  int 错误号 = errno;
  原始模式开_ = 0;
  放回结束信号();
  return {结果 == 0 ? 0 : -错误号, {}};
}

std::pair<整数, 字符串> Tovra_读取终端按键() { return 标准输入().读按键(); }
