/*
 * Starts child processes with posix_spawn, feeds their input, collects their output and reaps
 * them, in one blocking call or in steps an event loop drives. Options become argument and
 * environment tables plus file actions, and spawning yields a child handle. 子进程收发 watches its
 * pipes and exit notice in one epoll table; each 推进 moves data and applies the deadline until 完了,
 * after which 收场 closes the pipes and reaps the child. If the system would reap children by
 * itself, an intermediate process spawns and waits instead.
 */
#include "运行时支持库/原生/子进程.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "运行时支持库/原生/内部/子进程.hpp"
#include "运行时支持库/原生/字节文字.hpp"
#include "运行时支持库/原生/控制台.hpp"
#include "运行时支持库/原生/进程.hpp"

extern char** environ;

namespace {

// With the program and the final null pointer this makes (2^61 − 3 + 2) × 8 = 2^64 − 8 bytes, the
// largest such size a 64-bit count can hold.
constexpr std::uint64_t 参数个数上限 = (std::uint64_t{1} << 61) - 3;
constexpr std::size_t 读块大小 = 16384;
constexpr std::size_t 写块大小 = 65536;
// 没有 pidfd 可等时，限时的等待每隔这么久问一次子进程退出了没有。
constexpr int 查问间隔毫秒 = 10;

// 程序、各参数与结尾的空指针；指向各串自己的字节（都以零字节结尾），派生之后就放掉。
class 参数向量 {
 public:
  参数向量(const 字符串& 程序, 子进程参数 参数) {
    if (参数.size() > 参数个数上限) 报错并中止("子进程参数过多");  // 再多 (个数 + 2) 个指针的字节数就会回绕
    表_ = static_cast<char**>(std::malloc((参数.size() + 2) * sizeof(char*)));
    if (!表_) 报错并中止("无法分配子进程参数数组");
    // Only pointers are stored, so the program and argument strings must outlive this object. The
    // cast is there because posix_spawn takes char* const[].
    表_[0] = const_cast<char*>(程序.数据());
    for (std::size_t 第 = 0; 第 < 参数.size(); ++第) 表_[第 + 1] = const_cast<char*>(参数[第].数据());
    表_[参数.size() + 1] = nullptr;
  }
  参数向量(const 参数向量&) = delete;
  参数向量& operator=(const 参数向量&) = delete;
  ~参数向量() { std::free(表_); }
  char* const* 表() const noexcept { return 表_; }

 private:
  char** 表_;
};

// "名=值" 的 名 部分是不是 名。
bool 是这个名(const char* 项, std::string_view 名) {
  // The "=" must follow directly, so the name PATH does not match an entry PATHS=x.
  return std::strncmp(项, 名.data(), 名.size()) == 0 && 项[名.size()] == '=';
}

// 名到第一个零字节为止；空的或含 "=" 的名会让子进程的环境读错，不接受。
std::string_view 名视图(const 子进程环境项& 项) { return {项.名.数据(), std::strlen(项.名.数据())}; }

// 子进程的环境表：基础（本进程的，或空的）去掉改动里的名，再接上改动里设了值的（同名以最后一项为准）。
// 改动的 "名=值" 放在一整块里，表与这一块都在派生后放掉。
class 环境向量 {
 public:
  // 没有改动又不要新环境时直接用 environ，不复制。
  explicit 环境向量(const 子进程选项& 选项) {
    // The table is then borrowed: both owned pointers stay null, and the destructor frees nothing.
    if (!选项.新环境 && 选项.环境.为空()) {
      表_ = environ;
      return;
    }
    std::size_t 基础数 = 0, 改动数 = 0, 字节数 = 0;
    if (!选项.新环境)
      for (char** 项 = environ; *项; ++项) ++基础数;
    for (const auto& 项 : 选项.环境) {
      const std::string_view 名 = 名视图(项);
      if (名.empty() || 名.find('=') != std::string_view::npos) {
        // Found before anything is allocated. The first bad name is kept for the message, and the
        // caller has to check 坏名 before using the table.
        坏名_ = 项.名;
        return;
      }
      ++改动数;
      // Room for name, "=", value and a zero: A with value bc takes 1 + 1 + 2 + 1 = 5 bytes.
      // Repeated names are counted too, so the block may be larger than needed but not smaller.
      if (项.值) 字节数 += 名.size() + 1 + std::strlen(项.值->数据()) + 1;
    }
    // Sized for the case where no base entry is replaced, plus the closing null pointer.
    自有表_ = static_cast<char**>(std::malloc((基础数 + 改动数 + 1) * sizeof(char*)));
    // The extra byte avoids malloc(0), which may return null and would then look like a failure.
    自有字节_ = static_cast<char*>(std::malloc(字节数 + 1));
    if (!自有表_ || !自有字节_) 报错并中止("无法分配子进程参数数组");
    std::size_t 数 = 0;
    for (std::size_t 第 = 0; 第 < 基础数; ++第) {
      bool 改了 = false;
      // A base entry is dropped for any change with its name, even one without a value; that is
      // how a variable is removed.
      for (const auto& 项 : 选项.环境) 改了 = 改了 || 是这个名(environ[第], 名视图(项));
      if (!改了) 自有表_[数++] = environ[第];
    }
    char* 写处 = 自有字节_;
    for (auto 位 = 选项.环境.begin(); 位 != 选项.环境.end(); ++位) {
      if (!位->值) continue;
      const std::string_view 名 = 名视图(*位);
      bool 后面还有 = false;  // 同名的以最后一项为准：前面的跳过
      // Later entries count even when they have no value: A=1 followed by A without a value
      // removes A, while the reverse order leaves A=1.
      for (auto 后 = std::next(位); 后 != 选项.环境.end() && !后面还有; ++后) 后面还有 = 名视图(*后) == 名;
      if (后面还有) continue;
      自有表_[数++] = 写处;
      写处 = 字节文字::写各段(写处, {名, "=", 位->值->数据()});
      *写处++ = '\0';
    }
    自有表_[数] = nullptr;
    表_ = 自有表_;
  }
  环境向量(const 环境向量&) = delete;
  环境向量& operator=(const 环境向量&) = delete;
  ~环境向量() {
    std::free(自有表_);
    std::free(自有字节_);
  }
  char* const* 表() const noexcept { return 表_; }
  // 不接受的名（空的或含 "="）；有它时 表() 不可用。
  const 可选值<字符串>& 坏名() const noexcept { return 坏名_; }

