#include "运行时支持库/原生/程序入口.hpp"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "运行时支持库/原生/运行时栈.hpp"

namespace {

constexpr std::string_view 性能分析参数 = "@Tovra:启用性能分析=1";

// 就地去掉以性能分析参数开头的各参数，程序名留在最前，其余保持顺序；返回剩下的个数。
int 去掉性能分析参数(int 个数, char** 参数表) {
  if (个数 < 1) return 个数;
  int 留 = 1;
  for (int 序 = 1; 序 < 个数; ++序)
    if (!std::string_view(参数表[序]).starts_with(性能分析参数)) 参数表[留++] = 参数表[序];
  参数表[留] = nullptr;
  return 留;
}

}  // namespace

void Tovra_程序入口() {
  Tovra_初始化标准库模块();
  应用初始化();
}

int main(int 参数个数, char** 参数表) {
  参数个数 = 去掉性能分析参数(参数个数, 参数表);
  运行时::设置参数向量(参数个数, 参数表);
  // 没有收集式堆：内存管理一步为空。
  // 输出函数不报写入错误：标准输出的读者走了（日志管道断了）只让写落空，不该用 SIGPIPE 结束进程。
  std::signal(SIGPIPE, SIG_IGN);
  Tovra_设置当前异常处理器(&全局异常处理器);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  Tovra_程序入口();
  return 0;
}
