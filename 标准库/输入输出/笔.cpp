/*
 * Forwards console output, line and key reading, terminal checks and raw input mode to the
 * runtime's Tovra_ functions, turning numeric statuses into 爻 values.
 */
#include "标准库/输入输出/笔.hpp"

#include "运行时支持库/原生/控制台.hpp"
#include "运行时支持库/原生/终端.hpp"

namespace 标准库::输入输出::笔 {

void 初始化() {}

void 打印(const 字符串& 串) { Tovra_打印字符串(串); }
void 打印行(const 字符串& 串) { Tovra_打印行(串); }
void 标准错误打印行(const 字符串& 串) { Tovra_标准错误打印行(串); }
void 标准错误打印(const 字符串& 串) { Tovra_标准错误打印(串); }
void 打印字节串(const 字节串& 串) { Tovra_打印字节串(串); }

namespace {
// 读行、读键的状态：0 带着读到的字节；输入已尽与失败一样都是阴。
std::pair<爻, 字符串> 读到(std::pair<整数, 字符串> 结果) {
  // A nonzero status drops the text that came with it, so callers get 阴 and an empty string.
  if (结果.first != 0) return {阴, 字符串()};
  return {阳, std::move(结果.second)};
}
}  // namespace

std::pair<爻, 字符串> 尝试读取标准输入行() { return 读到(Tovra_尝试读取标准输入行()); }
爻 标准输入是终端() { return Tovra_标准输入是终端(); }
爻 标准输出是终端() { return Tovra_标准输出是终端(); }
爻 标准错误是终端() { return Tovra_标准错误是终端(); }
爻 进入终端原始输入模式() { return 爻(Tovra_进入终端原始输入模式().first == 0); }
void 退出终端原始输入模式() { (void)Tovra_退出终端原始输入模式(); }  // 放不回也无从补救：模式已算关了
std::pair<爻, 字符串> 读取终端按键() { return 读到(Tovra_读取终端按键()); }

}  // namespace 标准库::输入输出::笔
