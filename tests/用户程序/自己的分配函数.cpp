// 程序有它自己的全局 operator new / delete，又用文件系统与字符串术：链接得上，分配都经它自己的。
// 用法：自己的分配函数 文件；标准输出上两行：换过字的内容，自己的 operator new 有没有被用到。
#include <cstdio>
#include <cstdlib>
#include <new>

#include "标准库/操作系统/命令行参数.hpp"
#include "标准库/操作系统/文件系统.hpp"
#include "标准库/数据结构/字符串术.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace {
// Constant initialisation sets this before any dynamic initialiser runs, so early allocations are
// counted too.
unsigned long 分配次数 = 0;
}

void* operator new(std::size_t 大小) {
  ++分配次数;
  // malloc(0) may return null, which would look like failure here, so a zero size asks for one
  // byte.
  if (void* 块 = std::malloc(大小 == 0 ? 1 : 大小)) return 块;
  throw std::bad_alloc();
}
// Memory from malloc must go back through free, so both forms of delete are replaced together with
// new.
void operator delete(void* 块) noexcept { std::free(块); }
void operator delete(void* 块, std::size_t) noexcept { std::free(块); }

int main(int 参数个数, char** 参数表) {
  Tovra_启动(参数个数, 参数表);
  const 列<字符串> 参数 = 标准库::操作系统::命令行参数::获取参数();  // 列的节点经 operator new
  if (参数.为空()) return 2;
  const 字符串 内容 = 标准库::操作系统::文件系统::读文件(参数.头());
  const 列<字符串> 各字 = 标准库::数据结构::字符串术::串转通字符(内容);
  std::printf("%s\n", 标准库::数据结构::字符串术::通字符转串(各字).数据());
  std::printf("%s\n", 分配次数 >= static_cast<unsigned long>(各字.长度()) ? "用的是自己的分配函数" : "没用上自己的");
  return 0;
}
