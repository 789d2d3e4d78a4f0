// 子进程测试的子程序：第一个参数选做什么，结果写到标准输出或给定的报告文件，由测试检查。
//   写 甲 乙        向标准输出写 甲 个、向标准错误写 乙 个图样字节，两路以 4096 字节一块交替
//   参数            把每个参数（含第 0 个）各接一个零字节写到标准输出
//   描述符 报告     把打开着的每个描述符与它的去向写成“号 去向”各一行，存进报告文件
//   忽略SIGCHLD 程序 [参数…]  把 SIGCHLD 设为忽略再执行 程序：忽略会跨过 exec 传下去
//   信号            SIGPIPE 与 SIGCHLD 为默认处理且信号屏蔽为空时以 0 退出，否则以 1；都写到标准输出
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/标准库/操作系统/子进程测试图样.hpp"
#include "tests/终端测试工具.hpp"

namespace {

using 测试工具::写全;  // 写不下去时停下：测试看到的字节数就对不上

// Both patterns are built in full first, so each block is cut from its absolute offset. Lengths
// 5000 and 100 give 4096 bytes on stdout, 100 on stderr, then the last 904 on stdout; the shorter
// stream simply drops out.
int 交替写(std::uint64_t 出长, std::uint64_t 错长) {
  const std::string 出 = 图样(1, 出长), 错 = 图样(2, 错长);
  for (std::uint64_t 位 = 0; 位 < std::max(出长, 错长); 位 += 4096) {
    if (位 < 出长) 写全(1, 出.substr(位, 4096));
    if (位 < 错长) 写全(2, 错.substr(位, 4096));
  }
  return 0;
}

int 列出描述符(const char* 报告) {
  std::vector<int> 号;
  DIR* 夹 = ::opendir("/proc/self/fd");
  if (!夹) return 2;
  while (const dirent* 项 = ::readdir(夹)) {
    if (项->d_name[0] == '.') continue;
    int 一个 = std::atoi(项->d_name);
    // The listing also contains the descriptor that reads it, which is left out because this
    // function opened it itself.
    if (一个 != ::dirfd(夹)) 号.push_back(一个);
  }
  std::string 文字;
  for (int 一个 : 号) {
    char 去向[4096];
    std::string 链 = "/proc/self/fd/" + std::to_string(一个);
    ssize_t n = ::readlink(链.c_str(), 去向, sizeof 去向);
    // readlink adds no terminator, so n is the only length; a failed call gives -1 and leaves the
    // target empty.
    文字 += std::to_string(一个) + " " + std::string(去向, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
  }
  ::closedir(夹);
  std::FILE* 文件 = std::fopen(报告, "w");
  if (!文件) return 2;
  std::fputs(文字.c_str(), 文件);
  std::fclose(文件);
  return 0;
}

int 查信号() {
  struct sigaction 现在{}, 子{};
  ::sigaction(SIGPIPE, nullptr, &现在);
  ::sigaction(SIGCHLD, nullptr, &子);
  sigset_t 屏蔽;
  ::sigprocmask(SIG_SETMASK, nullptr, &屏蔽);
  bool 屏蔽为空 = true;
  // Signal numbers start at 1. Comparing with 1 keeps an error return of -1 from counting as a
  // blocked signal.
  for (int 号 = 1; 号 < NSIG; ++号)
    if (sigismember(&屏蔽, 号) == 1) 屏蔽为空 = false;
  const bool 默认 = 现在.sa_handler == SIG_DFL, 子默认 = 子.sa_handler == SIG_DFL;
  std::printf("SIGPIPE %s，SIGCHLD %s，屏蔽%s\n", 默认 ? "默认" : "非默认", 子默认 ? "默认" : "非默认",
              屏蔽为空 ? "为空" : "不为空");
  return 默认 && 子默认 && 屏蔽为空 ? 0 : 1;
}

}  // namespace

int main(int 个数, char** 参数) {
  if (个数 < 2) return 2;
  const std::string 做 = 参数[1];
  if (做 == "写" && 个数 == 4) return 交替写(std::strtoull(参数[2], nullptr, 10), std::strtoull(参数[3], nullptr, 10));
  if (做 == "参数") {
    std::string 全部;
    // The extra byte is the argument's own terminator, so empty arguments stay visible: "a" and ""
    // become a, zero, zero.
    for (int 第 = 0; 第 < 个数; ++第) 全部.append(参数[第], std::strlen(参数[第]) + 1);
    写全(1, 全部);
    return 0;
  }
  if (做 == "描述符" && 个数 == 3) return 列出描述符(参数[2]);
  if (做 == "信号") return 查信号();
  if (做 == "忽略SIGCHLD" && 个数 >= 3) {
    std::signal(SIGCHLD, SIG_IGN);
    ::execvp(参数[2], 参数 + 2);
    // Reached only when execvp fails; 127 is the shell's usual status for a command that could not
    // be run.
    return 127;
  }
  return 2;
}
