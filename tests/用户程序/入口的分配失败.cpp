// 定义 应用初始化 的程序：程序入口的 main 装上的处理，要不到内存时写一行、以状态 1 结束，catch 接不到。
#include <cstddef>
#include <new>

#include "标准库/输入输出/笔.hpp"

void 应用初始化() {
  try {
    const volatile std::size_t 太多 = 1ull << 62;  // 运行时才知道的大小：编译器不能先拒绝它
    char* volatile 块 = new char[太多];  // volatile：成对的 new 与 delete 不许被省掉
    delete[] 块;
    标准库::输入输出::笔::打印行("居然要到了");
  } catch (const std::bad_alloc&) {
    标准库::输入输出::笔::打印行("不该接住");
  }
}