 private:
  char** 表_ = nullptr;
  char** 自有表_ = nullptr;
  char* 自有字节_ = nullptr;
  可选值<字符串> 坏名_;
};

// 失败路径上关掉自己开的描述符，不动已记下的 errno。
void 关掉(int& 描述符) noexcept {
  if (描述符 < 0) return;
  int 旧 = errno;
  ::close(描述符);
  errno = 旧;
  // −1 marks the end as closed, so cleanup code can run over a mix of open, closed and unused
  // ends.
  描述符 = -1;
}

// 0、1、2 号空着时 pipe 会给出它们；子进程里把别的端挪到 0、1、2 时就会顶掉它。挪到 3 以上。
int 挪到标准流之上(int& 描述符) noexcept {
  if (描述符 > 2) return 0;
  int 新 = ::fcntl(描述符, F_DUPFD_CLOEXEC, 3);
  if (新 < 0) return -errno;
  ::close(描述符);
  描述符 = 新;
  return 0;
}

// 两端执行时关闭、号都大于 2，本进程用的那一端非阻塞。状态 0 成功；失败为 −errno，已建的端都已关上。
std::pair<整数, 运行时::捕获管道> 建管道(bool 写端给本进程) {
  int 两端[2];
  if (::pipe2(两端, O_CLOEXEC) < 0) return {-errno, {}};
  运行时::捕获管道 管道{两端[0], 两端[1]};
  int 结果 = 挪到标准流之上(管道.读端);
  if (结果 == 0) 结果 = 挪到标准流之上(管道.写端);
  // 新管道的状态标志只有访问方式，直接设上非阻塞即可，不必先取。
  if (结果 == 0 && ::fcntl(写端给本进程 ? 管道.写端 : 管道.读端, F_SETFL, O_NONBLOCK) < 0) 结果 = -errno;
  if (结果 != 0) {
    // A failed move leaves the old number in place, so both ends are still valid to close here.
    关掉(管道.读端);
    关掉(管道.写端);
    return {结果, {}};
  }
  return {0, 管道};
}

// 等子进程结束，被信号打断就再等。状态 0 时值为等待状态；失败为 −errno。
std::pair<整数, int> 等待子进程(pid_t 进程号) {
  int 状态 = 0;
  pid_t 结果;
  do 结果 = ::waitpid(进程号, &状态, __WALL);  // __WALL：代收的中间进程结束时不发 SIGCHLD
  while (结果 < 0 && errno == EINTR);
  if (结果 < 0) return {-errno, 0};
  return {0, 状态};
}

// Follows the shell's convention: exit 3 gives 3, and death by signal 9 gives 128 + 9 = 137.
整数 退出码(int 等待状态) {
  if (WIFEXITED(等待状态)) return WEXITSTATUS(等待状态);
  if (WIFSIGNALED(等待状态)) return 128 + WTERMSIG(等待状态);
  return 1;  // 停下了
}

// 本进程忽略 SIGCHLD 或设了 SA_NOCLDWAIT 时，子进程一结束就被系统收走，waitpid 只答 ECHILD。
bool 子进程会被自动收走() {
  struct sigaction 现{};
  if (::sigaction(SIGCHLD, nullptr, &现) != 0) return false;
  return (!(现.sa_flags & SA_SIGINFO) && 现.sa_handler == SIG_IGN) || (现.sa_flags & SA_NOCLDWAIT);
}

// 文件动作与属性各自的初始化与销毁成对出现。
class 派生设置 {
 public:
  // Each initialisation is recorded once it succeeds, so the destructor destroys just what exists,
  // even if the constructor stopped halfway.
  派生设置() {
    错误_ = ::posix_spawn_file_actions_init(&动作_);
    if (错误_) return;
    有动作_ = true;
    错误_ = ::posix_spawnattr_init(&属性_);
    if (错误_) return;
    有属性_ = true;
    // SIGPIPE、SIGCHLD 恢复默认，信号屏蔽清空：子进程不该继承本进程对它们的忽略。
    sigset_t 恢复默认, 空屏蔽;
    sigemptyset(&恢复默认);
    sigaddset(&恢复默认, SIGPIPE);
    sigaddset(&恢复默认, SIGCHLD);
    sigemptyset(&空屏蔽);
    短路(::posix_spawnattr_setsigdefault(&属性_, &恢复默认));
    短路(::posix_spawnattr_setsigmask(&属性_, &空屏蔽));
    短路(::posix_spawnattr_setflags(&属性_, 标志_));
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
  // The duplicate is not close-on-exec, so it stays open in the new program while the original
  // pipe ends do not.
  void 复制到(int 描述符, int 目标) { 短路(::posix_spawn_file_actions_adddup2(&动作_, 描述符, 目标)); }
  void 关闭(int 描述符) { 短路(::posix_spawn_file_actions_addclose(&动作_, 描述符)); }
  void 进入(int 目录) { 短路(::posix_spawn_file_actions_addfchdir_np(&动作_, 目录)); }
  // 子进程自成一个进程组，组号即它的进程号。
  void 自成进程组() {
    标志_ |= POSIX_SPAWN_SETPGROUP;
    短路(::posix_spawnattr_setpgroup(&属性_, 0));
    // The constructor already stored the flags without the group bit, so they have to be written
    // again.
    短路(::posix_spawnattr_setflags(&属性_, 标志_));
  }

  // 成功为 0 并给出进程号，否则为平台的错误号。
  int 派生(const 字符串& 程序, char* const* 参数表, char* const* 环境表, pid_t& 进程号) const {
    // Errors from building the settings surface here, which is why callers add actions without
    // checking each one.
    if (错误_) return 错误_;
    // A program name without a slash is looked up along this process's PATH, not the one in 环境表.
    return ::posix_spawnp(&进程号, 程序.数据(), &动作_, &属性_, 参数表, 环境表);
  }

 private:
  void 短路(int 错误号) {
    // Only the first error is kept; later calls do not overwrite the cause.
    if (!错误_) 错误_ = 错误号;
  }
  posix_spawn_file_actions_t 动作_;
  posix_spawnattr_t 属性_;
  bool 有动作_ = false, 有属性_ = false;
  short 标志_ = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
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
      // With 100 bytes free, only 100 are requested. If all arrive, the next round finds no room
      // and reads into 暂存, so reaching the end there costs no growth.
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
        // Checked before growing, so the capacity cap in 扩大到 cannot end up below what this block
        // needs.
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

  // Hands the buffer over without its unused tail; the object is not to be read into afterwards.
  字节串 成字节串() && { return std::move(缓冲_).成字节串(长度_); }

 private:
  bool 扩大到(std::uint64_t 至少) {
    // Starting from at least one block, the capacity doubles until it fits: 16384 full plus 5000
    // new bytes needs 21384 and gives 32768.
    std::uint64_t 容量 = std::max<std::uint64_t>(缓冲_.容量(), 读块大小);
    while (容量 < 至少) 容量 *= 2;
    return 缓冲_.试扩大(std::min(容量, 运行时::串长度上限));
  }

  串缓冲 缓冲_;
  std::uint64_t 长度_ = 0;
};

// 子进程的三个标准流各怎么接，与它要的环境、工作目录。
enum class 输入接法 { 空设备, 管道, 继承 };
// The defaults describe a plain captured run: empty input, both outputs collected, this process's
// environment and directory, and its process group.
struct 派生要求 {
  输入接法 输入 = 输入接法::空设备;
  子进程输出接法 输出[2] = {子进程输出接法::收下, 子进程输出接法::收下};
  char* const* 环境表 = environ;
  int 目录 = -1;  // 已打开的工作目录，−1 即不换
  bool 自成一组 = false;
};

using 子进程句柄 = 运行时::派生的子进程;

// 子进程结束了没有：只问不收走（见 等它结束不收走）。
bool 已结束吗(pid_t 进程号) {
  // Zeroing matters: with WNOHANG, waitid also succeeds when nothing has ended and then si_pid
  // stays 0.
  siginfo_t 信息{};
  int 结果;
  do 结果 = ::waitid(P_PID, static_cast<id_t>(进程号), &信息, WEXITED | WNOHANG | WNOWAIT | __WALL);
  while (结果 < 0 && errno == EINTR);
  return 结果 < 0 || 信息.si_pid != 0;  // 等不了的也当结束了：最后的等待会报出原因
}

// 读满 长度 个字节，被信号打断就再读。读满为真。
bool 读满(int 描述符, void* 处, std::size_t 长度) {
  auto* 字节 = static_cast<char*>(处);
  while (长度 > 0) {
    ssize_t n = ::read(描述符, 字节, 长度);
    if (n < 0 && errno == EINTR) continue;
    // An end of file before the full length counts as failure, so a half-written report is not
    // taken for a whole one.
    if (n <= 0) return false;
    字节 += n;
    长度 -= static_cast<std::size_t>(n);
  }
  return true;
}

// Gives up silently on an error; the reader notices through the failed 读满.
void 写满(int 描述符, const void* 处, std::size_t 长度) {
  const auto* 字节 = static_cast<const char*>(处);
  while (长度 > 0) {
    ssize_t n = ::write(描述符, 字节, 长度);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    字节 += n;
    长度 -= static_cast<std::size_t>(n);
  }
}

// 子进程结束了就给出等待状态（−1 即等不了），但不收走它：没收走的子进程的号（也是它自成的进程组的号）
// 不会给别的进程用，事后照样可以给它的组发信号。
int 等它结束不收走(pid_t 进程号) {
  siginfo_t 信息{};
  int 结果;
  do 结果 = ::waitid(P_PID, static_cast<id_t>(进程号), &信息, WEXITED | WNOWAIT | __WALL);
  while (结果 < 0 && errno == EINTR);
  if (结果 < 0) return -1;
  // Rebuilds the layout waitpid would give, so 退出码 can decode it: exit 3 becomes 0x300, signal 9
  // stays 9, and a core dump adds 0x80.
  if (信息.si_code == CLD_EXITED) return (信息.si_status & 0xFF) << 8;
  return 信息.si_status | (信息.si_code == CLD_DUMPED ? 0x80 : 0);
}

// 中间进程：以退出信号 0 克隆出来（结束时不发 SIGCHLD，系统就不自动收走它），自己的 SIGCHLD 恢复默认，
// 派生真正的子进程，先报上它的进程号（或 −错误号），它结束时报上等待状态；等本进程关上报告读端
// （不再给它的组发信号）才收走它。本进程的信号处理不动。
[[noreturn]] void 当中间进程(const 派生设置& 设置, const 字符串& 程序, char* const* 参数表,
                             char* const* 环境表, int 报告写端) {
  // 挡住所有信号：本进程的信号处理函数不该在这个副本里跑（如终端上的 Ctrl-C）；子进程的屏蔽由派生设置清空。
  sigset_t 全部;
  sigfillset(&全部);
  ::sigprocmask(SIG_SETMASK, &全部, nullptr);
  struct sigaction 默认{};
  默认.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &默认, nullptr);
  pid_t 号 = -1;
  const int 错误号 = 设置.派生(程序, 参数表, 环境表, 号);
  // The sign separates the two cases: a positive value is the child's number, while ENOENT (2)
  // travels as −2.
  const std::int64_t 报号 = 错误号 ? -错误号 : 号;
  写满(报告写端, &报号, sizeof 报号);
  if (错误号) ::_exit(0);
  // 别的描述符（捕获管道的写端等）一概关掉：中间进程留着它们，本进程就读不到结尾。
  if (报告写端 > 0) ::syscall(SYS_close_range, 0u, static_cast<unsigned>(报告写端 - 1), 0u);
  ::syscall(SYS_close_range, static_cast<unsigned>(报告写端 + 1), ~0u, 0u);
  // The status is reported while the child is still unreaped, so its number stays reserved until
  // the other side closes the read end.
  const int 报状态 = 等它结束不收走(号);
  写满(报告写端, &报状态, sizeof 报状态);
  pollfd 读者走了{报告写端, 0, 0};  // 管道的读端都关上时写端报 POLLERR；信号都挡着，不会被打断
  while (::poll(&读者走了, 1, -1) == 0) {
  }
  (void)等待子进程(号);
  ::_exit(0);
}

// 经中间进程派生。成功为 0，失败为平台的错误号；成功时 子 里填上两个进程号与报告读端。
int 代收派生(const 派生设置& 设置, const 字符串& 程序, char* const* 参数表, char* const* 环境表,
             子进程句柄& 子) {
  int 报告[2];
  if (::pipe2(报告, O_CLOEXEC) < 0) return errno;
  // 只有 flags 一个参数有值：各平台 clone 其余参数的次序不同，全为 0 就无所谓。
  const long 号 = ::syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
  // Without flags the clone runs on its own copy of memory, as after fork. 当中间进程 does not return,
  // so everything below belongs to this process alone.
  if (号 == 0) {
    ::close(报告[0]);
    当中间进程(设置, 程序, 参数表, 环境表, 报告[1]);
  }
  const int 克隆错误 = 号 < 0 ? errno : 0;
  // Must be closed before reading: otherwise this process would hold a write end itself and wait
  // forever if the intermediate process died without reporting.
  关掉(报告[1]);
  if (克隆错误) {
    关掉(报告[0]);
    return 克隆错误;
  }
  std::int64_t 报号 = 0;
  const bool 读到 = 读满(报告[0], &报号, sizeof 报号);
  // No complete report becomes ECHILD, and a report of −2 returns 2. Either way no child was
  // handed over, so the intermediate process is reaped right here.
  if (!读到 || 报号 <= 0) {
    关掉(报告[0]);
    (void)等待子进程(static_cast<pid_t>(号));
    return !读到 ? ECHILD : static_cast<int>(-报号);
  }
  子.进程号 = static_cast<pid_t>(报号);
  子.代收进程号 = static_cast<pid_t>(号);
  // Stays open on purpose: the wait status arrives through it, and closing it tells the
  // intermediate process to reap the child.
  子.代收读端 = 报告[0];
  return 0;
}

// 按要求派生。成功为 0；失败为平台的错误号，建的管道都已关上。
int 派生进程(const 字符串& 程序, char* const* 参数表, const 派生要求& 要求, 子进程句柄& 子) {
  // All ends start out as unused, so 全关 can be called at any later point and closes just what has
  // been opened.
  运行时::捕获管道 入, 出[2];
  auto 全关 = [&] {
    for (auto* 管道 : {&入, &出[0], &出[1]}) {
      关掉(管道->读端);
      关掉(管道->写端);
    }
  };
  if (要求.输入 == 输入接法::管道) {
    auto [状态, 管道] = 建管道(true);
    if (状态 != 0) return static_cast<int>(-状态);
    入 = 管道;
  }
  for (int 路 = 0; 路 < 2; ++路) {
    if (要求.输出[路] != 子进程输出接法::收下) continue;
    auto [状态, 管道] = 建管道(false);
    if (状态 != 0) {
      全关();
      return static_cast<int>(-状态);
    }
    出[路] = 管道;
  }

  派生设置 设置;
  switch (要求.输入) {
    // The child sees the end of input at its first read instead of sharing this process's input.
    case 输入接法::空设备: 设置.打开(0, "/dev/null", O_RDONLY); break;
    case 输入接法::管道:
      设置.复制到(入.读端, 0);
      设置.关闭(入.读端);
      设置.关闭(入.写端);
      break;
    case 输入接法::继承: break;
  }
  for (int 路 = 0; 路 < 2; ++路) {
    switch (要求.输出[路]) {
      case 子进程输出接法::收下:
        设置.复制到(出[路].写端, 路 + 1);
        设置.关闭(出[路].读端);
        设置.关闭(出[路].写端);  // 两端都在 2 以上，不会是刚挪好的 1、2
        break;
      case 子进程输出接法::丢弃: 设置.打开(路 + 1, "/dev/null", O_WRONLY); break;
      case 子进程输出接法::传递: break;
    }
  }
  if (要求.目录 >= 0) 设置.进入(要求.目录);
  if (要求.自成一组) 设置.自成进程组();

  int 错误号;
  // Asked at each spawn, since the program may change its SIGCHLD handling at any time, and it has
  // to be known before the child exists.
  if (子进程会被自动收走()) {
    错误号 = 代收派生(设置, 程序, 参数表, 要求.环境表, 子);
  } else {
    错误号 = 设置.派生(程序, 参数表, 要求.环境表, 子.进程号);
  }
  // The child's ends must be closed here on success too: while this process held a write end,
  // reading the output would not reach its end.
  关掉(入.读端);
  关掉(出[0].写端);
  关掉(出[1].写端);
  if (错误号 != 0) {
    全关();
    return 错误号;
  }
  // From here the handle owns the remaining ends, and whoever receives it has to close them and
  // reap the child.
  子.输入写端 = 入.写端;
  子.读端[0] = 出[0].读端;
  子.读端[1] = 出[1].读端;
  子.自成一组 = 要求.自成一组;
  return 0;
}

// 一次运行的经过：派生错误号为正即没派生成；输入输出错误号为正即读写管道或等待失败。
struct 经过 {
  int 派生错误号 = 0;
  int 输入输出错误号 = 0;
  int 等待状态 = 0;
  bool 超时 = false;
  bool 超长 = false;
  字节串 输出[2];
};

// 子进程结束时可读的描述符：代收时是报告读端；否则在限时的运行里用 pidfd，拿不到就为 −1（改为定时查问）。
int 打开退出通知(pid_t 进程号) {
#ifdef SYS_pidfd_open
  if (!运行时::内部::用pidfd) return -1;
  const long 描述符 = ::syscall(SYS_pidfd_open, 进程号, 0);  // pidfd 天生执行时关闭
  // A failure is not an error for the run: −1 makes the caller fall back to asking at intervals.
  return 描述符 < 0 ? -1 : static_cast<int>(描述符);
#else
  (void)进程号;
  return -1;
#endif
}

// 写输入时挡住 SIGPIPE：子进程不读就退出时 write 只答 EPIPE。若因此挂起了一个本来没有的 SIGPIPE，
// 结束时把它取走，再放回原来的屏蔽。本进程对 SIGPIPE 的处理不动。
class 挡住断管信号 {
 public:
  挡住断管信号() {
    sigset_t 挂起的;
    sigemptyset(&断管_);
    sigaddset(&断管_, SIGPIPE);
    // Recorded before blocking, so that a SIGPIPE that was already pending for someone else is not
    // consumed in the destructor.
    原先挂着_ = ::sigpending(&挂起的) == 0 && sigismember(&挂起的, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &断管_, &原屏蔽_);
  }
  挡住断管信号(const 挡住断管信号&) = delete;
  挡住断管信号& operator=(const 挡住断管信号&) = delete;
  ~挡住断管信号() {
    if (!原先挂着_) {
      const timespec 不等{0, 0};
      int 旧 = errno;
      // Has to happen before the old mask returns, or the pending signal would be delivered at
      // that moment. The zero timeout only collects what is already there.
      while (::sigtimedwait(&断管_, nullptr, &不等) == SIGPIPE) {
      }
      errno = 旧;
    }
    ::pthread_sigmask(SIG_SETMASK, &原屏蔽_, nullptr);
  }

