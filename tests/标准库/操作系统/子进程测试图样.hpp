// 子进程测试与它的子程序共用的图样：第 流 路（1 输出，2 错误输出）第 序 个字节。
// 随序数与所在的 4096 字节块而变，块错位、丢块或两路混了都对不上。
#pragma once

#include <cstdint>
#include <string>

inline char 图样字节(int 流, std::uint64_t 序) {
  return static_cast<char>((序 + 序 / 4096 * 7 + static_cast<std::uint64_t>(流) * 101) % 251);
}

inline std::string 图样(int 流, std::uint64_t 长度) {
  std::string 结果(长度, '\0');
  for (std::uint64_t 序 = 0; 序 < 长度; ++序) 结果[序] = 图样字节(流, 序);
  return 结果;
}
