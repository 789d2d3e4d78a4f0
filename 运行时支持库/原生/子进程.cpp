#include "运行时支持库/原生/子进程.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

constexpr std::uint64_t 参数个数上限 = (std::uint64_t{1} << 61) - 3;
constexpr std::size_t 读块大小 = 16384;

// 程序、各参数与结尾的空指针；指向各串自己的字节（都以零字节结尾），派生之后就放掉。
class 参数向量 {
 public:
  参数向量(const 字符串& 程序, 子进程参数 参数) {
    const std::size_t 个数 = 参数.size();
    if (个数 > 参数个数上限) 报错并中止("子进程参数过多");  // 再多 (个数 + 2) 个指针的字节数就会回绕
    表_ = static_cast<char**>(std::malloc((个数 + 2) * sizeof(char*)));
    if (!表_) 报错并中止("无法分配子进程参数数组");
    表_[0] = const_cast<char*>(程序.数据());
    for (std::size_t 第 = 0; 第 < 个数; ++第) 表_[第 + 1] = const_cast<char*>(参数[第].数据());
    表_[个数 + 1] = nullptr;
  }
  参数向量(const 参数向量&) = delete;
  参数向量& operator=(const 参数向量&) = delete;
  ~参数向量() { std::free(表_); }
  char* const* 表() const noexcept { return 表_; }

 private:
  char** 表_;
};

// 失败路径上关掉自己开的描述符，不动已记下的 errno。
void 关掉(int& 描述符) noexcept {
  if (描述符 < 0) return;
  int 旧 = errno;
  ::close(描述符);
  errno = 旧;
  描述符 = -1;
}

// 0、1、2 号空着时 pipe 会给出它们；子进程里把写端挪到 1、2 时就会顶掉别的端。挪到 3 以上。
int 挪到标准流之上(int& 描述符) noexcept {
  if (描述符 > 2) return 0;
  int 新 = ::fcntl(描述符, F_DUPFD_CLOEXEC, 3);
  if (新 < 0) return -errno;
  ::close(描述符);
  描述符 = 新;
  return 0;
}

void 写派生失败(const 字符串& 程序, int 错误号) {
  std::fprintf(stderr, "派生子进程失败： %s: %s\n", 程序.数据(), std::strerror(错误号));
  std::fflush(stderr);
}

void 写等待失败(int 错误号) {
  std::fprintf(stderr, "等待子进程失败： %s\n", std::strerror(错误号));
  std::fflush(stderr);
}

// 等子进程结束，被信号打断就再等。状态 0 时值为等待状态；失败为 −errno。
std::pair<整数, int> 等待子进程(整数 进程号) {
  int 状态 = 0;
  pid_t 结果;
  do 结果 = ::waitpid(static_cast<pid_t>(进程号), &状态, 0);
  while (结果 < 0 && errno == EINTR);
  if (结果 < 0) return {-errno, 0};
  return {0, 状态};
}

bool 成功了(int 等待状态) { return WIFEXITED(等待状态) && WEXITSTATUS(等待状态) == 0; }

整数 退出码(int 等待状态) {
  if (WIFEXITED(等待状态)) return WEXITSTATUS(等待状态);
  if (WIFSIGNALED(等待状态)) return 128 + WTERMSIG(等待状态);
  return 1;  // 停下了
}