 private:
  sigset_t 断管_, 原屏蔽_;
  bool 原先挂着_ = false;
};

// 等子进程结束并收走它；代收时读中间进程报上的等待状态，再收走中间进程。成功为 0 并填上 等待状态，
// 否则为错误号。
int 收走(子进程句柄& 子, int& 等待状态) {
  // Without an intermediate process this is an ordinary blocking wait; the negated result turns
  // −errno back into a positive error number.
  if (子.代收读端 < 0) {
    auto [等状态, 状态] = 等待子进程(子.进程号);
    等待状态 = 状态;
    return static_cast<int>(-等状态);
  }
  int 状态 = -1;
  const bool 读到 = 读满(子.代收读端, &状态, sizeof 状态);
  关掉(子.代收读端);  // 中间进程这才收走子进程
  (void)等待子进程(子.代收进程号);
  if (!读到 || 状态 == -1) return ECHILD;
  等待状态 = 状态;
  return 0;
}

// "前言对象: 说明" 或 "前言说明" 这样的一行说明。
字符串 说明(std::string_view 前言, const char* 对象, int 错误号) {
  if (!对象) return 字节文字::连成({前言, std::strerror(错误号)});
  return 字节文字::连成({前言, 对象, ": ", std::strerror(错误号)});
}

// 各失败的说明只在这里写：结果里的 失败说明 与标准错误上的那一行是同一句。
字符串 派生失败说明(const 字符串& 程序, int 错误号) {
  return 说明("派生子进程失败： ", 程序.数据(), 错误号);
}
字符串 输入输出失败说明(int 错误号) { return 说明("子进程输入输出失败： ", nullptr, 错误号); }

// 经过成为 运行子进程 的结果（派生了的）。收下的一路超过串长度上限时中止。
子进程结果 成结果(经过& 过) {
  子进程结果 结果;
  if (过.超长) 报错并中止("字节串长度超过运行时上限");
  结果.已派生 = 阳;
  结果.标准输出 = std::move(过.输出[0]);
  结果.标准错误 = std::move(过.输出[1]);
  结果.超时了 = 爻(过.超时);
  if (过.输入输出错误号) {
    // An input or output failure overrides the child's real exit status with 1; output collected
    // so far is still returned.
    结果.退出状态 = 1;
    结果.错误号 = 过.输入输出错误号;
    结果.失败说明 = 输入输出失败说明(过.输入输出错误号);
    return 结果;
  }
  结果.退出状态 = 退出码(过.等待状态);
  return 结果;
}

// 没派生成的结果：退出状态 127，已派生 为阴。
子进程结果 派生失败结果(int 错误号, 字符串 失败说明) {
  子进程结果 结果;
  // 127 is what shells use for a command that could not be run; 已派生 tells it apart from a child
  // that exited with 127 itself.
  结果.退出状态 = 127;
  结果.错误号 = 错误号;
  结果.失败说明 = std::move(失败说明);
  return 结果;
}

// 在 epoll 里的各项：两路输出、输入、退出通知。
enum 项号 : std::uint32_t { 输出项 = 0, 错误项 = 1, 输入项 = 2, 退出项 = 3 };

}  // namespace

