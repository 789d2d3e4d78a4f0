// 简易网页服务器在一个连接上的两步读写：读请求头，写完一段答复。入口.cpp 用服务器的常量
// 调用它们；每次等待的时限和整头期限是参数，单元测试在一对套接字上用几十毫秒测超时。
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "运行时支持库/原生/值.hpp"
#include "标准库/网络/传输控制协议.hpp"

namespace 简易网页服务器::入口 {

inline constexpr 整数 每次读取上限 = 4096;
// This is tested between reads, so the text held can go past it by one read, up to 65536 + 4096 =
// 69632 bytes.
inline constexpr std::size_t 请求头上限 = 65536;
// 连接上每次等待就绪最多这么久。
inline constexpr 整数 等待毫秒 = 5000;

using 时钟 = std::chrono::steady_clock;

namespace 细节 {

// 各段依次连成一个字符串，只分配一次。
inline 字符串 连(std::initializer_list<std::string_view> 各段) {
  std::size_t 总 = 0;
  for (auto 段 : 各段) 总 += 段.size();
  串缓冲 缓冲(总);
  char* 写处 = 缓冲.数据();
  for (auto 段 : 各段) {
    if (!段.empty()) std::memcpy(写处, 段.data(), 段.size());
    写处 += 段.size();
  }
  return std::move(缓冲).成字符串(总);
}

// 从 位置 起把 内容 写完；写不动、等不到、对端走了都悄悄停下，什么也不报。
template <class 串, class 写函数>
void 写完(标准库::网络::传输控制协议::传输连接 连接, const 串& 内容, 写函数&& 写, 整数 每次等待毫秒) {
  namespace 网 = 标准库::网络::传输控制协议;
  using 网::操作结果情况;
  const 整数 长度 = 内容.字节长度();
  整数 位置 = 0;
  // A write may take only part: of 10000 bytes, 6000 may go out first, and the next call starts at
  // 位置 6000.
  while (位置 != 长度) {
    auto 结果 = 写(连接, 内容, 位置);
    if (结果.情况() == 操作结果情况::操作成功) {
      // A success that wrote nothing would repeat forever without this exit.
      if (结果.值() <= 0) return;
      位置 += 结果.值();
      continue;
    }
    if (结果.情况() != 操作结果情况::暂需等待) return;
    auto 等 = 网::等待可写(连接, 每次等待毫秒);
    // A value of 0 means the wait ran out. The limit starts afresh for each wait, so a peer that
    // reads slowly but steadily can make the whole write last much longer than 每次等待毫秒.
    if (等.情况() != 操作结果情况::操作成功 || 等.值() == 0) return;
  }
}

}  // namespace 细节

// 把 内容 整个写出；对端停着不读时每次最多等 每次等待毫秒，等不到就悄悄放弃。
inline void 写完整(标准库::网络::传输控制协议::传输连接 连接, const 字符串& 内容,
                   整数 每次等待毫秒 = 等待毫秒) {
  细节::写完(连接, 内容, 标准库::网络::传输控制协议::从字节序数写入, 每次等待毫秒);
}
inline void 写完整字节串(标准库::网络::传输控制协议::传输连接 连接, const 字节串& 内容,
                         整数 每次等待毫秒 = 等待毫秒) {
  细节::写完(连接, 内容, 标准库::网络::传输控制协议::从字节序数写入字节串, 每次等待毫秒);
}

// (0, 收到的全部文字) 或 (408/413/400, 错误响应的体)。每次等待最多 每次等待毫秒；
// 到了 期限 头还没齐也是 408。已经到了的字节总先读，期限只在要等的时候看。
inline std::pair<整数, 字符串> 读取请求头(标准库::网络::传输控制协议::传输连接 连接,
                                          时钟::time_point 期限, 整数 每次等待毫秒 = 等待毫秒) {
  namespace 网 = 标准库::网络::传输控制协议;
  using 网::操作结果情况;
  字符串 已有;           // 常见情形一次读完，直接用读到的那个值
  std::string 累积;      // 要读多次时才拼到这里；一旦用上就不空
  std::size_t 已查 = 0;  // 已找过结尾标记的字节数；跨两次读的标记也要找到，所以退回三个字节再找
  for (;;) {
    const bool 用累积 = !累积.empty();
    const std::string_view 视 = 用累积 ? std::string_view(累积) : 已有.视图();
    if (视.find("\r\n\r\n", 已查 >= 3 ? 已查 - 3 : 0) != std::string_view::npos)
      return {0, 用累积 ? 字符串::复制(累积) : 已有};
    已查 = 视.size();
    // A complete head has already returned above, so this rejects only text that is too long and
    // still has no end.
    if (视.size() > 请求头上限) return {413, 字符串("请求头过大")};
    auto 读 = 网::读取(连接, 每次读取上限);
    switch (读.情况()) {
      case 操作结果情况::操作成功:
        if (已有.为空()) {
          已有 = 读.值();
        } else {
          if (累积.empty()) {
            累积.reserve(2 * 每次读取上限);
            累积.assign(已有.视图());
          }
          累积 += 读.值().视图();
        }
        continue;
      case 操作结果情况::暂需等待: {
        // Rounding up matters near the end: with 0.4 ms left this gives 1, where truncation would
        // give 0 and report a timeout too early.
        const auto 剩 = std::chrono::ceil<std::chrono::milliseconds>(期限 - 时钟::now()).count();
        if (剩 <= 0) return {408, 字符串("读取请求超时")};
        // The shorter limit wins: with 5000 ms per wait but 1200 ms to the deadline, it waits
        // 1200, so a peer sending a byte at a time cannot extend the deadline by keeping each wait
        // short.
        auto 等 = 网::等待可读(连接, std::min<整数>(每次等待毫秒, 剩));
        switch (等.情况()) {
          case 操作结果情况::操作成功:
            if (等.值() == 0) return {408, 字符串("读取请求超时")};
            // Ready only means that reading is worth another try; if the read again has nothing,
            // the loop returns here with less time left.
            continue;
          case 操作结果情况::暂需等待: return {408, 字符串("读取请求超时")};
          case 操作结果情况::连接已关闭: return {400, 字符串("连接提前关闭")};
          case 操作结果情况::操作失败:
            return {400, 细节::连({"等待请求失败：", 网::错误消息(等.状态()).视图()})};
        }
        continue;
      }
      // Closing before the blank line is an error even when part of the head has arrived; that
      // part is dropped.
      case 操作结果情况::连接已关闭: return {400, 字符串("连接提前关闭")};
      case 操作结果情况::操作失败:
        return {400, 细节::连({"读取请求失败：", 网::错误消息(读.状态()).视图()})};
    }
  }
}

}  // namespace 简易网页服务器::入口
