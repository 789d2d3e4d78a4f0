/*
 * Passes thrown values to the current handler and holds one caught value for the retry path.
 */
#include "标准库/语言核心/异常.hpp"

namespace 标准库::语言核心::异常 {

void 初始化() {}

namespace 细节 {

namespace {
std::optional<异常值> 捕获_;
}  // namespace

void 暂存捕获(异常值&& 值) { 捕获_.emplace(std::move(值)); }

// Needs a filled slot; moving leaves the optional engaged, so reset empties it.
异常值 取出捕获() {
  异常值 值 = std::move(*捕获_);
  捕获_.reset();
  return 值;
}

void 尝试处理器(const 异常值& 值) { throw 逃逸{值}; }

void 交给处理器(const 异常值& 值) {
  Tovra_获取当前异常处理器()(值);
  运行时::报错并中止于值(
      "异常处理器返回了，没有结束控制流",
      [](const void* 址) { static_cast<const 异常值*>(址)->打印(); }, &值);
}

}  // namespace 细节

void 发生事故(const 字符串& 消息) { 抛出异常(消息); }

}  // namespace 标准库::语言核心::异常
