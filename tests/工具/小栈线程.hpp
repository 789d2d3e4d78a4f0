// 测试用：在一个栈很小的线程上跑一段代码。按元素（按层）递归的做法在这里会压坏栈，不递归的照样跑完。
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace 测试工具 {

// 在只有 栈大小 字节栈的线程上跑 体()，等它跑完。
inline void 在小栈上跑(std::function<void()> 体, std::size_t 栈大小 = 256 * 1024) {
  pthread_attr_t 属性;
  if (pthread_attr_init(&属性) != 0 || pthread_attr_setstacksize(&属性, 栈大小) != 0)
    throw std::runtime_error("pthread_attr");
  pthread_t 线程;
  const auto 入口 = [](void* 参) -> void* {
    (*static_cast<std::function<void()>*>(参))();
    return nullptr;
  };
  // 入口 captures nothing, so it converts to the plain function pointer pthread_create wants. 体 is
  // handed over by address, which stays valid because pthread_join returns only after the thread
  // has finished with it.
  if (pthread_create(&线程, &属性, 入口, &体) != 0) throw std::runtime_error("pthread_create");
  pthread_join(线程, nullptr);
  pthread_attr_destroy(&属性);
}

}  // namespace 测试工具