// 文件动作与属性各自的初始化与销毁成对出现。
class 派生设置 {
 public:
  派生设置() {
    错误_ = ::posix_spawn_file_actions_init(&动作_);
    if (错误_) return;
    有动作_ = true;
    错误_ = ::posix_spawnattr_init(&属性_);
    if (错误_) return;
    有属性_ = true;
    // SIGPIPE 恢复默认、信号屏蔽清空：子进程不该继承本进程对断管的忽略。
    sigset_t 恢复默认, 空屏蔽;
    sigemptyset(&恢复默认);
    sigaddset(&恢复默认, SIGPIPE);
    sigemptyset(&空屏蔽);
    短路(::posix_spawnattr_setsigdefault(&属性_, &恢复默认));
    短路(::posix_spawnattr_setsigmask(&属性_, &空屏蔽));
    短路(::posix_spawnattr_setflags(&属性_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  }
  派生设置(const 派生设置&) = delete;
  派生设置& operator=(const 派生设置&) = delete;
  ~派生设置() {
    if (有属性_) ::posix_spawnattr_destroy(&属性_);
    if (有动作_) ::posix_spawn_file_actions_destroy(&动作_);
  }

  void 打开(int 描述符, const char* 路径, int 标志) {
    短路(::posix_spawn_file_actions_addopen(&动作_, 描述符, 路径, 标志, 0));
  }
  void 复制到(int 描述符, int 目标) { 短路(::posix_spawn_file_actions_adddup2(&动作_, 描述符, 目标)); }
  void 关闭(int 描述符) { 短路(::posix_spawn_file_actions_addclose(&动作_, 描述符)); }

  // 成功为 0 并给出进程号，否则为平台的错误号。
  int 派生(const 字符串& 程序, char* const* 参数表, 整数& 进程号) {
    if (错误_) return 错误_;
    pid_t 号 = -1;
    int 错误号 = ::posix_spawnp(&号, 程序.数据(), &动作_, &属性_, 参数表, environ);
    if (错误号 == 0) 进程号 = 号;
    return 错误号;
  }

 private:
  void 短路(int 错误号) {
    if (!错误_) 错误_ = 错误号;
  }
  posix_spawn_file_actions_t 动作_;
  posix_spawnattr_t 属性_;
  bool 有动作_ = false, 有属性_ = false;
  int 错误_ = 0;
};

// 一路输出的缓冲：每块直接读进缓冲，不经暂存区。缓冲满了才读进栈上的一块，真读到了字节
// 再把容量翻倍（至少一块，至多串长度上限）接上：读到结尾时不会为了一次空读而翻倍，
// 256 MiB 的输出就用 256 MiB 的块，放开后还能留作备用。
class 输出缓冲 {
 public:
  输出缓冲() : 缓冲_(0, std::nothrow) {
    if (!缓冲_.有效()) 报错并中止("无法分配子进程输出缓冲区");
  }

  enum class 读况 { 暂无, 读完, 失败, 超长 };

  // 读到管道暂时没有为止（读到的比要的少，或答会阻塞）。失败时 错误号 为 errno。
  读况 读尽(int 描述符, int& 错误号) {
    char 暂存[读块大小];
    for (;;) {
      const std::uint64_t 空处 = 缓冲_.容量() - 长度_;
      char* 写处 = 空处 == 0 ? 暂存 : 缓冲_.数据() + 长度_;
      const std::size_t 要读 =
          空处 == 0 ? 读块大小 : static_cast<std::size_t>(std::min<std::uint64_t>(空处, 读块大小));
      ssize_t 读到;
      do 读到 = ::read(描述符, 写处, 要读);
      while (读到 < 0 && errno == EINTR);
      if (读到 == 0) return 读况::读完;
      if (读到 < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 读况::暂无;
        错误号 = errno;
        return 读况::失败;
      }
      const auto 块长 = static_cast<std::uint64_t>(读到);
      if (写处 == 暂存) {
        if (长度_ + 块长 > 运行时::串长度上限) return 读况::超长;
        if (!扩大到(长度_ + 块长)) {
          错误号 = ENOMEM;
          return 读况::失败;
        }
        std::memcpy(缓冲_.数据() + 长度_, 暂存, 块长);
      }
      长度_ += 块长;
      // 读得比要的少，管道这时已空：回去等，不再多问一次“会阻塞”。
      if (块长 < 要读) return 读况::暂无;
    }
  }

  字符串 成字符串() && { return std::move(缓冲_).成字符串(长度_); }

 private:
  bool 扩大到(std::uint64_t 至少) {
    std::uint64_t 容量 = std::max<std::uint64_t>(缓冲_.容量(), 读块大小);
    while (容量 < 至少) 容量 *= 2;
    return 缓冲_.试扩大(std::min(容量, 运行时::串长度上限));
  }

  串缓冲 缓冲_;
  std::uint64_t 长度_ = 0;
};

}  // namespace

namespace 运行时 {

std::pair<整数, 捕获管道> 创建捕获管道() {
  int 两端[2];
  if (::pipe2(两端, O_CLOEXEC) < 0) return {-errno, {}};
  捕获管道 管道{两端[0], 两端[1]};
  int 结果 = 挪到标准流之上(管道.读端);
  if (结果 == 0) 结果 = 挪到标准流之上(管道.写端);
  // 新管道的状态标志只有访问方式，直接设上非阻塞即可，不必先取。
  if (结果 == 0 && ::fcntl(管道.读端, F_SETFL, O_NONBLOCK) < 0) 结果 = -errno;
  if (结果 != 0) {
    关掉(管道.读端);
    关掉(管道.写端);
    return {结果, {}};
  }
  return {0, 管道};
}

std::pair<整数, 派生的子进程> 派生进程(const 字符串& 程序, char* const* 参数表, 标准流接法 接法) {
  派生的子进程 子;
  捕获管道 出, 错;
  if (接法 == 标准流接法::捕获) {
    auto [状态, 管道] = 创建捕获管道();
    if (状态 != 0) return {状态, 子};
    出 = 管道;
    std::tie(状态, 管道) = 创建捕获管道();
    if (状态 != 0) {
      关掉(出.读端);
      关掉(出.写端);
      return {状态, 子};
    }
    错 = 管道;
  }

  派生设置 设置;
  switch (接法) {
    case 标准流接法::捕获:
      设置.打开(0, "/dev/null", O_RDONLY);
      设置.复制到(出.写端, 1);
      设置.关闭(出.读端);
      if (出.写端 != 1) 设置.关闭(出.写端);
      设置.复制到(错.写端, 2);
      设置.关闭(错.读端);
      if (错.写端 != 2) 设置.关闭(错.写端);
      break;
    case 标准流接法::全接空设备:
      设置.打开(0, "/dev/null", O_RDONLY);
      设置.打开(1, "/dev/null", O_WRONLY);
      设置.打开(2, "/dev/null", O_WRONLY);
      break;
    case 标准流接法::只空输入:
      设置.打开(0, "/dev/null", O_RDONLY);
      break;
    case 标准流接法::照旧:
      break;
  }
  const int 错误号 = 设置.派生(程序, 参数表, 子.进程号);

  if (接法 == 标准流接法::捕获) {
    关掉(出.写端);
    关掉(错.写端);
    if (错误号 != 0) {
      关掉(出.读端);
      关掉(错.读端);
    } else {
      子.输出读端 = 出.读端;
      子.错误读端 = 错.读端;
    }
  }
  if (错误号 != 0) return {-错误号, 派生的子进程{}};
  return {0, 子};
}

}  // namespace 运行时

std::tuple<爻, 字符串, 字符串> Tovra_同步运行子进程并获取输出(const 字符串& 程序,
                                                             子进程参数 参数) {
  输出缓冲 缓冲[2];
  运行时::派生的子进程 子;
  {
    参数向量 向量(程序, 参数);
    auto [状态, 派生的] = 运行时::派生进程(程序, 向量.表(), 运行时::标准流接法::捕获);
    if (状态 != 0) {
      写派生失败(程序, static_cast<int>(-状态));
      报错并中止("派生子进程失败");
    }
    子 = 派生的;
  }

  // 一次 poll 同时等两条管道；读完的那条关掉，其项的描述符记为 −1，poll 就不再看它。
  pollfd 项[2] = {{子.输出读端, POLLIN, 0}, {子.错误读端, POLLIN, 0}};
  int 错误号 = 0;
  bool 超长 = false;
  while ((项[0].fd >= 0 || 项[1].fd >= 0) && 错误号 == 0 && !超长) {
    int 就绪 = ::poll(项, 2, -1);
    if (就绪 < 0) {
      if (errno != EINTR) 错误号 = errno;
      continue;
    }
    for (int 第 = 0; 第 < 2 && 错误号 == 0 && !超长; ++第) {
      if (项[第].fd < 0 || 项[第].revents == 0) continue;
      if (项[第].revents & POLLNVAL) {
        错误号 = EBADF;
        break;
      }
      if (!(项[第].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      switch (缓冲[第].读尽(项[第].fd, 错误号)) {
        case 输出缓冲::读况::暂无: break;
        case 输出缓冲::读况::读完: 关掉(项[第].fd); break;
        case 输出缓冲::读况::失败: break;
        case 输出缓冲::读况::超长: 超长 = true; break;
      }
    }
  }
  // 出错或超长时不再读：关上读端，还在写的子进程随即因断管结束，下面的等待才回得来。
  关掉(项[0].fd);
  关掉(项[1].fd);

  auto [等状态, 等待状态] = 等待子进程(子.进程号);
  if (错误号 == 0 && 等状态 != 0) 错误号 = static_cast<int>(-等状态);
  if (错误号 != 0) {
    std::fprintf(stderr, "子进程输入输出失败： %s\n", std::strerror(错误号));
    std::fflush(stderr);
    报错并中止("子进程执行失败");
  }
  if (超长) 报错并中止("字节串长度超过运行时上限");
  return {爻(成功了(等待状态)), std::move(缓冲[0]).成字符串(), std::move(缓冲[1]).成字符串()};
}

namespace {

// 不捕获的三种：派生、等待。派生失败时 错误号 为正，等待失败时 等待错误号 为正。
struct 不捕获结果 {
  int 派生错误号 = 0;
  int 等待错误号 = 0;
  int 等待状态 = 0;
};

不捕获结果 派生并等待(const 字符串& 程序, 子进程参数 参数, 运行时::标准流接法 接法) {
  不捕获结果 结果;
  整数 进程号;
  {
    参数向量 向量(程序, 参数);
    auto [状态, 子] = 运行时::派生进程(程序, 向量.表(), 接法);
    if (状态 != 0) {
      结果.派生错误号 = static_cast<int>(-状态);
      写派生失败(程序, 结果.派生错误号);
      return 结果;
    }
    进程号 = 子.进程号;
  }
  auto [等状态, 等待状态] = 等待子进程(进程号);
  if (等状态 != 0) {
    结果.等待错误号 = static_cast<int>(-等状态);
    写等待失败(结果.等待错误号);
  }
  结果.等待状态 = 等待状态;
  return 结果;
}

}  // namespace

爻 Tovra_同步运行子进程(const 字符串& 程序, 子进程参数 参数) {
  不捕获结果 结果 = 派生并等待(程序, 参数, 运行时::标准流接法::全接空设备);
  if (结果.派生错误号 || 结果.等待错误号) return 阴;
  return 爻(成功了(结果.等待状态));
}

整数 Tovra_同步运行子进程并传递输出(const 字符串& 程序, 子进程参数 参数) {
  不捕获结果 结果 = 派生并等待(程序, 参数, 运行时::标准流接法::只空输入);
  if (结果.派生错误号) return 结果.派生错误号;
  if (结果.等待错误号) return 结果.等待错误号;
  return 退出码(结果.等待状态);
}

整数 Tovra_同步运行子进程并继承标准流(const 字符串& 程序, 子进程参数 参数) {
  不捕获结果 结果 = 派生并等待(程序, 参数, 运行时::标准流接法::照旧);
  if (结果.派生错误号) return 127;
  if (结果.等待错误号) return 1;
  return 退出码(结果.等待状态);
}