// 收发的全部状态。到时限先发 SIGTERM（连同 SIGCONT：停着的也收得到），宽限期内照旧读；宽限期满发 SIGKILL。
// 自成一组时信号发给整个组：子进程先走了、它起的进程还拿着管道的，也一并结束；宽限期内等它们放开管道。
// 不自成一组时只能发给子进程本身：它已结束就不再等管道（孙进程可能还拿着它）。宽限期满后不再等管道，
// 把这时管道里有的读出来就收场。子进程最后才被收走：在那之前它的号（也是组号）不会给别的进程。
struct 运行时::子进程收发::状态 {
  子进程句柄 子;
  字节串 输入;
  std::size_t 已写 = 0;
  输出缓冲 缓冲[2];
  int 描述符[4] = {-1, -1, -1, -1};  // 按 项号；读完、写完、看到结束的记为 −1
  int 事件表 = -1;                    // epoll；一项也没有时不建
  bool 限时 = false, 要等结束 = false, 通知是自己的 = false;
  bool 子已退出 = false, 宽限中 = false, 完了 = false, 收了 = false;
  std::int64_t 期限 = 0;
  经过 过;

  void 登记(项号 号, int 描述符值, std::uint32_t 事件) {
    // Stored even if registration is skipped or fails, so that 收场 still finds the descriptor and
    // closes it.
    描述符[号] = 描述符值;
    if (描述符值 < 0 || 过.输入输出错误号) return;
    if (事件表 < 0) {
      事件表 = ::epoll_create1(EPOLL_CLOEXEC);
      if (事件表 < 0) {
        过.输入输出错误号 = errno;
        return;
      }
    }
    epoll_event 项{};
    // Level-triggered: data left unread, or room left unused, wakes the next round again.
    项.events = 事件;
    项.data.u32 = 号;
    if (::epoll_ctl(事件表, EPOLL_CTL_ADD, 描述符值, &项) < 0) 过.输入输出错误号 = errno;
  }
  // 不再看这一项；管道的端就此关上，退出通知留给收走的那一步（代收时它还要读）。
  void 撤下(项号 号) {
    if (描述符[号] < 0) return;
    // Removed before closing: an epoll entry belongs to the open file, and closing one number does
    // not remove it while a duplicate exists elsewhere.
    if (事件表 >= 0) ::epoll_ctl(事件表, EPOLL_CTL_DEL, 描述符[号], nullptr);
    if (号 == 退出项) {
      描述符[号] = -1;
      return;
    }
    关掉(描述符[号]);
  }
  bool 还有管道() const { return 描述符[输出项] >= 0 || 描述符[错误项] >= 0 || 描述符[输入项] >= 0; }
  // A negative number addresses the whole group: child 4321 in its own group is signalled with
  // kill(−4321).
  void 发信号(int 信号) const { ::kill(子.自成一组 ? -子.进程号 : 子.进程号, 信号); }

