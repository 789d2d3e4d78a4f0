// 读行、读键的规则在管道与文件上查；原始模式在测试自己开的伪终端上查：描述符 0 换成它的从端，
// 设置从从端读回。会结束进程的情形（信号）在死亡测试的子进程里。
#include "运行时支持库/原生/终端.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/终端测试工具.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace std::string_literals;
using namespace std::chrono_literals;
using 测试工具::临时文件;
using 测试工具::写全;

namespace {

// 一条管道，内容由另一个线程一段一段写进去（装不下一个管道的也行），段与段之间停一会儿，写完关上写端。
class 喂入管道 {
 public:
  // A failed pipe2 throws before the thread exists, so there is nothing to clean up at that point.
  explicit 喂入管道(std::vector<std::string> 各段, std::chrono::milliseconds 段间 = 0ms) {
    int 端[2];
    if (::pipe2(端, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    读端_ = 端[0];
    // The write end belongs to the thread alone. The reader sees end of input only once the thread
    // has written the last piece and closed it.
    写者_ = std::thread([写端 = 端[1], 各段 = std::move(各段), 段间] {
      sigset_t 集;  // 读的一方先关了：写失败就停，不让 SIGPIPE 带走测试进程
      sigemptyset(&集);
      sigaddset(&集, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &集, nullptr);
      for (std::size_t 序 = 0; 序 < 各段.size(); ++序) {
        if (序 > 0) std::this_thread::sleep_for(段间);
        写全(写端, 各段[序]);
      }
      ::close(写端);
    });
  }
  // The read end must be closed before joining: a writer blocked on a full pipe then gets an error
  // and finishes, where joining first could wait forever.
  ~喂入管道() {
    ::close(读端_);
    写者_.join();
  }
  int 读端() const { return 读端_; }

 private:
  int 读端_ = -1;
  std::thread 写者_;
};

using 读到 = std::pair<整数, std::string>;

// Copies the bytes into a std::string, which can be compared and printed by the assertions.
读到 成(const std::pair<整数, 字符串>& 结果) { return {结果.first, std::string(结果.second.视图())}; }

// 一次一次读到不是 0 的状态为止。
template <class 读法>
std::vector<读到> 读尽(运行时::输入读者& 读者, 读法 读) {
  std::vector<读到> 各次;
  // Status 0 means something was read, 2 means end of input, and a negative value is an error
  // number. The final non-zero result is kept in the list, so expectations end with 尽.
  do 各次.push_back(成(读(读者)));
  while (各次.back().first == 0);
  return 各次;
}

const auto 读行 = [](运行时::输入读者& 读者) { return 读者.读一行(); };
const auto 读键 = [](运行时::输入读者& 读者) { return 读者.读按键(); };

const 读到 尽{2, ""};

struct 管道用例 {
  std::string 输入;
  std::vector<读到> 期望;
};

// 每个用例的输入一次写进管道，读尽之后再读还是尽了。
template <class 读法>
void 逐个从管道读(读法 读, const std::vector<管道用例>& 用例) {
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.输入);
    喂入管道 管道({例.输入});
    运行时::输入读者 读者(管道.读端());
    EXPECT_EQ(读尽(读者, 读), 例.期望);
    EXPECT_EQ(读(读者).first, 2);
  }
}

}  // namespace

TEST(读行, 行尾的换行与回车) {
  // An empty line and the end of input differ: "\r" gives one empty line with status 0 and then
  // the end, while "" gives the end at once.
  逐个从管道读(读行, {
      {"abc\r\nxyz\r", {{0, "abc"}, {0, "xyz"}, 尽}},  // 没有换行的最后一行也去掉结尾的回车
      {"\n\r\nx", {{0, ""}, {0, ""}, {0, "x"}, 尽}},
      {"\r", {{0, ""}, 尽}},
      {"a\rb\n", {{0, "a\rb"}, 尽}},    // 行中的回车留着
      {"a\r\r\n", {{0, "a\r"}, 尽}},    // 只去掉一个
      {"a\0b\n"s, {{0, "a\0b"s}, 尽}},  // 零字节照收
      {"", {尽}},
  });
}

