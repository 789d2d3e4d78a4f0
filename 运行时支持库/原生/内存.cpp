// 程序入口装上的 new 处理函数与守卫。库不替换 operator new：程序可以有它自己的，也可以自己接住 std::bad_alloc。
#include "运行时支持库/原生/内存.hpp"

namespace 运行时 {
namespace {
thread_local int 抛出层数_ = 0;  // 每个线程各自的：一个线程的守卫不改别的线程的分配
}  // namespace

分配失败时抛出::分配失败时抛出() noexcept { ++抛出层数_; }
分配失败时抛出::~分配失败时抛出() { --抛出层数_; }

void 要不到内存时() {
  if (抛出层数_ > 0) throw std::bad_alloc();
  报错并中止("内存不足：无法分配内存");
}

void 装上分配失败处理() noexcept {
  if (!std::get_new_handler()) std::set_new_handler(&要不到内存时);
}

}  // namespace 运行时
