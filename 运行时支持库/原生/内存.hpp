// 分配失败怎么结束。整个程序的 operator new（内存.cpp）要不到内存时写一行
// “内存不足：无法分配内存”，以状态 1 结束：C++ 的 std::bad_alloc 不从库的操作里出去。
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>

#include "运行时支持库/原生/值.hpp"

namespace 运行时 {

// 守卫活着的时候，要不到内存的 operator new 照 C++ 的规矩抛出 std::bad_alloc：要自己接住分配失败、
// 把它变成结果（−ENOMEM）或事故的代码用它把那一步包起来，在守卫之外再报出去。可以嵌套。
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

}  // namespace 运行时
