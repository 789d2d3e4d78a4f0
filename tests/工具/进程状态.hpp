// 测试用：/proc/<进程>/status 里以千字节计的一项（VmRSS、VmHWM、VmSize……）。
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace 测试工具 {

// 进程 号（0 为本进程）的状态里 项 的值，千字节；没有这一项时为 0。
inline std::uint64_t 状态千字节(const std::string& 项, pid_t 号 = 0) {
  std::ifstream 状态(号 == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(号) + "/status");
  for (std::string 行; std::getline(状态, 行);)
    if (行.starts_with(项 + ":")) return std::stoull(行.substr(项.size() + 1));
  return 0;
}

}  // namespace 测试工具
