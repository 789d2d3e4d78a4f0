// 跑 scripts/serve.sh 的测试共用的：在给定的工作目录里以给定的参数启动它，标准输出与标准错误各进一个文件。
#pragma once

#include <string>
#include <vector>

#include "tests/简易网页服务器/网页服务器测试工具.hpp"

namespace serve测试 {

using namespace 网页服务器测试;

// Starts the script through /bin/bash with its path placed before the arguments; the caller
// receives the process number and has to wait for that process.
inline const std::string 脚本 = std::string(TOVRA_SOURCE_DIR) + "/scripts/serve.sh";

inline pid_t 启动脚本(const fs::path& 工作目录, std::vector<std::string> 参数, const fs::path& 输出,
                      const fs::path& 错误) {
  // 参数 is taken by value, so the insertion leaves the caller's list as it was.
  参数.insert(参数.begin(), 脚本);
  return 启动子进程(工作目录, 参数, 输出, 错误, {}, "/bin/bash");
}

}  // namespace serve测试
