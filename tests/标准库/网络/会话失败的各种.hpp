// 两种会话（阻塞的与协程的）的测试共用：几个答不好的服务器，和在它们上面请求时该有的失败。
// 两种形式对同样的情形说同样的话，所以是一张表。
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "标准库/网络/超文本传输协议.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace 测试 {

// One row of the table: what to request, with which options, and the exact failure message that
// must come back.
struct 会话失败的一种 {
  std::string 网址;
  标准库::网络::超文本传输协议::请求选项 选项;
  std::string 消息;
};

class 会话失败的各种 {
 public:
  // The temporary server is destroyed at the end of the inner block, which leaves a port number
  // with no listener for the refused-connection row.
  会话失败的各种() {
    { 造答服务器 用过就关(沉默); 空端口_ = 用过就关.端口(); }
  }
  // The addresses in the rows point at the member servers, so this object must stay alive until
  // the requests made from them are over.
  std::vector<会话失败的一种> 用例() const {
    using namespace std::chrono_literals;
    const std::string 没人听 = "http://127.0.0.1:" + std::to_string(空端口_);
    return {
        {没人听 + "/", {}, "完成连接失败：Connection refused"},
        {沉默的_.网址(), {.每次等待 = 20ms}, "网络操作超时"},
        {沉默的_.网址(), {.总时间 = 20ms}, "请求超过总时间限制"},
        {答错的_.网址(), {}, "响应状态码超出范围"},
        {头没完的_.网址(), {}, "响应头超过 262144 字节"},
        {绕圈的_.网址(), {.最多重定向次数 = 2}, "重定向超过 2 次"},
        {没完的_.网址(), {.最多字节数 = 5000}, "响应超过字节数限制"},
        {"https://h/", {}, "目前只支持以 http:// 开头的明文网址"},
        {没人听 + "/\n", {}, "请求目标中不可含有换行符"},
    };
  }

 private:
  造答服务器 沉默的_{沉默};
  造答服务器 答错的_{照发("HTTP/1.1 2x0 OK\r\n\r\n")};
  // The header never reaches its blank line. The 20000 lines come to well over 262144 bytes, so
  // the client hits its header limit before the server runs out.
  造答服务器 头没完的_{造答服务器::长连答法([](int 连接, const std::string&, int) {
    全送(连接, "HTTP/1.1 200 OK\r\n");
    const std::string 行 = "X-Endless: aaaaaaaaaaaaaaaaaaaa\r\n";
    // The client hangs up midway, so a failed send ends the loop; MSG_NOSIGNAL keeps that from
    // killing the process with SIGPIPE.
    for (int 次 = 0; 次 < 20000; ++次)
      if (::send(连接, 行.data(), 行.size(), MSG_NOSIGNAL) <= 0) break;
    return false;
  })};
  // Each request is answered with another redirect, so following them ends only at the limit.
  造答服务器 绕圈的_{造答服务器::长连答法([](int 连接, const std::string&, int) {
    全送(连接, "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    return true;
  })};
  // Without a Content-Length the client learns the size only while reading; 100000 bytes exceed
  // the row's limit of 5000.
  造答服务器 没完的_{照发("HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'x'))};
  int 空端口_ = 0;
};

}  // namespace 测试