  // 可写就写到写不下；读端关了（EPOLLERR）或 EPIPE：子进程不要输入了，不算失败。
  // 只在写的这一阵挡住 SIGPIPE：协程里两次推进之间别的代码照常跑，信号屏蔽不能一直改着。
  void 写输入() {
    const std::string_view 字节 = 输入.视图();
    挡住断管信号 挡住;
    while (已写 < 字节.size()) {
      const std::size_t 这次 = std::min(写块大小, 字节.size() - 已写);
      const ssize_t n = ::write(描述符[输入项], 字节.data() + 已写, 这次);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EPIPE) 过.输入输出错误号 = errno;
        // Any error other than a full pipe ends the input: marking everything as written makes the
        // last line of this function close the pipe, which the child sees as the end of its input.
        if (errno != EAGAIN && errno != EWOULDBLOCK) 已写 = 字节.size();
        break;
      }
      已写 += static_cast<std::size_t>(n);
      if (static_cast<std::size_t>(n) < 这次) break;  // 管道满了：回去等
    }
    if (已写 >= 字节.size()) 撤下(输入项);
  }

  // Only for the two output items, whose values 0 and 1 also index 缓冲.
  void 读(项号 路) {
    switch (缓冲[路].读尽(描述符[路], 过.输入输出错误号)) {
      case 输出缓冲::读况::暂无: break;
      case 输出缓冲::读况::读完: 撤下(路); break;
      // Nothing to do: 读尽 has already stored the error number, and 看完了没有 ends the run because of
      // it.
      case 输出缓冲::读况::失败: break;
      case 输出缓冲::读况::超长: 过.超长 = true; break;
    }
  }

  // 到了期限：进入宽限期，或宽限期满了。
  void 到期() {
    if (!宽限中) {
      过.超时 = true;
      if (子已退出 && !子.自成一组) {  // 拿着管道的是孙进程，够不着它
        完了 = true;
        return;
      }
      发信号(SIGTERM);
      发信号(SIGCONT);
      宽限中 = true;
      // The same field now holds the end of the grace period, so the next expiry goes on to
      // SIGKILL.
      期限 = Tovra_单调时钟毫秒() + 运行时::子进程宽限毫秒;
      return;
    }
    发信号(SIGKILL);
    完了 = true;
  }

  void 看完了没有() {
    if (过.输入输出错误号 || 过.超长 || (子已退出 && 宽限中 && !子.自成一组)) 完了 = true;
    // The normal ending: every pipe is closed and, if the exit is being watched, it has been seen.
    // When it is not watched, the blocking wait in 收走 covers the rest.
    if (!还有管道() && (!要等结束 || 子已退出)) 完了 = true;
  }

  // 收场：提前收场时把管道里这时有的读出来（出错或超长时不再读），关上管道再收走子进程。
  // 要等结束（协程里）而它还没结束的（出了错）先 SIGKILL：协程里不能阻塞着等它自己结束。
  void 收场() {
    if (收了) return;
    // Set first, so a second call, such as the one from the destructor, finds nothing left to do.
    收了 = true;
    for (项号 路 : {输出项, 错误项}) {
      if (描述符[路] >= 0 && 过.输入输出错误号 == 0 && !过.超长) {
        // An error in this last read is dropped on purpose; what was collected before still
        // counts.
        int 忽略 = 0;
        if (缓冲[路].读尽(描述符[路], 忽略) == 输出缓冲::读况::超长) 过.超长 = true;
      }
      关掉(描述符[路]);  // 还在写的子进程随即因断管结束，下面的等待才回得来
    }
    关掉(描述符[输入项]);
    描述符[退出项] = -1;
    // Must precede the reaping below, which blocks until the child has ended.
    if (要等结束 && !子已退出 && !已结束吗(子.进程号)) 发信号(SIGKILL);
    if (通知是自己的) 关掉(通知);
    关掉(事件表);
    子.读端[0] = 子.读端[1] = 子.输入写端 = -1;
    // An earlier input or output error is the cause and is not replaced by a failure of the final
    // wait.
    if (const int 错误号 = 收走(子, 过.等待状态); 错误号 != 0 && 过.输入输出错误号 == 0) 过.输入输出错误号 = 错误号;
    过.输出[0] = std::move(缓冲[0]).成字节串();
    过.输出[1] = std::move(缓冲[1]).成字节串();
  }

  int 通知 = -1;
  可选值<子进程结果> 派生失败;  // 没派生成：一开始就完了，收场就给它
};

