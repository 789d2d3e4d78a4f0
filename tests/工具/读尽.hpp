// 测试用：把一个描述符或文件里的字节全部读出来。
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace 测试工具 {

// 从描述符现在的位置读到尽头（对端关闭、文件末尾）；被信号打断就接着读，出错就停。不关描述符。
inline std::string 读尽(int 描述符) {
  std::string 全部;
  char 块[65536];
  for (;;) {
    const ssize_t 数 = ::read(描述符, 块, sizeof 块);
    if (数 < 0 && errno == EINTR) continue;
    // Zero is the end and a negative value an error; both give back what was gathered so far, so
    // the caller cannot tell a failed read from a short file.
    if (数 <= 0) return 全部;
    全部.append(块, static_cast<std::size_t>(数));
  }
}

// 文件从头到尾的字节（pread，不动读写位置）。
inline std::string 从头读尽(int 描述符) {
  std::string 全部;
  char 块[65536];
  for (off_t 处 = 0;;) {
    const ssize_t 数 = ::pread(描述符, 块, sizeof 块, 处);
    if (数 < 0 && errno == EINTR) continue;
    if (数 <= 0) return 全部;
    全部.append(块, static_cast<std::size_t>(数));
    // Moving on by the count actually read, not by the block size, keeps a short read from
    // skipping bytes.
    处 += 数;
  }
}

// 整个文件的字节；打不开时为空串。
inline std::string 读全文件(const std::string& 路径) {
  const int 描述符 = ::open(路径.c_str(), O_RDONLY | O_CLOEXEC);
  if (描述符 < 0) return {};
  std::string 全部 = 读尽(描述符);
  ::close(描述符);
  return 全部;
}

}  // namespace 测试工具