TEST(读行, 一兆字节的一行从管道与文件读都完整) {
  const std::string 长行(1 << 20, 'x');
  const std::vector<读到> 期望{{0, 长行}, {0, "尾"}, 尽};
  {
    SCOPED_TRACE("管道，分段写入");
    // The second piece ends in the carriage return and the third starts with the newline, so the
    // line ending is split across writes and must still be removed whole.
    喂入管道 管道({长行.substr(0, 100000), 长行.substr(100000) + "\r", "\n尾"});
    运行时::输入读者 读者(管道.读端());
    EXPECT_EQ(读尽(读者, 读行), 期望);
  }
  {
    SCOPED_TRACE("文件");
    临时文件 文件(长行 + "\r\n尾\n");
    运行时::输入读者 读者(文件.描述符());
    EXPECT_EQ(读尽(读者, 读行), 期望);
  }
}

TEST(读行, 去掉行尾后不超过上限的照收) {
  const std::string 十个(10, 'x');
  // The limit of 10 applies to the line without its ending, so twelve raw bytes ending in \r\n
  // still fit.
  for (const std::string& 输入 : {十个 + "\n", 十个 + "\r\n", 十个 + "\r", 十个}) {
    SCOPED_TRACE(输入);
    临时文件 文件(输入);
    运行时::输入读者 读者(文件.描述符());
    EXPECT_EQ(成(读者.读一行(10)), 读到(0, 十个));
  }
}

TEST(读行死亡测试, 超过上限时中止且不等这一行读完) {
  // In the second input only one carriage return belongs to the line ending, leaving 12 bytes
  // against a limit of 10.
  for (const std::string& 输入 : {std::string(11, 'x') + "\n", std::string(11, 'x') + "\r\r\n"}) {
    SCOPED_TRACE(输入);
    临时文件 文件(输入);
    EXPECT_EXIT({ 运行时::输入读者(文件.描述符()).读一行(10); }, testing::ExitedWithCode(1),
                "^字节串长度超过运行时上限\n$");
  }
  // 写端一直开着，这一行永远没有结尾：一确定放不下就得中止，等下去就被闹钟结束。
  int 端[2];
  ASSERT_EQ(::pipe(端), 0);
  // Eleven bytes might still be ten plus a carriage return; twelve without a newline cannot fit.
  写全(端[1], std::string(12, 'x'));
  EXPECT_EXIT(
      {
        ::alarm(10);
        运行时::输入读者(端[0]).读一行(10);
      },
      testing::ExitedWithCode(1), "^字节串长度超过运行时上限\n$");
  ::close(端[0]);
  ::close(端[1]);
}

TEST(读行, 读失败给负的错误号与空串) {
  运行时::输入读者 读者(-1);
  EXPECT_EQ(成(读者.读一行()), 读到(-EBADF, ""));
  EXPECT_EQ(成(读者.读按键()), 读到(-EBADF, ""));
}

TEST(读键, 字符转义序列与单个字节) {
  // 前缀从整串截出：“字面量 + 临时串”在 GCC 12 的 -O3 下误报 -Wrestrict
  const std::string 十九个 = "[0123456789abcdefgh";
  // An escape key holds at most 16 bytes: ESC, "[", the ten digits and "abcd" fill it, and e to h
  // come out as separate keys.
  逐个从管道读(读键, {
      {"中a", {{0, "中"}, {0, "a"}, 尽}},
      {"é😀", {{0, "é"}, {0, "😀"}, 尽}},
      {"\x1b[A\x1b", {{0, "\x1b[A\x1b"}, 尽}},  // 紧跟着到的都算进这一个转义序列
      {"\x1b" + 十九个, {{0, ("\x1b" + 十九个).substr(0, 16)}, {0, "e"}, {0, "f"}, {0, "g"}, {0, "h"}, 尽}},
      {"\xe4\xb8", {{0, "\xe4\xb8"}, 尽}},  // 输入尽了：到已到的为止
      {"\x80\xbf", {{0, "\x80"}, {0, "\xbf"}, 尽}},  // 续字节不宣告什么
      // 首字节后面来的不是续字节：键到它之前为止，它开始下一个键，后面的键一个不少
      {"\xf0qqq", {{0, "\xf0"}, {0, "q"}, {0, "q"}, {0, "q"}, 尽}},
      {"\xe4\xb8q中", {{0, "\xe4\xb8"}, {0, "q"}, {0, "中"}, 尽}},
      {"\xf0\x1b[A", {{0, "\xf0"}, {0, "\x1b[A"}, 尽}},
      {"\xe4\xe4\xb8\xad", {{0, "\xe4"}, {0, "中"}, 尽}},
      {"\x03\r\n", {{0, "\x03"}, {0, "\r"}, {0, "\n"}, 尽}},
      {"", {尽}},
  });
}

