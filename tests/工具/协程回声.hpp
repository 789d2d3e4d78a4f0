// 测试用：同一调度器上的回声服务器与一个不停来回的回声客户，看别的协程（查名字、跑子进程……）
// 有没有把线程压住：客户记下两次回答之间最长隔了多久。
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>

#include "标准库/控制/异步.hpp"
#include "标准库/网络/异步传输控制协议.hpp"

namespace 测试工具 {

// 内部链接：Clang 14 带调试信息时编不过头文件里 inline 的协程（“Cannot represent a difference across sections”）。
namespace {

// 为一个连接回声，直到对端结束、出错或十秒没动静。
标准库::控制::异步::协程<void> 回声服务(标准库::网络::异步传输控制协议::连接 连) {
  using namespace std::chrono_literals;
  // 连 is a parameter by value, so it lives in this coroutine's frame across the suspensions, even
  // though the accepting loop has moved on.
  for (;;) {
    const auto 读到 = co_await 连.读取(4096, 10s);
    if (!读到.成功了吗()) co_return;
    if (!(co_await 连.全写(读到.值(), 10s)).成功了吗()) co_return;
  }
}

// 接受连接，每个交给一个 回声服务 协程，直到监听出错（或被关掉）。
标准库::控制::异步::协程<void> 回声服务器(const 标准库::网络::异步传输控制协议::连接& 听) {
  // 听 is held only by reference, so the listener must outlive this coroutine.
  for (;;) {
    auto 接到 = co_await 听.接受();
    if (!接到.成功了吗()) co_return;
    (void)标准库::控制::异步::派生协程(回声服务(std::move(接到).取出()));
  }
}

// 回声客户的经过：测试置 停 让它结束。
struct 回声经过 {
  // Plain fields without locking: the test that sets 停 and the client that reads it must run on
  // the same thread.
  bool 停 = false;
  整数 最长间隔毫秒 = 0;  // 两次回答之间最长隔了多久
  int 来回数 = 0;
};

// 连上 127.0.0.1:端口，每隔 间隔 来回一次，直到 经过.停。
标准库::控制::异步::协程<void> 回声客户(整数 端口, 回声经过& 经过,
                                               std::chrono::milliseconds 间隔 = std::chrono::milliseconds(5)) {
  using namespace std::chrono_literals;
  using 时钟 = std::chrono::steady_clock;
  using 标准库::网络::异步传输控制协议::连接;
  auto 连上了 = co_await 连接::连上("127.0.0.1", 端口, 5s);
  if (!连上了.成功了吗()) co_return;
  const 连接 连 = std::move(连上了).取出();
  // The clock starts after the connection is made, so the time for connecting is not part of the
  // first interval.
  auto 上次 = 时钟::now();
  while (!经过.停) {
    if (!(co_await 连.全写(字节串("来回"), 5s)).成功了吗()) co_return;
    // A failed read or write ends the client without a message, so 来回数 is what shows whether round
    // trips took place.
    if (!(co_await 连.读取(4096, 5s)).成功了吗()) co_return;
    // The interval runs from one answer to the next and includes the pause. With 5 ms of pause and
    // 1 ms for the round trip it is about 6; a coroutine that holds the thread for 300 ms pushes
    // it to about 300.
    const auto 现在 = 时钟::now();
    经过.最长间隔毫秒 =
        std::max<整数>(经过.最长间隔毫秒, std::chrono::duration_cast<std::chrono::milliseconds>(现在 - 上次).count());
    上次 = 现在;
    ++经过.来回数;
    co_await 标准库::控制::异步::睡眠(间隔);
  }
}

}  // namespace

}  // namespace 测试工具
