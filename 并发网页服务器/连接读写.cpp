/*
 * Reads a request head from a connection and sends a reply back, as coroutines that wait on the
 * socket instead of blocking. Reading feeds chunks to an accumulator until it has a result or the
 * deadline passes. Sending writes the head and then an optional file, both through one helper that
 * retries a partial or blocked write.
 */
#include "并发网页服务器/连接读写.hpp"

#include <algorithm>
#include <optional>

#include "标准库/操作系统/文件系统.hpp"
#include "标准库/网络/传输控制协议.hpp"
#include "运行时支持库/原生/字节文字.hpp"

namespace 并发网页服务器::入口 {

协程<std::pair<整数, 字符串>> 读取请求头(const 连接& 连, 时钟::time_point 期限,
                                        std::chrono::milliseconds 每次等待) {
  namespace 异步 = 标准库::控制::异步;
  using 异步::异步结果情况;
  // Asked for its result before each read, so no further read is started once the head is complete
  // or has been rejected.
  答复::请求头累积 累积;
  for (;;) {
    if (auto 结果 = 累积.结果()) co_return std::move(*结果);
    // 已经到了的字节总先读：期限过了也一样，那时等的时限是 0，要等就是超时
    const auto 剩 = std::chrono::ceil<std::chrono::milliseconds>(期限 - 时钟::now());
    const auto 读 = co_await 连.读取(答复::每次读取上限, std::min(每次等待, 剩));
    switch (读.情况()) {
      case 异步结果情况::成功: 累积.加上(字符串(读.值())); continue;
      // Reached through either limit, the single wait or the whole deadline; both give the same
      // 408.
      case 异步结果情况::已超时: co_return std::pair<整数, 字符串>{408, 答复::读头超时};
      case 异步结果情况::已关闭:
      case 异步结果情况::已取消: co_return std::pair<整数, 字符串>{400, 答复::提前关闭};
      case 异步结果情况::失败:
        co_return std::pair<整数, 字符串>{
            400, 字节文字::连成({答复::读取失败前缀.视图(),
                                 标准库::网络::传输控制协议::错误消息(读.状态()).视图()})};
    }
  }
}

namespace {

// 试 一次写（答原生层那样的 (状态, 这次写出的字节数)：0 成功，1 会阻塞，负数失败），会阻塞就等连接可写
// 再试，每次最多等 每次等待。写出了几个字节（成功时）；等不到、失败、连接被关掉时为空。
template <class 写法>
协程<std::optional<整数>> 写一次(const 连接& 连, 写法 写, std::chrono::milliseconds 每次等待) {
  // 写 may hold references to the caller's locals; they stay valid because the caller is suspended
  // until this finishes. The wait limit starts afresh after each wakeup, so it bounds idle time,
  // not the total.
  for (;;) {
    const auto [状态, 写了] = 写(连.描述符());
    if (状态 == 0) co_return 写了;
    if (状态 != 1) co_return std::nullopt;
    const auto 等 = co_await 连.等就绪(标准库::网络::传输控制协议::关注可写, 每次等待);
    if (!等.成功了吗()) co_return std::nullopt;
  }
}

}  // namespace

// Both references must outlive the coroutine. Nothing is reported back when sending stops early.
协程<void> 送出(const 连接& 连, const 答复::答复& 答, std::chrono::milliseconds 每次等待) {
  namespace 网 = 标准库::网络::传输控制协议;
  // 头与文件分开写：关掉 Nagle，免得文件的最后一段等头的确认
  if (答.文件) (void)连.设置无延迟(阳);
  const 整数 头长 = 答.先送.字节长度();
  for (整数 位置 = 0; 位置 < 头长;) {
    const auto 写了 = co_await 写一次(
        连,
        [&](整数 描述符) {
          // 位置 is captured by reference: after 200 of 500 bytes, the next attempt starts at 200.
          const auto 结果 = 网::从字节序数写入字节串(描述符, 答.先送, 位置);
          if (结果.情况() == 网::操作结果情况::操作成功) return std::pair<整数, 整数>{0, 结果.值()};
          return std::pair<整数, 整数>{结果.情况() == 网::操作结果情况::暂需等待 ? 1 : -1, 0};
        },
        每次等待);
    if (!写了 || *写了 <= 0) break;  // 头没写完照样试体，同简易网页服务器：通常也马上停下
    位置 += *写了;
  }
  if (!答.文件) co_return;
  for (整数 位置 = 0; 位置 < 答.文件长度;) {
    const auto 送了 = co_await 写一次(
        连,
        [&](整数 描述符) {
          // Asks for the rest of the file each time; a short send just moves 位置 forward and the
          // loop goes on.
          return 标准库::操作系统::文件系统::尝试从文件发送(描述符, 答.文件.描述符(), 位置, 答.文件长度 - 位置);
        },
        每次等待);
    if (!送了 || *送了 == 0) co_return;  // 0：文件比打开时短了
    位置 += *送了;
  }
}

}  // namespace 并发网页服务器::入口
