// 整个程序的 operator new：要不到内存时以固定的一行中止，不让 std::bad_alloc 从库的操作里出去
// （容器、std::string、new 的分配都经这里）。要自己接住分配失败、把它变成结果或事故的几处
// 在 运行时::分配失败时抛出 的守卫里，那时照旧抛出 std::bad_alloc。
// 不带异常的 new（std::nothrow）照旧给空指针。
#include "运行时支持库/原生/内存.hpp"

#include <cstdlib>
#include <new>

namespace 运行时 {
namespace {
int 抛出层数_ = 0;
}  // namespace

分配失败时抛出::分配失败时抛出() noexcept { ++抛出层数_; }
分配失败时抛出::~分配失败时抛出() { --抛出层数_; }

}  // namespace 运行时

namespace {

void* 分配(std::size_t 大小) noexcept { return std::malloc(大小 == 0 ? 1 : 大小); }

void* 对齐分配(std::size_t 大小, std::align_val_t 对齐) noexcept {
  const auto 对 = static_cast<std::size_t>(对齐);
  大小 = (大小 + 对 - 1) / 对 * 对;  // aligned_alloc 要大小是对齐的倍数
  return std::aligned_alloc(对, 大小 == 0 ? 对 : 大小);
}

[[noreturn]] void 要不到内存() {
  if (运行时::抛出层数_ > 0) throw std::bad_alloc();
  报错并中止("内存不足：无法分配内存");
}

}  // namespace

void* operator new(std::size_t 大小) {
  if (void* 块 = 分配(大小)) return 块;
  要不到内存();
}
void* operator new[](std::size_t 大小) { return ::operator new(大小); }
void* operator new(std::size_t 大小, std::align_val_t 对齐) {
  if (void* 块 = 对齐分配(大小, 对齐)) return 块;
  要不到内存();
}
void* operator new[](std::size_t 大小, std::align_val_t 对齐) { return ::operator new(大小, 对齐); }
void* operator new(std::size_t 大小, const std::nothrow_t&) noexcept { return 分配(大小); }
void* operator new[](std::size_t 大小, const std::nothrow_t&) noexcept { return 分配(大小); }
void* operator new(std::size_t 大小, std::align_val_t 对齐, const std::nothrow_t&) noexcept {
  return 对齐分配(大小, 对齐);
}
void* operator new[](std::size_t 大小, std::align_val_t 对齐, const std::nothrow_t&) noexcept {
  return 对齐分配(大小, 对齐);
}

void operator delete(void* 块) noexcept { std::free(块); }
void operator delete[](void* 块) noexcept { std::free(块); }
void operator delete(void* 块, std::size_t) noexcept { std::free(块); }
void operator delete[](void* 块, std::size_t) noexcept { std::free(块); }
void operator delete(void* 块, std::align_val_t) noexcept { std::free(块); }
void operator delete[](void* 块, std::align_val_t) noexcept { std::free(块); }
void operator delete(void* 块, std::size_t, std::align_val_t) noexcept { std::free(块); }
void operator delete[](void* 块, std::size_t, std::align_val_t) noexcept { std::free(块); }
void operator delete(void* 块, const std::nothrow_t&) noexcept { std::free(块); }
void operator delete[](void* 块, const std::nothrow_t&) noexcept { std::free(块); }
void operator delete(void* 块, std::align_val_t, const std::nothrow_t&) noexcept { std::free(块); }
void operator delete[](void* 块, std::align_val_t, const std::nothrow_t&) noexcept { std::free(块); }
