// 网页服务器端到端测试共用的：把构建好的服务器当子进程，在临时文件夹里、空闲端口上启动，
// 用原始套接字（逐字节比头和体）同它说话；还有对着一个服务中的文件夹的夹具。
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/工具/读尽.hpp"

namespace 网页服务器测试 {

using 测试工具::全送;
using 测试工具::空闲端口;
using 测试工具::读全文件;
using 测试工具::连到;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Provides what a test needs to run a real server process and compare its replies byte for byte. A
// fixture makes a temporary folder, fills it, starts the server on a free port and waits for its
// startup lines; tests then send requests over raw sockets and compare them with replies built
// here. The server's output goes to files, which serve both to detect readiness and to check
// messages. The process must be stopped before its folder is removed, and TearDown keeps that
// order.
inline const std::string 服务器程序 = std::string(TOVRA_BUILD_DIR) + "/tovra_简易网页服务器";

// 端到端的测试对每个服务器程序都跑一遍：同一个请求，两个服务器送出的字节要相同。
struct 被测程序 {
  std::string 名;      // 程序名，用法一行里写的就是它
  std::string 路径;
  std::string 参数名;  // 测试名里的后缀（GoogleTest 只认阿斯基字母与数字）
  bool 一次一个;       // 一次只服务一个连接：别的连接在监听队列里等它
};
// GoogleTest finds this by argument lookup and prints the program's name in messages instead of
// the raw bytes of the struct.
inline void PrintTo(const 被测程序& 程序, std::ostream* 出) { *出 << 程序.名; }
inline std::vector<被测程序> 被测程序们() {
  return {{"tovra_简易网页服务器", 服务器程序, "simple", true},
          {"tovra_并发网页服务器", std::string(TOVRA_BUILD_DIR) + "/tovra_并发网页服务器", "concurrent", false}};
}
// 在一个 …测试.cpp 的末尾写 对每个服务器(套件)：套件里的 TEST_P 对每个服务器程序各跑一遍。
#define 对每个服务器(套件)                                                        \
  INSTANTIATE_TEST_SUITE_P(, 套件, testing::ValuesIn(网页服务器测试::被测程序们()), \
                           [](const testing::TestParamInfo<网页服务器测试::被测程序>& 信息) { \
                             return 信息.param.参数名;                            \
                           })

// 只挑一个服务器程序的测试套件（命令行、工作目录这些不要夹具文件夹的）。
class 各服务器 : public testing::TestWithParam<被测程序> {
 protected:
  const 被测程序& 程序() const { return GetParam(); }
};

inline void 写文件(const fs::path& 路径, std::string_view 内容) {
  fs::create_directories(路径.parent_path());
  std::ofstream 出(路径, std::ios::binary);
  出.write(内容.data(), static_cast<std::streamsize>(内容.size()));
}

inline fs::path 新临时文件夹() {
  std::string 模板 = (fs::temp_directory_path() / "网页服务器测试.XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real name only after this call.
  if (!::mkdtemp(模板.data())) throw std::runtime_error("mkdtemp");
  return 模板;
}

// 在 目录 里启动服务器（或别的 程序）；标准输出与标准错误各进一个文件。给了 准备 时，子进程进了
// 目录 后先做它（答假就不启动）。
inline pid_t 启动子进程(const fs::path& 目录, const std::vector<std::string>& 参数,
                        const fs::path& 输出, const fs::path& 错误,
                        const std::function<bool()>& 准备 = {}, const std::string& 程序 = 服务器程序) {
  // Old files go first, so the line count in 服务器进程::启动 cannot be satisfied by the output of an
  // earlier attempt.
  fs::remove(输出);
  fs::remove(错误);
  const int 出 = ::open(输出.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int 错 = ::open(错误.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<std::string> 全部{程序};
  全部.insert(全部.end(), 参数.begin(), 参数.end());
  const pid_t 号 = 测试工具::启动子进程(全部, {-1, 出, 错}, [&] {
    // The order matters: 准备 may use paths relative to 目录, and it is skipped if that folder cannot
    // be entered.
    return ::chdir(目录.c_str()) == 0 && (!准备 || 准备());
  });
  ::close(出);
  ::close(错);
  return 号;
}

// 连到 127.0.0.1 的 端口，接收缓冲先设成 接收缓冲 个字节：服务器能领先客户的字节数有了上限。
// 连不上为 −1。
inline int 小缓冲连到(int 端口, int 接收缓冲) {
  // The buffer size has to be set before connect, because the TCP window scale is agreed during
  // the handshake.
  const int 套 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::setsockopt(套, SOL_SOCKET, SO_RCVBUF, &接收缓冲, sizeof 接收缓冲);
  sockaddr_in 址{};
  址.sin_family = AF_INET;
  址.sin_port = htons(static_cast<uint16_t>(端口));
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(套, reinterpret_cast<sockaddr*>(&址), sizeof 址) == 0) return 套;
  ::close(套);
  return -1;
}

// 以复位而不是有序的关闭结束连接。
inline void 复位关闭(int 套) {
  // Lingering switched on with a time of zero makes close drop unsent data and send a reset.
  linger 立即{1, 0};
  ::setsockopt(套, SOL_SOCKET, SO_LINGER, &立即, sizeof 立即);
  ::close(套);
}

// 读到对端关闭（或出错、或等了 上限 还没动静）。正常结束 记下是否以有序的关闭（而非复位）结束。
inline std::string 读到关闭(int 套, std::chrono::milliseconds 上限 = 10s, bool* 正常结束 = nullptr) {
  std::string 收;
  char 块[65536];
  if (正常结束) *正常结束 = false;
  for (;;) {
    pollfd 项{套, POLLIN, 0};
    // The limit applies to each wait, not to the whole reply: a peer that sends something every
    // few seconds can keep this going longer. On a timeout, what has arrived so far is returned.
    if (::poll(&项, 1, static_cast<int>(上限.count())) <= 0) break;
    ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    // Only a recv of 0 is an orderly end. A reset gives -1 and a timeout leaves the loop earlier,
    // so the flag stays false in both cases.
    if (数 == 0 && 正常结束) *正常结束 = true;
    if (数 <= 0) break;
    收.append(块, static_cast<std::size_t>(数));
  }
  return 收;
}

// 依次送出各段（段间停一停，让服务器分开读到），再读完整个答复。
inline std::string 请求(int 端口, const std::vector<std::string>& 各段, std::chrono::milliseconds 段间 = 0ms) {
  int 套 = 连到(端口);
  // The text is returned in place of a reply, so the caller's comparison fails and shows the
  // reason.
  if (套 < 0) return "连接失败";
  for (std::size_t 序 = 0; 序 < 各段.size(); ++序) {
    if (序 > 0) std::this_thread::sleep_for(段间);
    全送(套, 各段[序]);
  }
  // The write side stays open, so the reply ends only when the server closes the connection.
  std::string 收 = 读到关闭(套);
  ::close(套);
  return 收;
}
inline std::string 请求(int 端口, const std::string& 字节) { return 请求(端口, std::vector{字节}); }

inline std::string 头(std::string_view 状态行, std::string_view 种类, std::size_t 长度) {
  // Replies are compared as whole strings, so the order, spelling and spacing of these fields are
  // part of what is tested.
  return "HTTP/1.1 "s + std::string(状态行) + "\r\nServer: tovra-simple-http-server\r\nContent-Type: " +
         std::string(种类) + "\r\nContent-Length: " + std::to_string(长度) +
         "\r\nConnection: close\r\n\r\n";
}
inline constexpr std::string_view 纯文本 = "text/plain; charset=utf-8";
inline constexpr std::string_view 网页 = "text/html; charset=utf-8";
inline std::string 答(std::string_view 状态行, std::string_view 种类, std::string_view 体) {
  // The length counts bytes, not characters: a body of 原 gives Content-Length 3.
  return 头(状态行, 种类, 体.size()) + std::string(体);
}
inline std::string 错(std::string_view 状态行, std::string_view 体) { return 答(状态行, 纯文本, 体); }

// 网页里的属性值或文字还原成原来的字节（服务器只写这四种实体）。
inline std::string 去实体(std::string 文字) {
  // &amp; must come last. "&amp;lt;" then becomes "&lt;" and stays so; with &amp; first it would
  // go on to become "<". The position moves past each replacement, so a restored "&" is not
  // matched again.
  for (auto [实体, 字] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (std::size_t 处 = 0; (处 = 文字.find(实体, 处)) != std::string::npos; 处 += std::strlen(字))
      文字.replace(处, std::strlen(实体), 字);
  return 文字;
}

// 正在运行的服务器子进程；析构时杀掉。
class 服务器进程 {
 public:
  // 在 目录 里以 参数 启动，等到两行启动信息（或进程结束）。准备 同 启动子进程。
  bool 启动(const fs::path& 目录, const std::vector<std::string>& 参数, const fs::path& 输出夹,
            const std::function<bool()>& 准备 = {}, const std::string& 程序 = 服务器程序) {
    输出_ = 输出夹 / "标准输出";
    错误_ = 输出夹 / "标准错误";
    号_ = 启动子进程(目录, 参数, 输出_, 错误_, 准备, 程序);
    // Polls for up to 1000 × 10 ms, ten seconds. Two complete lines mean the server is ready; an
    // early exit ends the wait at once.
    for (int 次 = 0; 次 < 1000; ++次) {
      std::string 出 = 标准输出();
      if (std::count(出.begin(), 出.end(), '\n') >= 2) return true;
      int 原始;
      if (::waitpid(号_, &原始, WNOHANG) == 号_) {
        // The child has been reaped, so its number may be given to another process. Clearing it
        // keeps 停 from signalling a stranger.
        号_ = -1;
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::string 标准输出() const { return 读全文件(输出_); }
  std::string 标准错误() const { return 读全文件(错误_); }
  pid_t 进程号() const { return 号_; }
  bool 还活着() {
    int 原始;
    // With WNOHANG a result of 0 means the child exists and has not ended. If it has ended, this
    // call reaps it, and later calls still answer false.
    return 号_ > 0 && ::waitpid(号_, &原始, WNOHANG) == 0;
  }
  void 停() {
    if (号_ > 0) {
      ::kill(号_, SIGKILL);
      ::waitpid(号_, nullptr, 0);
      // The blocking wait above ensures the process is gone before anything is deleted. Clearing
      // the number makes a second call, such as the one from the destructor, do nothing.
      号_ = -1;
    }
  }
  ~服务器进程() { 停(); }

 private:
  pid_t 号_ = -1;
  fs::path 输出_, 错误_;
};

// ——— 对着一个服务中的文件夹 ———

class 网页服务器 : public 各服务器 {
 protected:
  void SetUp() override {
    夹_ = 新临时文件夹();
    // canonical needs an existing path, so it is applied to the outer folder and 根 is added
    // afterwards. The output files are put in 夹_, outside the served folder, so they do not show
    // up in its listing.
    根_ = fs::canonical(夹_) / "根";
    写文件(根_ / "a.txt", "hello\n");
    写文件(根_ / "style.css", "b{}");
    写文件(根_ / "notes.md", "# n");
    写文件(根_ / "page.htm", "<p>");
    写文件(根_ / "data.JSON", "{}");
    写文件(根_ / "archive.tar.gz", "gz");
    写文件(根_ / "a?b", "问号文件");
    写文件(根_ / "etc/hosts", "not the system one");
    写文件(根_ / "docs/index.html", "<h1>docs</h1>");
    fs::create_directories(根_ / "empty");
    ASSERT_EQ(::mkfifo((根_ / "pipe").c_str(), 0644), 0);
    for (int 次 = 0; 次 < 5; ++次) {  // 空闲端口偶尔会在启动前被别人拿走
      端口_ = 空闲端口();
      if (服务器_.启动(根_, {"--本机", std::to_string(端口_)}, 夹_, {}, 程序().路径)) return;
    }
    FAIL() << "服务器没能启动：" << 服务器_.标准错误();
  }
  void TearDown() override {
    服务器_.停();
    fs::remove_all(夹_);
  }
  std::string 取(const std::string& 方法, const std::string& 目标) {
    return 请求(端口_, 方法 + " " + 目标 + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  std::string 网址(const std::string& 路径) const {
    return "'http://127.0.0.1:" + std::to_string(端口_) + 路径 + "'";
  }
  // GET 得到 期望；HEAD 得到同样的头（同样的长度），没有体。
  void 查GET与HEAD(const std::string& 目标, const std::string& 期望) {
    EXPECT_EQ(取("GET", 目标), 期望);
    // The 4 keeps the blank line that ends the head. Content-Length must still be that of the GET
    // body, although no body follows.
    EXPECT_EQ(取("HEAD", 目标), 期望.substr(0, 期望.find("\r\n\r\n") + 4));
  }
  // 一个正常请求仍然照常答复。
  void 仍然正常() {
    EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "hello\n"));
    EXPECT_TRUE(服务器_.还活着());
  }
  // 按系统给出的顺序编出 文件夹 的目录页。
  std::string 期望目录页(const fs::path& 文件夹, const std::string& 目标) {
    std::string 页 = "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 " + 目标 +
                    "</title></head><body><h1>目录 " + 目标 + "</h1><ul>";
    // Entries are taken in the order the system returns them, unsorted, so the page is to be built
    // while the folder is in the state the server sees.
    for (const auto& 项 : fs::directory_iterator(文件夹)) {
      std::error_code 误;
      // With an error code is_directory does not throw; an entry that cannot be examined counts as
      // a non-folder and gets no slash.
      const std::string 名 = 项.path().filename().string() + (fs::is_directory(项.path(), 误) ? "/" : "");
      std::string 链 = 目标 + (目标.ends_with('/') ? "" : "/") + 名, 编;
      // Each character is looked at once, so the percent signs added here are not escaped again:
      // "a?b" becomes "a%3Fb".
      for (char 符 : 链)
        编 += 符 == '%' ? "%25"s : 符 == '?' ? "%3F"s : 符 == '#' ? "%23"s : std::string(1, 符);
      页 += "<li><a href=\"" + 编 + "\">" + 名 + "</a></li>";  // 这里的名字都不含要转义的字符
    }
    return 页 + "</ul></body></html>";
  }

  fs::path 夹_, 根_;
  int 端口_ = 0;
  服务器进程 服务器_;
};

}  // namespace 网页服务器测试
