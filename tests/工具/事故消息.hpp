// 测试用：跑一段代码，收下其中以 发生事故 抛出的消息。
#pragma once

#include <optional>
#include <string>

#include "标准库/语言核心/异常.hpp"

namespace 测试工具 {

// 跑 体()，给回其中发生的事故的消息；体正常返回时为空（std::nullopt），与任何消息都不相等。
template <class 函数>
std::optional<std::string> 事故消息(函数&& 体) {
  // An empty message comes back as an optional holding "", which still differs from the
  // std::nullopt of a normal return.
  return 标准库::语言核心::异常::尝试运行(
      [&]() -> std::optional<std::string> {
        体();
        return std::nullopt;
      },
      [](const 字符串& 消息) -> std::optional<std::string> { return std::string(消息.视图()); });
}

}  // namespace 测试工具
