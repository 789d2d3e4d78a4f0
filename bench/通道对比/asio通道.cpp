// asio（独立版）的实验性通道上 C++ 用户会写的两端：一个 io_context、一个线程，C++20 协程，
// 生产者 co_await async_send 个数 个整数，消费者 co_await async_receive 到通道关掉。
// 用法：asio通道 个数 容量；标准输出一行“纳秒 和”。
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/channel.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using 通道 = asio::experimental::channel<void(asio::error_code, long)>;

asio::awaitable<void> 生产(通道& 通, long 个数) {
  for (long 数 = 0; 数 < 个数; ++数) co_await 通.async_send(asio::error_code{}, 数, asio::use_awaitable);
  通.close();
}

asio::awaitable<void> 消费(通道& 通, long& 和) {
  for (;;) {
    auto [错, 数] = co_await 通.async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    if (错) co_return;
    和 += 数;
  }
}

int main(int 参数个数, char** 参数) {
  if (参数个数 != 3) return 2;
  const long 个数 = std::atol(参数[1]);
  const std::size_t 容量 = static_cast<std::size_t>(std::atol(参数[2]));
  asio::io_context 上下文(1);
  通道 通(上下文, 容量);
  long 和 = 0;
  const auto 起 = std::chrono::steady_clock::now();
  asio::co_spawn(上下文, 生产(通, 个数), asio::detached);
  asio::co_spawn(上下文, 消费(通, 和), asio::detached);
  上下文.run();
  const auto 纳秒 = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - 起).count();
  std::printf("%lld %ld\n", static_cast<long long>(纳秒), 和);
}