运行时::子进程收发::子进程收发(派生的子进程 子, 字节串 输入, 可选值<整数> 时限毫秒, bool 要看结束)
    : 态_(std::make_unique<状态>()) {
  状态& 态 = *态_;
  态.子 = 子;
  态.输入 = std::move(输入);
  态.限时 = 时限毫秒.has_value();
  态.要等结束 = 态.限时 || 要看结束;
  // The limit is clamped to 0 .. 2^50 ms so that adding it to the clock cannot overflow; a
  // negative limit expires at the first 推进.
  if (态.限时) 态.期限 = Tovra_单调时钟毫秒() + std::max<整数>(0, std::min<整数>(*时限毫秒, INT64_C(1) << 50));
  // With an intermediate process the report pipe doubles as the exit notice, since it becomes
  // readable once the status is written.
  态.通知 = 子.代收读端 >= 0 ? 子.代收读端 : (态.要等结束 ? 打开退出通知(子.进程号) : -1);
  // Only a descriptor opened here is closed by 收场; the report pipe is closed by 收走 after reading
  // it.
  态.通知是自己的 = 态.通知 >= 0 && 态.通知 != 子.代收读端;
  态.登记(输出项, 子.读端[0], EPOLLIN);
  态.登记(错误项, 子.读端[1], EPOLLIN);
  态.登记(输入项, 子.输入写端, EPOLLOUT);
  if (态.要等结束) 态.登记(退出项, 态.通知, EPOLLIN);
  // With nothing to write, the pipe is closed at once so that the child sees the end of its input
  // without waiting for the first round.
  if (态.描述符[输入项] >= 0 && 态.输入.为空()) 态.撤下(输入项);
  // A run with no pipes and no watched exit is complete right away and needs no 推进.
  态.看完了没有();
}

