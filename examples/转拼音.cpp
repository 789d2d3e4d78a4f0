// 从标准输入一行一行地读，每行写出它的无调拼音、一个制表符和拼音首字母。
//   echo 你好世界 | build/examples/转拼音      得 nihaoshijie<制表符>nhsj
#include "标准库/数据结构/字符串术.hpp"
#include "标准库/输入输出/笔.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace 字符串术 = 标准库::数据结构::字符串术;
namespace 笔 = 标准库::输入输出::笔;

void 应用初始化() {
  while (true) {
    const auto [有, 行] = 笔::尝试读取标准输入行();
    if (有 != 阳) return;  // 输入已尽
    笔::打印(字符串术::字符串转无调拼音(行));
    笔::打印("\t");
    笔::打印行(字符串术::字符串转拼音首字母(行));
  }
}