TEST(读键, 分几次到的字符仍是一个键) {
  // The byte E4 announces a three-byte character, so the reader has to wait for the two late
  // continuation bytes rather than return early.
  喂入管道 管道({"\xe4", "\xb8", "\xad"}, 10ms);
  运行时::输入读者 读者(管道.读端());
  EXPECT_EQ(读尽(读者, 读键), (std::vector<读到>{{0, "中"}, 尽}));
}

TEST(读行与读键, 读行多读进来的字节留给下一次读键) {
  // The empty second piece only delays closing the pipe. ESC and what follows it make 9 bytes,
  // under the 16-byte cap, so the newline and "cd" become part of that key and nothing is left for
  // the last read.
  喂入管道 管道({"ab\nq\x1b[B中\ncd", ""}, 50ms);  // 写端还开着：等不来下文的不是缓冲里的字节
  运行时::输入读者 读者(管道.读端());
  EXPECT_EQ(成(读者.读一行()), 读到(0, "ab"));
  EXPECT_EQ(成(读者.读按键()), 读到(0, "q"));
  EXPECT_EQ(成(读者.读按键()), 读到(0, "\x1b[B中\ncd"));  // 缓冲里的字节不必等就算到了
  EXPECT_EQ(成(读者.读一行()), 尽);
}

TEST(读行与读键, 首字节后退回的字节读行也读得到) {
  // F0 calls for continuation bytes but "a" arrives. It is put back, and the next line read must
  // return it in front of "b".
  喂入管道 管道({"\xf0", "ab\ncd\n"}, 10ms);  // 首字节单独先到：后面的字节是直接读进来的
  运行时::输入读者 读者(管道.读端());
  EXPECT_EQ(成(读者.读按键()), 读到(0, "\xf0"));
  EXPECT_EQ(成(读者.读一行()), 读到(0, "ab"));
  EXPECT_EQ(成(读者.读按键()), 读到(0, "c"));
  EXPECT_EQ(成(读者.读一行()), 读到(0, "d"));
  EXPECT_EQ(成(读者.读一行()), 尽);
}

namespace {

// 测试自己开的伪终端，从端接在描述符 0 上；结束时放回原来的描述符 0。
class 伪终端 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&主端_, &从端_, nullptr, nullptr, nullptr), 0);
    // The original descriptor 0 is saved before it is replaced, and 原设置_ is taken before raw mode
    // is entered, as the reference for later comparisons.
    原输入_ = ::dup(0);
    ASSERT_GE(::dup2(从端_, 0), 0);
    原设置_ = 设置();
  }
  // Raw mode is left while descriptor 0 still refers to the pseudo-terminal; putting the old
  // descriptor back first would aim the restore at the wrong input.
  void TearDown() override {
    (void)Tovra_退出终端原始输入模式();
    ::dup2(原输入_, 0);
    ::close(原输入_);
    ::close(从端_);
    ::close(主端_);
  }
  termios 设置() const {
    termios 设{};
    EXPECT_EQ(::tcgetattr(从端_, &设), 0);
    return 设;
  }
  // Bytes written to the master side arrive at the slave as typed input.
  void 敲(std::string_view 字节) const { 写全(主端_, 字节); }

  int 主端_ = -1, 从端_ = -1, 原输入_ = -1;
  termios 原设置_{};
};

// With a null new action, sigaction only reports the current one and changes nothing.
struct sigaction 处置(int 信号) {
  struct sigaction 现{};
  ::sigaction(信号, nullptr, &现);
  return 现;
}

}  // namespace

