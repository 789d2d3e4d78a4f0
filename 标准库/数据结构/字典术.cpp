#include "标准库/数据结构/字典术.hpp"

namespace 标准库::数据结构::字典术 {

void 初始化() {}

}  // namespace 标准库::数据结构::字典术
