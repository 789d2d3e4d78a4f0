/*
 * Reads environment variables, answering 可无 rather than empty text when the runtime finds no such
 * name.
 */
#include "标准库/操作系统/环境变量.hpp"

#include "运行时支持库/原生/环境变量.hpp"

namespace 标准库::操作系统::环境变量 {

void 初始化() {}

可选值<字符串> 读环境变量(const 字符串& 名字) {
  auto [有, 值] = Tovra_环境变量_读取(名字);
  if (有 != 阳) return 可无;
  return 值;
}

列<std::pair<字符串, 字符串>> 全部环境变量() { return Tovra_环境变量_全部(); }

}  // namespace 标准库::操作系统::环境变量
