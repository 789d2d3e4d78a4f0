#include "运行时支持库/原生/控制台.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int 参数个数_ = 0;
char** 参数表_ = nullptr;

// 进程一开始就由根处理器接手：常量初始化，不依赖 main，测试程序也一样。
constinit 异常处理器 当前处理器_ = &全局异常处理器;

void 写到(std::FILE* 流, const 字符串& 串, bool 换行) {
  std::fputs(串.数据(), 流);  // fputs 停在第一个零字节
  if (换行) std::fputc('\n', 流);
  std::fflush(流);
}

}  // namespace

void Tovra_打印字符串(const 字符串& 串) { 写到(stdout, 串, false); }
void Tovra_打印行(const 字符串& 串) { 写到(stdout, 串, true); }
void Tovra_标准错误打印行(const 字符串& 串) { 写到(stderr, 串, true); }

void Tovra_退出进程(整数 状态) {
  std::fflush(stdout);
  std::exit(static_cast<int>(状态));
}

namespace 运行时 {
void 设置参数向量(int 个数, char** 参数表) {
  参数个数_ = 个数;
  参数表_ = 参数表;
}
}  // namespace 运行时

列<字符串> Tovra_获取命令行参数() {
  列<字符串> 结果;
  for (int 序 = 参数个数_ - 1; 序 >= 1; --序) 结果 = 列<字符串>::接上(字符串::复制(参数表_[序]), std::move(结果));
  return 结果;
}

字符串 Tovra_获取命令行程序名() {
  if (参数个数_ < 1 || !参数表_[0]) return 字符串();
  return 字符串::复制(参数表_[0]);
}

namespace 运行时::值打印 {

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
  写到(stderr, 消息, true);
  打印(值);
  std::fflush(stderr);
  std::abort();
}
}  // namespace 运行时

异常处理器 Tovra_获取当前异常处理器() { return 当前处理器_; }
void Tovra_设置当前异常处理器(异常处理器 处理器) { 当前处理器_ = 处理器; }

void 全局异常处理器(const 异常值& 值) {
  std::fputs("未捕捉的Tovra异常：\n", stderr);
  std::fputs("尝试打印异常值（打印过程也可能失败）：\n", stderr);
  std::fflush(stderr);
  if (const 字符串* 消息 = 值.消息())
    std::fputs(消息->数据(), stderr);
  else
    值.打印();
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}
