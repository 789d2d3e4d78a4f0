// 分配失败是程序的选择，不是库的：库不替换任何全局的 operator new。
// 程序入口的 main 与 Tovra_启动 装上一个 new 处理函数（要不到内存时写一行“内存不足：无法分配内存”，
// 以状态 1 结束）；程序自己在这之前装了的，留着它的。
// 库里要自己把分配失败变成结果或事故的几处，把那一步包在 分配失败时抛出 的守卫里：装的是这个处理、或者
// 程序清掉了处理时，守卫里要不到内存都照 C++ 的规矩抛出 std::bad_alloc（不带异常的 new 则给空指针），由那几处接住。
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>

#include "运行时支持库/原生/值.hpp"

namespace 运行时 {

// 程序入口装上的 new 处理函数：本线程在守卫里时抛出 std::bad_alloc，否则以“内存不足：无法分配内存”中止。
void 要不到内存时();
// 程序还没有 new 处理函数时装上 要不到内存时；已有的（程序自己的）不动。
void 装上分配失败处理() noexcept;

// 守卫活着的时候，本线程要不到内存时照 C++ 的规矩抛出 std::bad_alloc。只管本线程，可以嵌套。
// 程序装的若是它自己的处理函数，守卫不改它：那是程序的选择。
class 分配失败时抛出 {
 public:
  分配失败时抛出() noexcept;
  ~分配失败时抛出();
  分配失败时抛出(const 分配失败时抛出&) = delete;
  分配失败时抛出& operator=(const 分配失败时抛出&) = delete;
};

// 把 向量 的容量加到至少 容量；要不到内存时给假，不中止也不抛出，向量照旧。
template <class 向量类>
bool 试预留(向量类& 向量, std::size_t 容量) noexcept {
  try {
    const 分配失败时抛出 守;
    向量.reserve(容量);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

// 个数 个值初始化的 T 的数组（delete[] 放开）；要不到内存时给空指针，不中止也不抛出。
template <class T>
T* 试新建数组(std::size_t 个数) noexcept {
  const 分配失败时抛出 守;
  return new (std::nothrow) T[个数]();
}

}  // namespace 运行时
