/*
 * Allocates, recycles and frees the counted blocks behind strings and byte strings, and turns
 * filled buffers into values without copying. A 串缓冲 owns its block until 定长 passes it to a value,
 * whose last holder gives it to 释放串块. Allocation, release and growth share one spare large block
 * in a static variable with no locking.
 */
#include "运行时支持库/原生/值.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

void 报错并中止(const char* 消息) {
  std::fputs(消息, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}

namespace 运行时 {

// 大块放开后留一块备用：一个请求接一个请求地读大文件时，不必每次向系统要新页再逐页缺页。
// 比 备用大块上限 大的不留，立即还给系统：一次取过几个 GiB 的文件，进程不该一直占着那么多内存。
// 收子进程输出的缓冲长到大块时也换进它（串缓冲::试扩大）。
constexpr std::uint64_t 大块下限 = 1u << 20;
static 串块* 备用大块 = nullptr;

串块* 试分配串块(std::uint64_t 容量) noexcept {
  if (容量 > 串长度上限) 报错并中止("字节串长度超过运行时上限");
  串块* 块 = nullptr;
  // A spare of 8 MiB serves requests from 4 to 8 MiB; a smaller request would tie up too much
  // unused memory. The block keeps its larger 容量, so 长度 is set separately below.
  if (备用大块 && 备用大块->容量 >= 容量 && 容量 >= 备用大块->容量 / 2) {
    块 = std::exchange(备用大块, nullptr);
  } else {
    块 = static_cast<串块*>(std::malloc(sizeof(串块) + 容量 + 1));
    if (!块 && 备用大块) {  // 备用的大块也还给系统，再试一次
      std::free(std::exchange(备用大块, nullptr));
      块 = static_cast<串块*>(std::malloc(sizeof(串块) + 容量 + 1));
    }
    if (!块) return nullptr;
    块->容量 = static_cast<std::uint32_t>(容量);
  }
  块->计数 = 1;
  块->长度 = static_cast<std::uint32_t>(容量);
  块->字节()[容量] = '\0';
  return 块;
}

串块* 分配串块(std::uint64_t 容量) {
  串块* 块 = 试分配串块(容量);
  if (!块) 报错并中止("内存不足：无法分配字节串");
  return 块;
}

void 释放串块(串块* 块) noexcept {
  if (块->容量 >= 大块下限 && 块->容量 <= 备用大块上限) {
    // The newest block becomes the spare and the former one is freed; freeing null does nothing.
    std::free(std::exchange(备用大块, 块));
    return;
  }
  std::free(块);
}

}  // namespace 运行时


字符串 字符串::复制(std::string_view 字节) {
  串缓冲 缓冲(字节.size());
  if (!字节.empty()) std::memcpy(缓冲.数据(), 字节.data(), 字节.size());
  return std::move(缓冲).成字符串(字节.size());
}

字节串 字节串::复制(std::string_view 字节) {
  return 字节串(字符串::复制(字节));
}

字符串::字符串(std::string_view 字节) : 字符串(复制(字节)) {}
字节串::字节串(std::string_view 字节) : 字节串(字符串::复制(字节)) {}

std::ostream& operator<<(std::ostream& 流, 爻 值) { return 流 << (值 ? "阳" : "阴"); }
std::ostream& operator<<(std::ostream& 流, const 字符串& 串) {
  return 流.write(串.数据(), static_cast<std::streamsize>(串.大小()));
}
std::ostream& operator<<(std::ostream& 流, const 字节串& 串) {
  return 流.write(串.数据(), static_cast<std::streamsize>(串.大小()));
}

运行时::串块* 串缓冲::定长(std::uint64_t 长度) noexcept {
  // The buffer lets go of the block here, so its destructor cannot free what the new value now
  // owns.
  运行时::串块* 块 = std::exchange(块_, nullptr);
  if (长度 > 块->容量) 长度 = 块->容量;
  块->长度 = static_cast<std::uint32_t>(长度);
  块->字节()[长度] = '\0';
  return 块;
}

bool 串缓冲::试扩大(std::uint64_t 新容量) noexcept {
  if (新容量 <= 块_->容量) return true;
  if (新容量 > 运行时::串长度上限) return false;
  // 长到大块时先看备用的大块够不够：用它只须搬已写的这一小段，省下逐页缺页。
  if (新容量 >= 运行时::大块下限 && 运行时::备用大块 && 运行时::备用大块->容量 >= 新容量) {
    运行时::串块* 备用 = std::exchange(运行时::备用大块, nullptr);
    备用->计数 = 1;
    // The buffer does not record how much was written, so its whole capacity is copied; the spare
    // is larger, so it fits.
    std::memcpy(备用->字节(), 块_->字节(), 块_->容量);
    运行时::释放串块(std::exchange(块_, 备用));
    return true;
  }
  void* 新块 = std::realloc(块_, sizeof(运行时::串块) + 新容量 + 1);
  // A failed realloc leaves the old block intact, so 块_ is replaced only after this test.
  if (!新块) return false;
  块_ = static_cast<运行时::串块*>(新块);
  块_->容量 = static_cast<std::uint32_t>(新容量);
  return true;
}

字符串 串缓冲::成字符串(std::uint64_t 长度) && { return 字符串(定长(长度)); }
字节串 串缓冲::成字节串(std::uint64_t 长度) && { return 字节串(定长(长度)); }