TEST_F(伪终端, 进入后的设置只改了原始模式的那些标志) {
  ASSERT_EQ(Tovra_进入终端原始输入模式().first, 0);
  const termios 后 = 设置();
  const tcflag_t 清掉的输入标志 = BRKINT | ICRNL | INPCK | ISTRIP | IXON;
  const tcflag_t 清掉的本地标志 = ECHO | ICANON | IEXTEN | ISIG;
  // Whole flag words are compared, so changing any flag outside the listed ones also fails. Output
  // flags must stay as they were.
  EXPECT_EQ(后.c_iflag, 原设置_.c_iflag & ~清掉的输入标志);
  EXPECT_EQ(后.c_oflag, 原设置_.c_oflag);
  EXPECT_EQ(后.c_cflag, 原设置_.c_cflag | CS8);
  EXPECT_EQ(后.c_lflag, 原设置_.c_lflag & ~清掉的本地标志);
  // VMIN 1 with VTIME 0 makes a read block until at least one byte has come.
  EXPECT_EQ(后.c_cc[VMIN], 1);
  EXPECT_EQ(后.c_cc[VTIME], 0);
  EXPECT_TRUE(原设置_.c_lflag & ECHO);  // 新伪终端原本回显、按行：确实改了东西
  EXPECT_TRUE(原设置_.c_lflag & ICANON);

  ASSERT_EQ(Tovra_退出终端原始输入模式().first, 0);
  EXPECT_TRUE(测试工具::设置相同(设置(), 原设置_));
}

TEST_F(伪终端, 进入两次只保存一次且没开时退出什么也不做) {
  ASSERT_EQ(Tovra_进入终端原始输入模式().first, 0);
  termios 中途 = 设置();
  中途.c_cc[VMIN] = 7;  // 开着时别处改了设置：第二次进入不该把它当作原来的
  ASSERT_EQ(::tcsetattr(从端_, TCSANOW, &中途), 0);
  EXPECT_EQ(Tovra_进入终端原始输入模式().first, 0);
  // The 7 surviving shows that the second entry did not apply the settings again; the restore
  // below shows that it did not save them again either.
  EXPECT_EQ(设置().c_cc[VMIN], 7);
  ASSERT_EQ(Tovra_退出终端原始输入模式().first, 0);
  EXPECT_TRUE(测试工具::设置相同(设置(), 原设置_));

  termios 之后 = 设置();
  // A setting changed while raw mode is off must survive another exit call, which would otherwise
  // write back the old saved copy.
  之后.c_lflag &= ~ECHO;
  ASSERT_EQ(::tcsetattr(从端_, TCSANOW, &之后), 0);
  EXPECT_EQ(Tovra_退出终端原始输入模式().first, 0);
  EXPECT_TRUE(测试工具::设置相同(设置(), 之后));
}

TEST_F(伪终端, 按键从终端到来) {
  ASSERT_EQ(Tovra_进入终端原始输入模式().first, 0);
  struct {
    std::string 敲, 键;
  } 用例[] = {
      {"中", "中"},
      {"\x1b[A", "\x1b[A"},
      {"\x1b", "\x1b"},  // 单独的 Esc：等过 5 毫秒没有下文就是它自己
      {"x", "x"},
      {"\r", "\r"},      // 不再把回车换成换行
      {"\x03", "\x03"},  // Ctrl-C 只是一个字节，不产生信号
  };
  // Each key is read before the next is typed, so the lone ESC cannot merge with the bytes of a
  // later row.
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.敲);
    敲(例.敲);
    auto [状态, 键] = Tovra_读取终端按键();
    EXPECT_EQ(状态, 0);
    EXPECT_EQ(键.视图(), 例.键);
  }
}

TEST_F(伪终端, 开着时接管仍是默认处置的结束信号离开时放回) {
  const int 信号[] = {SIGTERM, SIGHUP, SIGINT};
  // The test changes its own process's signal handling, so the earlier actions are kept and put
  // back at the end.
  struct sigaction 原[3];
  for (int 序 = 0; 序 < 3; ++序) ::sigaction(信号[序], nullptr, &原[序]);
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGHUP, SIG_IGN);  // 被忽略的（如 nohup 下的挂断）：开着原始模式也不该因它结束
  ::signal(SIGINT, SIG_DFL);

  ASSERT_EQ(Tovra_进入终端原始输入模式().first, 0);
  EXPECT_NE(处置(SIGTERM).sa_handler, SIG_DFL);
  EXPECT_NE(处置(SIGINT).sa_handler, SIG_DFL);
  EXPECT_EQ(处置(SIGHUP).sa_handler, SIG_IGN);
  ::raise(SIGHUP);  // 还活着
  ASSERT_EQ(Tovra_退出终端原始输入模式().first, 0);
  EXPECT_EQ(处置(SIGTERM).sa_handler, SIG_DFL);
  EXPECT_EQ(处置(SIGINT).sa_handler, SIG_DFL);
  EXPECT_EQ(处置(SIGHUP).sa_handler, SIG_IGN);

  for (int 序 = 0; 序 < 3; ++序) ::sigaction(信号[序], &原[序], nullptr);
}

