// 跑 scripts/serve.sh 的测试共用的：在给定的工作目录里以给定的参数启动它，标准输出与标准错误各进一个文件。
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/简易网页服务器/网页服务器测试工具.hpp"

namespace serve测试 {

using namespace 网页服务器测试;

inline const std::string 脚本 = std::string(TOVRA_SOURCE_DIR) + "/scripts/serve.sh";

inline pid_t 启动脚本(const fs::path& 工作目录, const std::vector<std::string>& 参数, const fs::path& 输出,
                      const fs::path& 错误) {
  pid_t 号 = ::fork();
  if (号 == 0) {
    if (::chdir(工作目录.c_str()) != 0) ::_exit(127);
    int 出 = ::open(输出.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int 错 = ::open(错误.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(出, 1);
    ::dup2(错, 2);
    std::vector<char*> 表{const_cast<char*>("bash"), const_cast<char*>(脚本.c_str())};
    for (const auto& 参 : 参数) 表.push_back(const_cast<char*>(参.c_str()));
    表.push_back(nullptr);
    ::execv("/bin/bash", 表.data());
    ::_exit(127);
  }
  return 号;
}

}  // namespace serve测试
