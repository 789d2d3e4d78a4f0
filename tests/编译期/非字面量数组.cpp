// 运行时的字符数组不是字面量：编译期就被拒绝。
// 期望：constant expression
#include "运行时支持库/原生/值.hpp"

字符串 甲() {
  char 文字[] = "abc";
  return 文字;
}