using 伪终端死亡测试 = 伪终端;

TEST_F(伪终端死亡测试, 被结束信号结束时先放回设置且状态仍是那个信号) {
  // Covers signals whose default action ends the process, including a real-time one; SIGRTMIN may
  // be a run-time value, so the list is built when the test runs.
  std::vector<int> 信号们 = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGABRT, SIGRTMIN + 1};
#ifndef TOVRA_SANITIZE_BUILD
  信号们.push_back(SIGSEGV);  // 消毒构建里它有消毒器的处理函数，不是默认处置
#endif
  for (int 信号 : 信号们) {
    SCOPED_TRACE(信号);
    // Exit 99 means raw mode could not be entered and 98 that the signal did not kill the child.
    // Either fails the check, which requires death by that same signal.
    EXPECT_EXIT(
        {
          ::signal(信号, SIG_DFL);
          if (Tovra_进入终端原始输入模式().first != 0) ::_exit(99);
          ::raise(信号);
          ::_exit(98);
        },
        testing::KilledBySignal(信号), "");
    // The settings belong to the terminal, which parent and child share, so the parent can see
    // what the child left behind.
    EXPECT_TRUE(测试工具::设置相同(设置(), 原设置_));
  }
}

// Ctrl-Z：停下时终端已放回原来的设置，继续后又是原始模式，之后被结束时照样放回。
TEST_F(伪终端, 停下时放回设置继续后再切回原始模式) {
  // The child uses this pipe to report that it is running again.
  int 管道[2];
  ASSERT_EQ(::pipe(管道), 0);
  const pid_t 子 = ::fork();
  ASSERT_GE(子, 0);
  if (子 == 0) {
    ::setpgid(0, 0);  // 自成一组且父进程在同一会话里：不是孤儿进程组，SIGTSTP 才真的停下
    ::signal(SIGTSTP, SIG_DFL);
    ::signal(SIGCONT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    if (Tovra_进入终端原始输入模式().first != 0) ::_exit(99);
    ::raise(SIGTSTP);
    (void)!::write(管道[1], "c", 1);  // 继续了
    for (;;) ::pause();
  }
  ::close(管道[1]);
  int 状态 = 0;
  // WUNTRACED makes waitpid return for a stopped child as well; without it this call would wait
  // for an exit that does not come.
  ASSERT_EQ(::waitpid(子, &状态, WUNTRACED), 子);
  ASSERT_TRUE(WIFSTOPPED(状态)) << 状态;
  EXPECT_EQ(WSTOPSIG(状态), SIGTSTP);
  EXPECT_TRUE(测试工具::设置相同(设置(), 原设置_));

  ::kill(子, SIGCONT);
  char 字;
  // The byte is sent after raise returns in the resumed child, so waiting for it keeps the
  // settings from being read too early.
  ASSERT_EQ(::read(管道[0], &字, 1), 1);
  ::close(管道[0]);
  const termios 继续后 = 设置();
  EXPECT_FALSE(继续后.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(继续后.c_cc[VMIN], 1);

  ::kill(子, SIGTERM);
  ASSERT_EQ(::waitpid(子, &状态, 0), 子);
  EXPECT_TRUE(WIFSIGNALED(状态) && WTERMSIG(状态) == SIGTERM) << 状态;
  EXPECT_TRUE(测试工具::设置相同(设置(), 原设置_));
}

TEST(终端, 标准输入是文件时不是终端也进不了原始模式) {
  临时文件 文件("abc\n");
  const int 原输入 = ::dup(0);
  ASSERT_GE(::dup2(文件.描述符(), 0), 0);
  EXPECT_EQ(Tovra_标准输入是终端(), 阴);
  // A regular file is refused with -ENOTTY, and since raw mode never started, leaving it succeeds
  // without doing anything.
  EXPECT_EQ(Tovra_进入终端原始输入模式().first, -ENOTTY);
  EXPECT_EQ(Tovra_退出终端原始输入模式().first, 0);
  ::dup2(原输入, 0);
  ::close(原输入);
}
