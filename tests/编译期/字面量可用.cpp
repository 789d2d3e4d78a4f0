// 对照：字面量与常量文字编得过，下面几个编不过的文件才说明问题。
#include "运行时支持库/原生/值.hpp"

constexpr char 常量文字[] = "abc";
字符串 甲() { return "字面量"; }
// A named constexpr array is accepted just as a literal is.
字节串 乙() { return 常量文字; }
