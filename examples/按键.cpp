// 按键 [--行]：把终端切到原始输入模式，每按一个键写出它的字节（十六进制）和常见键的名字，按 q 结束。
//   按键          q 正常结束；Ctrl-C 经“退出”以状态 130 结束；Ctrl-\ 引发一个事故：一行“按键：按下了 Ctrl-\”，
//                 状态 1。怎么结束（连同被 SIGTERM、SIGHUP、SIGQUIT 这些信号结束）之后终端都回到原来的设置。
//   按键 --行     逐行读标准输入直到输入结束，每行写回它的字节长度、一个制表符和这一行。
// --help 写出用法，状态 0；参数不对时一行用法，状态 2；出了事时一行“按键：原因”，状态 1。
#include <cstdint>
#include <string>
#include <string_view>

#include "标准库/操作系统/进程.hpp"
#include "标准库/数据结构/整数操作.hpp"
#include "标准库/语言核心/异常.hpp"
#include "标准库/输入输出/笔.hpp"
#include "示例命令行.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace {

namespace 笔 = 标准库::输入输出::笔;
namespace 进程 = 标准库::操作系统::进程;

struct 有名的键 {
  std::string_view 字节, 名字;
};

// 常见终端（含光标键的“应用模式”）发出的序列。
constexpr 有名的键 有名的键表[] = {
    {"\x1b[A", "上箭头"},   {"\x1bOA", "上箭头"},  {"\x1b[B", "下箭头"},  {"\x1bOB", "下箭头"},
    {"\x1b[C", "右箭头"},   {"\x1bOC", "右箭头"},  {"\x1b[D", "左箭头"},  {"\x1bOD", "左箭头"},
    {"\x1b[H", "Home"},     {"\x1bOH", "Home"},    {"\x1b[1~", "Home"},   {"\x1b[F", "End"},
    {"\x1bOF", "End"},      {"\x1b[4~", "End"},    {"\x1b[2~", "Insert"}, {"\x1b[3~", "Delete"},
    {"\x1b[5~", "PageUp"},  {"\x1b[6~", "PageDown"}, {"\x1bOP", "F1"},    {"\x1bOQ", "F2"},
    {"\x1bOR", "F3"},       {"\x1bOS", "F4"},      {"\x1b", "Esc"},       {"\r", "回车"},
    {"\n", "换行（Ctrl-J）"}, {"\x7f", "退格"},     {"\b", "退格（Ctrl-H）"}, {"\t", "制表"},
    {" ", "空格"},
};

// 完整的多字节 UTF-8 字符的码位；不是的给 0。
std::uint32_t 码位(std::string_view 键) {
  const std::size_t 续数 = 宣告的续字节数(键[0]);
  if (续数 == 0 || 键.size() != 续数 + 1) return 0;
  std::uint32_t 值 = static_cast<unsigned char>(键[0]) & (0x3F >> 续数);
  for (std::size_t 序 = 1; 序 <= 续数; ++序) {
    if (!是续字节(键[序])) return 0;
    值 = (值 << 6) | (static_cast<unsigned char>(键[序]) & 0x3F);
  }
  return 值;
}

bool 是汉字(std::uint32_t 值) {
  return (值 >= 0x3400 && 值 <= 0x9FFF) || (值 >= 0xF900 && 值 <= 0xFAFF) || (值 >= 0x20000 && 值 <= 0x3FFFF);
}

std::string 名字(std::string_view 键) {
  for (const auto& 有名 : 有名的键表)
    if (有名.字节 == 键) return std::string(有名.名字);
  const auto 首 = static_cast<unsigned char>(键[0]);
  if (键.size() == 1 && 首 >= 1 && 首 <= 26) return "Ctrl-" + std::string(1, static_cast<char>('A' + 首 - 1));
  if (键 == "\x1c") return "Ctrl-\\";
  if (键.size() == 1 && 首 > 0x20 && 首 < 0x7F) return "字符「" + std::string(键) + "」";
  if (键.size() == 2 && 首 == 0x1b && 键[1] > 0x20 && 键[1] < 0x7F) return "Alt-" + std::string(键.substr(1));
  if (std::uint32_t 值 = 码位(键)) return (是汉字(值) ? "汉字「" : "字符「") + std::string(键) + "」";
  return "";
}

std::string 十六进制(std::string_view 键) {
  constexpr char 数字[] = "0123456789abcdef";
  std::string 出;
  for (char 字节 : 键) {
    if (!出.empty()) 出 += ' ';
    出 += 数字[static_cast<unsigned char>(字节) >> 4];
    出 += 数字[static_cast<unsigned char>(字节) & 0xF];
  }
  return 出;
}

const 示例命令行::用法 法{"按键", "[--行]",
                          "不带参数：在终端里每按一个键写出它的字节（十六进制）和名字，q 结束。\n"
                          "--行：逐行读标准输入，每行写回它的字节长度、一个制表符和这一行。"};

void 看按键() {
  if (!笔::进入终端原始输入模式()) 示例命令行::失败(法, "标准输入不是终端，切换不了原始输入模式（逐行读请用 按键 --行）");
  笔::打印行("按下的每个键写出它的字节（十六进制）和名字。q 结束，Ctrl-C 以状态 130 退出，Ctrl-\\ 引发一个事故。");
  for (;;) {
    auto [有, 键] = 笔::读取终端按键();
    if (!有) break;  // 输入结束（终端挂断）
    std::string 行 = 十六进制(键.视图());
    if (std::string 叫 = 名字(键.视图()); !叫.empty()) 行 += "  " + 叫;
    笔::打印行(字符串::复制(行));
    if (键.视图() == "q") break;
    if (键.视图() == "\x03") 进程::退出(130);  // 原始模式下 Ctrl-C 不产生信号：自己结束，终端由进程结束时的一步放回
    if (键.视图() == "\x1c") 标准库::语言核心::异常::发生事故("按下了 Ctrl-\\");
  }
  笔::退出终端原始输入模式();
}

void 读行() {
  for (;;) {
    auto [有, 行] = 笔::尝试读取标准输入行();
    if (!有) return;
    笔::打印(标准库::数据结构::整数操作::表示(行.字节长度()));
    笔::打印("\t");
    笔::打印行(行);
  }
}

}  // namespace

void 应用初始化() {
  const 列<字符串> 参数 = 示例命令行::取参数(法);
  const bool 按行 = !参数.为空() && 参数.头().视图() == "--行";
  if (!参数.为空() && !(按行 && 参数.尾().为空())) 示例命令行::用错了(法);
  示例命令行::运行(法, 按行 ? 读行 : 看按键);
}
