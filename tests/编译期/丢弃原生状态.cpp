// 原生函数的 (状态, 值) 不能悄悄丢掉。
// 期望：ignoring return
#include "运行时支持库/原生/套接字.hpp"

void 甲() { Tovra_传输控制协议_关闭(3); }
