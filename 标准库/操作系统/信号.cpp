/*
 * Lets coroutines wait for stop signals: 接住停止信号 has to run first, and each wait then reads from
 * its own copy of the read end until the given deadline.
 */
#include "标准库/操作系统/信号.hpp"

#include <cstring>

#include "标准库/语言核心/异常.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "运行时支持库/原生/信号.hpp"

namespace 标准库::操作系统::信号 {

namespace 异步 = 控制::异步;
using 语言核心::异常::发生事故;

void 初始化() {}

void 接住停止信号() {
  const 整数 状态 = Tovra_信号_接住停止信号();
  // The status is a negated errno, so its sign is flipped for strerror.
  if (状态 != 0) 发生事故(字节文字::连成({"接住停止信号失败：", std::strerror(static_cast<int>(-状态))}));
}

异步::协程<异步::异步结果<整数>> 等停止信号(异步::期限 限) {
  // 每个等着的协程用读端的一个副本：各有各的记录，关掉自己的不碍别人
  const auto [状态, 号] = Tovra_信号_复制读端();
  if (状态 == -EBADF) 发生事故("等停止信号之前要先调用 接住停止信号");
  if (状态 != 0) co_return 异步::异步结果<整数>::失败(状态);
  const 异步::自有描述符 读端(号);
  auto 收到 = co_await 读端.试到(
      1, [](控制::描述符记录::记录& 记) { return Tovra_信号_读出(记.描述符()); }, 限);
  co_return 收到;
}

void 放开停止信号() { Tovra_信号_放开停止信号(); }

}  // namespace 标准库::操作系统::信号
