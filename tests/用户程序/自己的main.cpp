// 自己写 main 的程序：开头调用一次 Tovra_启动，之后派生、等待、取参数、跑子进程都照常。
// 用法：自己的main 名字；标准输出上三行。
#include <iostream>
#include <string>

#include "运行时支持库/原生/程序入口.hpp"
#include "标准库/控制/异步.hpp"
#include "标准库/操作系统/命令行参数.hpp"
#include "标准库/操作系统/子进程.hpp"

namespace 异步 = 标准库::控制::异步;

int main(int 参数个数, char** 参数表) {
  Tovra_启动(参数个数, 参数表);
  const 列<字符串> 参数 = 标准库::操作系统::命令行参数::获取参数();
  if (参数.为空()) {
    std::cerr << "用法：自己的main 名字\n";
    return 2;
  }
  // The capture holds its own value, so the task does not refer to 参数.
  auto 任务 = 异步::派生([名字 = 参数.头()] { return 字符串("你好，") + 名字; });
  std::cout << 异步::等待(任务) << '\n';
  // After sh -c, the words following the script become $0 and $1, which gives 甲+乙.
  auto [成功, 输出, 错误] = 标准库::操作系统::子进程::获取输出("sh", {"-c", "printf '%s+%s' \"$0\" \"$1\"", "甲", "乙"});
  std::cout << 成功 << ' ' << 输出 << '\n';
  // Seven bytes in UTF-8 (3 + 1 + 3) plus "!" make the 8 printed below.
  const std::string 文 = std::string(输出) + "!";  // 串可以当 std::string_view 用
  std::cout << 文.size() << '\n';
  return 0;
}
