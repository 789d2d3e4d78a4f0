// 协程<整数> 的体走到结尾而没有 co_return 是未定义的行为：GCC 12 不说，我们的 Clang 构建当它是错误。
// 编译器：Clang
// 期望：non-void coroutine does not return a value
#include <coroutine>

#include "标准库/控制/异步.hpp"

标准库::控制::异步::协程<整数> 忘了() { co_await std::suspend_never{}; }
