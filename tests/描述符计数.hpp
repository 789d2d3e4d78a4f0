// 测试用：本进程此刻打开着的描述符个数，好在做了许多事之后看有没有漏关的。
#pragma once

#include <dirent.h>

#include <stdexcept>

namespace 测试工具 {

// Dot entries are skipped. With only 0, 1 and 2 open, the loop counts four, including 目录, and
// gives 3.
inline int 打开的描述符数() {
  int 数 = 0;
  DIR* 目录 = ::opendir("/proc/self/fd");
  if (!目录) throw std::runtime_error("opendir /proc/self/fd");
  while (const dirent* 项 = ::readdir(目录))
    if (项->d_name[0] != '.') ++数;
  ::closedir(目录);
  return 数 - 1;  // 不算 opendir 自己的那个
}

}  // namespace 测试工具
