// asio（独立版）上 C++ 用户会写的回声服务器：一个 io_context、一个线程，C++20 协程，
// 每个连接 co_await async_read_some 再 co_await async_write。用法：asio回声 端口
#include <asio.hpp>

#include <cstdio>
#include <cstdlib>

using asio::ip::tcp;

// Echoes bytes over TCP with one coroutine per connection, on a single thread. main opens the
// listener, starts 接受 and runs the loop; 接受 hands each accepted socket to a detached 服务, whose
// frame owns socket and buffer until it returns.
asio::awaitable<void> 服务(tcp::socket 套) {
  char 块[16384];
  for (;;) {
    asio::error_code 错;
    const std::size_t 数 = co_await 套.async_read_some(asio::buffer(块), asio::redirect_error(asio::use_awaitable, 错));
    // End of stream also arrives as an error, so a normal close leaves through here and destroys
    // 套.
    if (错) co_return;
    co_await asio::async_write(套, asio::buffer(块, 数), asio::redirect_error(asio::use_awaitable, 错));
    if (错) co_return;
  }
}

asio::awaitable<void> 接受(tcp::acceptor 听) {
  for (;;) {
    asio::error_code 错;
    tcp::socket 套 = co_await 听.async_accept(asio::redirect_error(asio::use_awaitable, 错));
    if (错) continue;
    套.set_option(tcp::no_delay(true), 错);
    asio::co_spawn(听.get_executor(), 服务(std::move(套)), asio::detached);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  asio::io_context 环(1);
  tcp::acceptor 听(环);
  const tcp::endpoint 址(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::atoi(argv[1])));
  听.open(址.protocol());
  听.set_option(tcp::acceptor::reuse_address(true));
  听.bind(址);
  听.listen(1024);
  // Printed after listen, so a client that waits for this line can already connect.
  std::printf("ready\n");
  std::fflush(stdout);
  asio::co_spawn(环, 接受(std::move(听)), asio::detached);
  环.run();
}
