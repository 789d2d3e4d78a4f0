// 测试用：跑一段代码时把标准输出或标准错误接到一个临时文件上，交回这段时间写到那里的字节。
// 用临时文件而不用管道：输出一多，没人读的管道会满，写的一方就卡死在那里。
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/工具/读尽.hpp"

namespace 测试工具 {

// 跑 做()，其间写到描述符 描述符（1 或 2）的字节都进临时文件；之后换回原来的去处。
template <class 函数>
std::string 捕获输出(int 描述符, 函数&& 做) {
  std::fflush(nullptr);  // 先前留在缓冲里的输出不算这段的
  // The unique_ptr closes the temporary file on every way out, also when 做 throws.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> 暂(std::tmpfile(), std::fclose);
  if (!暂) throw std::runtime_error("tmpfile");
  const int 文件 = ::fileno(暂.get());
  // This duplicate keeps the original destination open while dup2 puts the file in its place.
  const int 原 = ::fcntl(描述符, F_DUPFD_CLOEXEC, 0);  // 执行时关闭：这段里派生的子进程不该拿着它
  if (原 < 0) throw std::runtime_error("dup");
  if (::dup2(文件, 描述符) < 0) {
    ::close(原);
    throw std::runtime_error("dup2");
  }
  struct 换回 {
    int 描述符, 原;
    ~换回() {
      std::fflush(nullptr);  // 标准输出带缓冲：刷进临时文件再换回
      ::dup2(原, 描述符);
      ::close(原);
    }
  };
  {
    // The block ends before the file is read: the destructor must first flush buffered output into
    // it and switch back, and it does so on an exception too.
    const 换回 守{描述符, 原};
    std::forward<函数>(做)();
  }
  // Read from the start, because the writes left the shared offset at the end.
  return 从头读尽(文件);
}

template <class 函数>
std::string 捕获标准错误(函数&& 做) {
  return 捕获输出(2, std::forward<函数>(做));
}

template <class 函数>
std::string 捕获标准输出(函数&& 做) {
  return 捕获输出(1, std::forward<函数>(做));
}

}  // namespace 测试工具
