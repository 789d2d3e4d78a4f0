/*
 * Converts 小数 values to text and back through the runtime; strict parsing turns a nonzero status
 * into 可无.
 */
#include "标准库/数据结构/小数操作.hpp"

#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::数据结构::小数操作 {

void 初始化() {}

字符串 小数表示(小数 数) { return Tovra_小数转最短字符串(数); }
字符串 小数定点表示(小数 数) { return Tovra_小数转字符串(数); }

可选值<小数> 严格理解小数(const 字符串& 串) {
  const auto [状态, 数] = Tovra_字符串严格转小数(串);
  if (状态 != 0) return 可无;
  return 数;
}

}  // namespace 标准库::数据结构::小数操作
