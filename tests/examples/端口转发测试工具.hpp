// 端口转发示例的测试用：目标、起一个转发、读到对端结束并分清是结束还是复位。
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "tests/工具/回环.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/工具/读尽.hpp"

namespace 端口转发测试 {

using namespace std::chrono_literals;
using namespace 测试工具;

// Supplies the target and the forwarder process for the forwarding tests, and the readers that
// check the result. 目标 listens on a port chosen by the system and plays the server from a thread
// that the caller must join while the 目标 still exists, since the thread uses it through this. 转发
// starts the program with its two output streams going to temporary files. 等行 polls those files,
// first for the opening line with the port and later for closing lines. 读到关闭 returns just the
// bytes, while 读到结束 also tells how the stream ended.
const std::string 转发程序 = TOVRA_BUILD_DIR "/examples/端口转发";
const std::string 回声程序 = TOVRA_BUILD_DIR "/examples/回声服务器";

// 读到对端结束或出错，至多等 上限 没有动静。
inline std::string 读到关闭(int 套, std::chrono::milliseconds 上限 = 10s) {
  std::string 收;
  char 块[65536];
  // The limit starts afresh with each poll, so a slow but steady sender can take longer in total.
  // A timeout, an error and a normal end look alike to the caller, who gets whatever had arrived.
  for (pollfd 项{套, POLLIN, 0}; ::poll(&项, 1, static_cast<int>(上限.count())) > 0;) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 <= 0) break;
    收.append(块, static_cast<std::size_t>(数));
  }
  return 收;
}

// 测试里的目标：127.0.0.1 上听着的套接字。
struct 目标 {
  回环监听 听 = 监听回环(0, 128);
  ~目标() { ::close(听.套); }
  // 接一个连接，至多等五秒；没来就是 −1。
  int 接一个() const {
    pollfd 项{听.套, POLLIN, 0};
    // Polling first keeps a connection that never comes from blocking accept, and with it the join
    // of the thread, for good.
    return ::poll(&项, 1, 5000) == 1 ? ::accept(听.套, nullptr, nullptr) : -1;
  }
  // 另一个线程里接一个连接，送 总数 个 字：半关 时再结束发送、读到对端结束才关，否则送完就关。
  std::thread 接一个送完(std::size_t 总数, char 字, bool 半关) const {
    return std::thread([this, 总数, 字, 半关] {
      const int 套 = 接一个();
      全送(套, std::string(总数, 字));
      if (半关) {
        ::shutdown(套, SHUT_WR);
        // Reads whatever the other side still sends, so that the close below does not happen with
        // unread bytes, which would turn the ending into a reset.
        读到关闭(套);
      }
      ::close(套);
    });
  }
  // 另一个线程里接一个连接，读到它结束，收到的放进 收到；要答话时再答“收到 N 字节”，然后关掉。
  std::thread 收到关闭再答(std::string& 收到, bool 答话) const {
    return std::thread([this, &收到, 答话] {
      const int 套 = 接一个();
      收到 = 读到关闭(套);
      if (答话) 全送(套, "收到 " + std::to_string(收到.size()) + " 字节");
      ::close(套);
    });
  }
};

using 临时文件 = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// 等文件里有了 行数 行（至多 上限），给它的内容。
inline std::string 等行(std::FILE* 文件, int 行数, std::chrono::milliseconds 上限 = 5s) {
  const auto 截止 = std::chrono::steady_clock::now() + 上限;
  std::string 内容;
  while (std::chrono::steady_clock::now() < 截止) {
    内容 = 从头读尽(::fileno(文件));
    // If the lines do not come in time, the loop ends and the content so far is returned, so the
    // gap shows in the caller's comparison.
    if (std::count(内容.begin(), 内容.end(), '\n') >= 行数) break;
    std::this_thread::sleep_for(10ms);
  }
  return 内容;
}

// 起一个端口转发（本地端口 0），转到 127.0.0.1:目标端口；读出它听的端口。
class 转发 {
 public:
  转发(int 目标端口, const std::string& 空闲毫秒)
      : 号_(启动子进程({转发程序, "0", "127.0.0.1", std::to_string(目标端口), 空闲毫秒},
                       {-1, ::fileno(出_.get()), ::fileno(错_.get())})) {
    首行_ = 等行(出_.get(), 1);
    const std::string 前缀 = "端口转发在 127.0.0.1:";
    if (首行_.starts_with(前缀)) 端口_ = std::stoi(首行_.substr(前缀.size()));
  }
  // The process is killed and then waited for, so it leaves no zombie and its sockets are gone
  // before the next test.
  ~转发() {
    ::kill(号_, SIGKILL);
    ::waitpid(号_, nullptr, 0);
  }
  int 端口() const { return 端口_; }
  pid_t 进程号() const { return 号_; }
  const std::string& 首行() const { return 首行_; }
  std::string 错误行(int 行数) const { return 等行(错_.get(), 行数); }

 private:
  // Members are initialised in the order of declaration: the two files must stay above 号_, whose
  // initialiser already uses their descriptors.
  临时文件 出_{std::tmpfile(), std::fclose}, 错_{std::tmpfile(), std::fclose};
  pid_t 号_;
  int 端口_ = 0;
  std::string 首行_;
};

// 读到对端结束（结局“结束”）、复位（“复位”）或别的失败，至多等 上限 没有动静（“超时”）。
struct 读完 {
  std::string 收;
  std::string 结局;
};
inline 读完 读到结束(int 套, std::chrono::milliseconds 上限 = 10s) {
  读完 果;
  char 块[65536];
  for (pollfd 项{套, POLLIN, 0};;) {
    if (::poll(&项, 1, static_cast<int>(上限.count())) <= 0) {
      果.结局 = "超时";
      return 果;
    }
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 > 0) {
      果.收.append(块, static_cast<std::size_t>(数));
      continue;
    }
    // errno means something only when recv returned a negative value, so 0, the orderly end, is
    // tested first.
    果.结局 = 数 == 0 ? "结束" : errno == ECONNRESET ? "复位" : std::strerror(errno);
    return 果;
  }
}

}  // namespace 端口转发测试
