/*
 * Writes the leaf pieces of a printed value (numbers, string lengths, addresses, opening brackets)
 * to standard error, and ends the process after a fatal message and its value. Closing brackets
 * are left to the caller that wrote the opening one.
 */
#include "运行时支持库/原生/值打印.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace 运行时::值打印 {

// The length comes from the view, so the text needs no terminating zero.
void 写(std::string_view 文字) { std::fwrite(文字.data(), 1, 文字.size(), stderr); }
void 写整数(long long 数) { std::fprintf(stderr, "整数：%lld", 数); }
void 写小数(double 数) {
  // 这平台的 0/0 带符号位，printf 会写成 -nan；与小数转字符串一样，非数一律写 nan。
  if (std::isnan(数)) {
    写("小数：nan");
    return;
  }
  std::fprintf(stderr, "小数：%f", 数);
}
void 写串(bool 静态的, unsigned long long 长度) {
  std::fprintf(stderr, 静态的 ? "静态字节串（长度：%llu）" : "堆字节串（长度：%llu）", 长度);
}
void 写函数指针(const void* 址) { std::fprintf(stderr, "函数指针：%p", 址); }
void 写元组头(unsigned long long 个数) { std::fprintf(stderr, "元组(%llu): [", 个数); }
void 写构造器头(unsigned long long 序号) { std::fprintf(stderr, "<构造器(%llu)：", 序号); }

}  // namespace 运行时::值打印

namespace 运行时 {

void 报错并中止于值(const 字符串& 消息, void (*打印)(const void*), const void* 值) {
  std::fputs(消息.数据(), stderr);
  std::fputc('\n', stderr);
  打印(值);
  std::fflush(stderr);
  std::abort();
}

}  // namespace 运行时
