/*
 * Writes strings to standard output or standard error and flushes after each call. Text goes
 * through one helper and ends at a zero byte, while byte strings are written by length, zero bytes
 * included.
 */
#include "运行时支持库/原生/控制台.hpp"

#include <cstdio>

namespace {

void 写到(std::FILE* 流, const 字符串& 串, bool 换行) {
  std::fputs(串.数据(), 流);  // fputs 停在第一个零字节
  if (换行) std::fputc('\n', 流);
  std::fflush(流);
}

}  // namespace

void Tovra_打印字符串(const 字符串& 串) { 写到(stdout, 串, false); }
void Tovra_打印行(const 字符串& 串) { 写到(stdout, 串, true); }
void Tovra_标准错误打印行(const 字符串& 串) { 写到(stderr, 串, true); }
void Tovra_标准错误打印(const 字符串& 串) { 写到(stderr, 串, false); }
void Tovra_打印字节串(const 字节串& 串) {
  std::fwrite(串.数据(), 1, 串.大小(), stdout);
  std::fflush(stdout);
}
