#include "标准库/输入输出/笔.hpp"

#include "运行时支持库/原生/控制台.hpp"

namespace 标准库::输入输出::笔 {

void 初始化() {}

void 打印(const 字符串& 串) { Tovra_打印字符串(串); }
void 打印行(const 字符串& 串) { Tovra_打印行(串); }
void 标准错误打印行(const 字符串& 串) { Tovra_标准错误打印行(串); }
void 写(const 字符串& 串) { Tovra_打印行(串); }

}  // namespace 标准库::输入输出::笔