运行时::子进程收发::子进程收发(const 字符串& 程序, 子进程参数 参数, const 子进程选项& 选项, bool 要看结束) {
  派生结果 派生的 = 派生进程(程序, 参数, 选项);
  if (派生的.错误号) {
    态_ = std::make_unique<状态>();
    // There is no child, so both flags are set: waiting loops end immediately and the destructor
    // has nothing to signal or reap.
    态_->完了 = 态_->收了 = true;
    态_->派生失败 = 派生失败结果(派生的.错误号, std::move(派生的.失败说明));
    return;
  }
  *this = 子进程收发(派生的.子, 选项.输入.value_or(字节串()), 选项.时限毫秒, 要看结束);
}

运行时::子进程收发::子进程收发(子进程收发&&) noexcept = default;

运行时::子进程收发& 运行时::子进程收发::operator=(子进程收发&& 另) noexcept {
  if (this != &另) {
    // The child held so far is ended and reaped first; replacing the pointer alone would leave it
    // behind as a zombie.
    放掉();
    态_ = std::move(另.态_);
  }
  return *this;
}

运行时::子进程收发::~子进程收发() { 放掉(); }

void 运行时::子进程收发::放掉() noexcept {
  if (!态_ || 态_->收了) return;
  // Dropping an unfinished run kills the child rather than letting it run on, and 收场 then blocks
  // only until it is reaped.
  if (!态_->完了 && !态_->子已退出) 态_->发信号(SIGKILL);
  态_->收场();
}

// −1 when no item was registered; the caller then has only 等多久毫秒 to go by.
int 运行时::子进程收发::描述符() const noexcept { return 态_->事件表; }

std::pair<整数, int> 运行时::子进程收发::复制描述符() const {
  if (态_->事件表 < 0) return {-EBADF, -1};
  const int 副本 = ::fcntl(态_->事件表, F_DUPFD_CLOEXEC, 3);
  if (副本 < 0) return {-errno, -1};
  return {0, 副本};
}

bool 运行时::子进程收发::完了吗() const noexcept { return 态_->完了; }

整数 运行时::子进程收发::等多久毫秒() const {
  const 状态& 态 = *态_;
  if (态.完了) return 0;
  // −1 means no time bound: only an event on the table can move things forward.
  整数 等 = -1;
  if (态.限时) 等 = std::max<std::int64_t>(0, 态.期限 - Tovra_单调时钟毫秒());
  // Without an exit notice the wait is cut to the polling interval: 500 ms left gives 10, and 4 ms
  // left gives 4.
  if (态.要等结束 && 态.通知 < 0 && !态.子已退出) 等 = 等 < 0 ? 查问间隔毫秒 : std::min<整数>(等, 查问间隔毫秒);
  return 等;
}

void 运行时::子进程收发::推进(int 等毫秒) {
  状态& 态 = *态_;
  if (态.完了) return;
  // Checked before waiting as well as after, because the caller may come back long after the
  // deadline passed.
  if (态.限时 && 态.期限 - Tovra_单调时钟毫秒() <= 0) {
    态.到期();
    if (态.完了) return;
  }
  epoll_event 事件[4];
  int 就绪 = 0;
  if (态.事件表 >= 0) {
    就绪 = ::epoll_wait(态.事件表, 事件, 4, 等毫秒);
    if (就绪 < 0) {
      // An interrupted wait is just a round without events; the caller's loop comes round again
      // with a newly computed timeout.
      if (errno != EINTR) 态.过.输入输出错误号 = errno;
      就绪 = 0;
    }
  } else if (等毫秒 > 0) {
    const timespec 一会儿{等毫秒 / 1000, (等毫秒 % 1000) * 1000000L};
    ::nanosleep(&一会儿, nullptr);  // 没有描述符可等：只等期限或下一次查问
  }
  for (int 第 = 0; 第 < 就绪 && 态.过.输入输出错误号 == 0 && !态.过.超长; ++第) {
    const auto 号 = static_cast<项号>(事件[第].data.u32);
    // An item may have been withdrawn after the kernel reported it; its descriptor must not be
    // used any more.
    if (态.描述符[号] < 0) continue;
    switch (号) {
      case 输出项:
      case 错误项: 态.读(号); break;
      case 输入项: 态.写输入(); break;
      case 退出项:
        态.子已退出 = true;
        态.撤下(退出项);
        break;
    }
  }
  if (态.要等结束 && 态.通知 < 0 && !态.子已退出) 态.子已退出 = 已结束吗(态.子.进程号);
  态.看完了没有();
  // Applies a deadline that passed during this round without needing another call, but not if the
  // run has just completed.
  if (!态.完了 && 态.限时 && 态.期限 - Tovra_单调时钟毫秒() <= 0) 态.到期();
}

子进程结果 运行时::子进程收发::收场() {
  // There is nothing to close or reap, so the result prepared by the constructor is returned as it
  // is.
  if (态_->派生失败) return *态_->派生失败;
  态_->收场();
  return 成结果(态_->过);
}

namespace {

// 同步地收发到完：等事件表（或只等期限），推进，直到完了，再收场。
子进程结果 收发到完(运行时::子进程收发& 收) {
  while (!收.完了吗()) 收.推进(static_cast<int>(std::min<整数>(收.等多久毫秒(), 1 << 30)));
  return 收.收场();
}

// 固定的几种方式：派生、收发、等待，不限时、不写输入。没派生成时 失败说明 为空（由各方式自己写）。
子进程结果 运行一次(const 字符串& 程序, 子进程参数 参数, const 派生要求& 要求) {
  子进程句柄 子;
  int 错误号;
  {
    // The pointer table is needed only until the spawn returns, hence the narrow scope.
    参数向量 向量(程序, 参数);
    错误号 = 派生进程(程序, 向量.表(), 要求, 子);
  }
  if (错误号) return 派生失败结果(错误号, {});
  // No limit and no watched exit: the loop ends when the pipes close, and the exit status comes
  // from the blocking wait.
  运行时::子进程收发 收(子, {}, 可无, false);
  return 收发到完(收);
}

}  // namespace

