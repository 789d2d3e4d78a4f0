#include "标准库/数据结构/多态列工具.hpp"

namespace 标准库::数据结构::多态列工具 {

void 初始化() {}

}  // namespace 标准库::数据结构::多态列工具
