// 测试用：把构建好的程序当子进程启动，等它结束，或跑到底收下它的标准输出与标准错误。
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/工具/读尽.hpp"

namespace 测试工具 {

// 子进程的标准输入、标准输出、标准错误各接到哪个描述符；−1 的照旧继承本进程的。
struct 标准流 {
  int 入 = -1, 出 = -1, 错 = -1;
};

// 启动 参数[0]（execv，不查 PATH），其余是它的参数。子进程里先把 流 接到 0、1、2，再做 准备
// （换目录、改限度、接上终端之类；答假时以 127 结束，不执行程序）。给回进程号，fork 失败为 −1。
inline pid_t 启动子进程(const std::vector<std::string>& 参数, 标准流 流 = {},
                        const std::function<bool()>& 准备 = {}) {
  std::vector<char*> 表;  // fork 之前备好，子进程里少做事
  // The table borrows the strings' own buffers, so 参数 must stay unchanged until the fork. execv
  // takes char* const[] but does not write through it, hence the const_cast.
  for (const std::string& 一个 : 参数) 表.push_back(const_cast<char*>(一个.c_str()));
  表.push_back(nullptr);
  const pid_t 号 = ::fork();
  if (号 == 0) {
    // dup2 leaves close-on-exec off on a new copy, so 0, 1 and 2 survive execv even if the source
    // was opened with that flag.
    for (auto [从, 到] : {std::pair{流.入, 0}, {流.出, 1}, {流.错, 2}})
      if (从 >= 0 && ::dup2(从, 到) < 0) ::_exit(127);
    if (准备 && !准备()) ::_exit(127);
    ::execv(表[0], 表.data());
    ::_exit(127);
  }
  return 号;
}

// 子进程结束的样子：正常退出的状态，或结束它的信号；等过了时两者都空。
struct 结局 {
  std::optional<int> 状态, 信号;
};

// 等 号 结束，最多 上限；到时还没结束就杀掉（结局为空，测试随之失败，不会挂住）。
inline 结局 等结束(pid_t 号, std::chrono::milliseconds 上限 = std::chrono::seconds(10)) {
  const auto 期限 = std::chrono::steady_clock::now() + 上限;
  int 等 = 0;
  for (;;) {
    const pid_t 得 = ::waitpid(号, &等, WNOHANG);
    if (得 == 号) break;
    // Apart from an interrupted call, an error such as ECHILD means there is nothing to collect,
    // so both fields stay empty.
    if (得 < 0 && errno != EINTR) return {};
    // The clock is looked at only after waitpid had nothing to collect, so a process that ended in
    // time is reported normally. After the kill, the second waitpid blocks until the child is
    // collected, leaving no zombie.
    if (std::chrono::steady_clock::now() > 期限) {
      ::kill(号, SIGKILL);
      ::waitpid(号, &等, 0);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(等)) return {WEXITSTATUS(等), std::nullopt};
  if (WIFSIGNALED(等)) return {std::nullopt, WTERMSIG(等)};
  return {};
}

// 跑到底的结果：正常退出时的状态（被信号结束或过时为 −1），标准输出与标准错误的全部字节。
struct 运行结果 {
  int 状态 = -1;
  std::string 输出, 错误;
};

// 跑到结束（最多 上限，过时杀掉），标准输出与标准错误各进一个临时文件：不用管道，输出再多也不会
// 因为没人读而卡住子进程。标准输入照旧继承，除非 入 ≥ 0。准备 同 启动子进程。
inline 运行结果 运行到底(const std::vector<std::string>& 参数, const std::function<bool()>& 准备 = {},
                         int 入 = -1, std::chrono::milliseconds 上限 = std::chrono::seconds(10)) {
  using 文件 = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  const 文件 出(std::tmpfile(), std::fclose), 错(std::tmpfile(), std::fclose);
  if (!出 || !错) return {};
  const pid_t 号 = 启动子进程(参数, {入, ::fileno(出.get()), ::fileno(错.get())}, 准备);
  if (号 < 0) return {};
  const 结局 完 = 等结束(号, 上限);
  // The child wrote through a shared file offset, which now stands at the end; 从头读尽 uses pread
  // from 0 and needs no rewind.
  return {完.状态.value_or(-1), 从头读尽(::fileno(出.get())), 从头读尽(::fileno(错.get()))};
}

}  // namespace 测试工具
