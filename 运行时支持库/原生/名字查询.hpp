// 名字查询：把主机名与端口查成 TCP 地址，用 getaddrinfo（标志 0、AF_UNSPEC、SOCK_STREAM、IPPROTO_TCP），
// 与开始连接的那一步同样的查法、同样的答案（/etc/hosts、DNS，以及系统配的别的来源）。
// 可以在后台线程里查：答案经一个 eventfd 交回，协程调度器等它可读，单线程上别的协程不为查名字停下。
// 字面的 IPv4 / IPv6 地址不必查。
#pragma once

#include <sys/socket.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "运行时支持库/原生/值.hpp"

namespace 运行时 {

// 一个 TCP 地址（含端口）。
struct 套接字地址 {
  sockaddr_storage 地址{};
  socklen_t 长度 = 0;
  // 地址族：AF_INET 或 AF_INET6。
  int 族() const noexcept { return 地址.ss_family; }
};

// 查名字的答案。状态 0 时 地址们 按 getaddrinfo 给的次序，至少一个；否则 地址们 为空，状态为
// 解析器代码 − 20000（同开始连接：Tovra_传输控制协议_错误消息 给得出它的文字），或 −errno。
struct 名字答案 {
  整数 状态 = 0;
  std::vector<套接字地址> 地址们;
};

// 主机 是字面的 IPv4（点分四段十进制）或 IPv6 地址时给出它与 端口 的地址，不查；否则可无。
// 端口须在 0..65535，否则可无。
[[nodiscard]] std::optional<套接字地址> 字面地址(const 字符串& 主机, 整数 端口);

// 就地查（阻塞调用的线程）。主机为空、端口不在 0..65535 时状态为 −EINVAL。
[[nodiscard]] 名字答案 查名字(const 字符串& 主机, 整数 端口);

// 在后台线程里查一次：构造即交给后台（线程至多 16 个，多了的排队）。答案到了时 描述符() 可读。
// 放掉它（析构）即放弃：还在排队的不再查，已在查的查完把答案扔掉；eventfd 等两边都放掉了才关，
// 后台线程写它时它不会已是别人的号码。后台线程一个也起不来时就地查完（阻塞这一次）。
class 后台查名字 {
 public:
  后台查名字(const 字符串& 主机, 整数 端口);
  后台查名字(后台查名字&&) noexcept;
  后台查名字& operator=(后台查名字&&) noexcept;
  ~后台查名字();

  // 答案到了时可读的 eventfd 的一个副本（非阻塞、执行时关闭），归调用者关；状态 0 时值为它，失败为 −errno。
  // 用副本：调用者随时可以关它，后台线程写的那一个还开着。
  [[nodiscard]] std::pair<整数, int> 复制描述符() const;
  // 答案已经到了吗（不等）。
  [[nodiscard]] bool 有答案吗() const noexcept;
  // 答案；须在 有答案吗 之后。只能取一次（之后为空的答案）。
  [[nodiscard]] 名字答案 取答案();

  struct 查询;

 private:
  std::shared_ptr<查询> 查_;
};

}  // namespace 运行时
