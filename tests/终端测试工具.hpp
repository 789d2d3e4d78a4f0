// 终端与标准输入的测试共用的：把字节写完、装着内容的临时文件、两份终端设置是否相同。
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/工具/读尽.hpp"

namespace 测试工具 {

// 写完为止；出错（读的一方关了之类）就停。
inline void 写全(int 描述符, std::string_view 内容) {
  // write may take only part of the bytes, so the loop runs until the view is empty.
  while (!内容.empty()) {
    ssize_t 数 = ::write(描述符, 内容.data(), 内容.size());
    // An interrupted call wrote nothing, so the same bytes are tried again.
    if (数 < 0 && errno == EINTR) continue;
    if (数 <= 0) return;
    内容.remove_prefix(static_cast<std::size_t>(数));
  }
}

// 装着内容、读写位置在开头的临时文件。
class 临时文件 {
 public:
  explicit 临时文件(std::string_view 内容 = {}) : 文件_(std::tmpfile()) {
    if (!文件_) throw std::runtime_error("tmpfile");
    // These bytes go straight to the descriptor and never enter the FILE's buffer, so the rewind
    // needs no flush first.
    写全(描述符(), 内容);
    ::lseek(描述符(), 0, SEEK_SET);
  }
  临时文件(const 临时文件&) = delete;
  临时文件& operator=(const 临时文件&) = delete;
  ~临时文件() { std::fclose(文件_); }
  int 描述符() const { return ::fileno(文件_); }
  // 文件现在的全部字节（不动读写位置）。
  std::string 内容() const { return 从头读尽(描述符()); }

 private:
  // Owned by this object alone: copying is deleted so that fclose runs once.
  std::FILE* 文件_;
};

inline bool 设置相同(const termios& 甲, const termios& 乙) {
  // Compared member by member, because a memcmp of whole structs would also compare padding.
  return 甲.c_iflag == 乙.c_iflag && 甲.c_oflag == 乙.c_oflag && 甲.c_cflag == 乙.c_cflag &&
         甲.c_lflag == 乙.c_lflag && std::memcmp(甲.c_cc, 乙.c_cc, sizeof 甲.c_cc) == 0;
}

}  // namespace 测试工具