namespace 运行时 {

std::pair<整数, 捕获管道> 创建捕获管道() { return 建管道(false); }

派生结果 派生进程(const 字符串& 程序, 子进程参数 参数, const 子进程选项& 选项) {
  派生结果 结果;
  auto 失败 = [&](int 错误号, 字符串 文字) {
    结果.错误号 = 错误号;
    结果.失败说明 = std::move(文字);
    return 结果;
  };
  环境向量 环境(选项);
  if (环境.坏名()) {
    // Copied out because the message is built from it while 环境 keeps ownership of its own.
    const 字符串 名 = *环境.坏名();
    return 失败(EINVAL, Tovra_字符串拼接("环境变量名不对：", 名));
  }
  派生要求 要求;
  要求.输入 = 选项.输入 ? 输入接法::管道 : (选项.继承输入 ? 输入接法::继承 : 输入接法::空设备);
  要求.输出[0] = 选项.标准输出;
  要求.输出[1] = 选项.标准错误;
  要求.环境表 = 环境.表();
  // Its own group is needed only with a limit, so that the signals also reach processes the child
  // has started. Otherwise it stays in this group and keeps receiving terminal signals such as
  // Ctrl-C.
  要求.自成一组 = 选项.时限毫秒.has_value() && !选项.留在本进程组;
  if (选项.工作目录) {
    int 目录;
    // Opening the directory here gives a bad path its own message instead of a general spawn
    // failure. O_PATH suffices because the descriptor is only used to change into it.
    do 目录 = ::open(选项.工作目录->数据(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (目录 < 0 && errno == EINTR);
    if (目录 < 0) {
      const int 错误号 = errno;
      return 失败(错误号, 说明("无法进入工作目录： ", 选项.工作目录->数据(), 错误号));
    }
    要求.目录 = 目录;
  }
  int 错误号;
  {
    参数向量 向量(程序, 参数);
    错误号 = ::派生进程(程序, 向量.表(), 要求, 结果.子);
  }
  // Closed on success and failure alike; the child has already changed directory once the spawn
  // has returned.
  if (要求.目录 >= 0) 关掉(要求.目录);
  if (错误号) return 失败(错误号, 派生失败说明(程序, 错误号));
  return 结果;
}

std::pair<整数, int> 收走子进程(派生的子进程& 子) {
  // The pipes are closed before waiting: a child still writing then gets a broken pipe instead of
  // blocking forever on a full one.
  for (int* 端 : {&子.输入写端, &子.读端[0], &子.读端[1]}) 关掉(*端);
  int 等待状态 = 0;
  const int 错误号 = 收走(子, 等待状态);
  // The second member is the raw wait status, not an exit code, and is meaningful only when the
  // first is 0.
  return {-错误号, 等待状态};
}

}  // namespace 运行时

子进程结果 Tovra_运行子进程(const 字符串& 程序, 子进程参数 参数, const 子进程选项& 选项) {
  运行时::子进程收发 收(程序, 参数, 选项, false);
  return 收发到完(收);
}

std::tuple<爻, 字符串, 字符串> Tovra_同步运行子进程并获取输出(const 字符串& 程序,
                                                             子进程参数 参数) {
  子进程结果 结果 = 运行一次(程序, 参数, 派生要求{});
  // Failing to start the child or to exchange data aborts the program. A child that merely exits
  // with a non-zero status does not: it shows up as 阴 in the first member.
  if (!结果.已派生) {
    Tovra_标准错误打印行(派生失败说明(程序, static_cast<int>(结果.错误号)));
    报错并中止("派生子进程失败");
  }
  if (结果.错误号) {
    Tovra_标准错误打印行(结果.失败说明);
    报错并中止("子进程执行失败");
  }
  return {爻(结果.退出状态 == 0), 字符串(结果.标准输出), 字符串(结果.标准错误)};
}

namespace {

// 不捕获的三种：派生、等待，派生或等待失败时写一行说明。
子进程结果 派生并等待(const 字符串& 程序, 子进程参数 参数, 输入接法 输入, 子进程输出接法 输出) {
  派生要求 要求;
  要求.输入 = 输入;
  // Neither output is captured in these modes, so no pipe is created for them and the run consists
  // of the wait alone.
  要求.输出[0] = 要求.输出[1] = 输出;
  子进程结果 结果 = 运行一次(程序, 参数, 要求);
  const int 错误号 = static_cast<int>(结果.错误号);
  if (!结果.已派生) {
    Tovra_标准错误打印行(派生失败说明(程序, 错误号));
  } else if (错误号) {
    Tovra_标准错误打印行(说明("等待子进程失败： ", nullptr, 错误号));
  }
  return 结果;
}

}  // namespace

爻 Tovra_同步运行子进程(const 字符串& 程序, 子进程参数 参数) {
  const 子进程结果 结果 = 派生并等待(程序, 参数, 输入接法::空设备, 子进程输出接法::丢弃);
  // A child that ran but could not be waited for counts as failed, as does one that never started.
  return 爻(结果.已派生 && 结果.错误号 == 0 && 结果.退出状态 == 0);
}

整数 Tovra_同步运行子进程并传递输出(const 字符串& 程序, 子进程参数 参数) {
  const 子进程结果 结果 = 派生并等待(程序, 参数, 输入接法::空设备, 子进程输出接法::传递);
  // Failures return the error number itself, so a missing program (ENOENT) gives 2; otherwise the
  // child's exit status is returned.
  return 结果.错误号 ? 结果.错误号 : 结果.退出状态;
}

整数 Tovra_同步运行子进程并继承标准流(const 字符串& 程序, 子进程参数 参数) {
  const 子进程结果 结果 = 派生并等待(程序, 参数, 输入接法::继承, 子进程输出接法::传递);
  // Here failures follow shell habits instead of error numbers: 127 if the child could not be
  // started, 1 if waiting for it failed.
  if (!结果.已派生) return 127;
  return 结果.错误号 ? 1 : 结果.退出状态;
}
