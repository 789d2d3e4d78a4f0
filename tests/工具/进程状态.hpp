// 测试用：/proc/<进程>/status 里以千字节计的一项（VmRSS、VmHWM、VmSize……）；一些进程是否都已结束。
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace 测试工具 {

// 进程 号（0 为本进程）的状态里 项 的值，千字节；没有这一项时为 0。
inline std::uint64_t 状态千字节(const std::string& 项, pid_t 号 = 0) {
  std::ifstream 状态(号 == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(号) + "/status");
  // The colon keeps an item from matching a longer name that starts with it. For a line such as
  // VmRSS, colon, tab, 1234 kB, stoull skips the blanks and stops at the unit, giving 1234.
  for (std::string 行; std::getline(状态, 行);)
    if (行.starts_with(项 + ":")) return std::stoull(行.substr(项.size() + 1));
  return 0;
}

// 文字里每行一个进程号（子进程用 echo $! 之类报上来的）。
inline std::vector<pid_t> 各进程号(std::string_view 文字) {
  std::vector<pid_t> 号;
  std::istringstream 行流{std::string(文字)};
  for (std::string 行; std::getline(行流, 行);) 号.push_back(static_cast<pid_t>(std::stol(行)));
  return 号;
}

// 进程已经没了，或是已结束、没人收走的僵尸（容器里的 1 号进程未必收）。
inline bool 已结束(pid_t 号) {
  std::ifstream 流("/proc/" + std::to_string(号) + "/stat");
  std::string 全部;
  // A process that is gone has no stat file, so the read fails.
  if (!std::getline(流, 全部)) return true;
  const auto 括号 = 全部.rfind(')');  // 程序名里可能有空格与括号：状态在最后一个右括号之后
  return 括号 != std::string::npos && 全部.compare(括号, 3, ") Z") == 0;
}

// 这些进程都已结束：刚发出的 SIGKILL 还要一会儿才送到，最多等 上限。
inline bool 都结束了(const std::vector<pid_t>& 各号, std::chrono::milliseconds 上限 = std::chrono::seconds(2)) {
  // One deadline covers the whole list, not each process. 已结束 is asked before the clock, so
  // processes that are already gone give true even once the time is up.
  const auto 期限 = std::chrono::steady_clock::now() + 上限;
  for (pid_t 号 : 各号)
    while (!已结束(号))
      if (std::chrono::steady_clock::now() > 期限) return false;
  return true;
}

}  // namespace 测试工具
