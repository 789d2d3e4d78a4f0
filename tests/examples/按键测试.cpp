// 按键示例当子进程跑：--行 从管道与文件读；不带参数时跑在测试自己开的伪终端里，
// 从主端敲键、读它写出的行，结束（正常、退出、未接住的事故、SIGTERM）之后从从端读回设置。
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include "tests/工具/子进程.hpp"
#include "tests/终端测试工具.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using 测试工具::临时文件;
using 测试工具::结局;
using 测试工具::写全;

// Input reaches the example through pipes, files or a pseudo-terminal, and the tests check its
// output and the way it ends. For terminal tests the fixtures open both ends, run the example on
// the slave end and wait for its help line before any key is sent. The test keeps its own slave
// descriptor, so it can compare the settings with the saved ones after the child is gone. 读到出现 and
// 等结束 give up after five seconds.
const std::string 示例 = std::string(TOVRA_BUILD_DIR) + "/examples/按键";

// 等子进程结束，最多五秒；到时还没结束就杀掉（测试随之失败，不会挂住）。
结局 等结束(pid_t 子) { return 测试工具::等结束(子, std::chrono::seconds(5)); }

// 读伪终端的主端，接在 输出 后面，直到其中出现 文字；最多等五秒。
bool 读到出现(int 主端, std::string& 输出, std::string_view 文字) {
  const auto 期限 = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The text is looked for before reading, so something that arrived with an earlier block is
  // found without waiting.
  while (输出.find(文字) == std::string::npos) {
    const auto 剩 = std::chrono::duration_cast<std::chrono::milliseconds>(期限 - std::chrono::steady_clock::now());
    pollfd 项{主端, POLLIN, 0};
    if (剩.count() <= 0 || ::poll(&项, 1, static_cast<int>(剩.count())) <= 0) return false;
    char 块[4096];
    const ssize_t 数 = ::read(主端, 块, sizeof 块);
    if (数 <= 0) return false;
    输出.append(块, static_cast<std::size_t>(数));
  }
  return true;
}

pid_t 启动(const std::vector<std::string>& 参数, int 入, int 出, int 错) {
  std::vector<std::string> 全部{示例};
  全部.insert(全部.end(), 参数.begin(), 参数.end());
  return 测试工具::启动子进程(全部, {入, 出, 错});
}

}  // namespace

TEST(按键示例, 逐行读管道与文件并写回字节长度与行) {
  const std::string 长行(1 << 20, 'x');
  const std::string 输入 = "abc\r\n\n中文\n" + 长行 + "\n" + "xyz\r";
  // Lengths are bytes without the line ending: 中文 counts 6, and the carriage return after abc is
  // dropped. The last line has no newline but is still written, also without its carriage return.
  const std::string 期望 = "3\tabc\n0\t\n6\t中文\n1048576\t" + 长行 + "\n3\txyz\n";
  {
    SCOPED_TRACE("管道");
    // Close-on-exec keeps the pipe's write end out of the example; holding it there would keep end
    // of input from ever arriving.
    int 管[2];
    ASSERT_EQ(::pipe2(管, O_CLOEXEC), 0);
    临时文件 出, 错;
    pid_t 子 = 启动({"--行"}, 管[0], 出.描述符(), 错.描述符());
    ::close(管[0]);
    // The megabyte line is larger than a default pipe buffer, so the child must already be
    // reading. Its output goes to a file, where it cannot stall.
    写全(管[1], 输入);
    ::close(管[1]);
    结局 结果 = 等结束(子);
    EXPECT_EQ(结果.状态, 0);
    EXPECT_TRUE(出.内容() == 期望);  // 一兆字节的不同之处 EXPECT_EQ 印不清楚
    EXPECT_EQ(错.内容(), "");
  }
  // The empty file must give no output at all, not one empty line.
  for (const std::string& 文件内容 : {输入, std::string()}) {
    SCOPED_TRACE("文件，长 " + std::to_string(文件内容.size()));
    临时文件 入(文件内容), 出, 错;
    结局 结果 = 等结束(启动({"--行"}, 入.描述符(), 出.描述符(), 错.描述符()));
    EXPECT_EQ(结果.状态, 0);
    EXPECT_TRUE(出.内容() == (文件内容.empty() ? "" : 期望));
  }
}

TEST(按键示例, 标准输入不是终端时说明并以1结束) {
  临时文件 入, 出, 错;
  结局 结果 = 等结束(启动({}, 入.描述符(), 出.描述符(), 错.描述符()));
  EXPECT_EQ(结果.状态, 1);
  EXPECT_EQ(出.内容(), "");
  EXPECT_EQ(错.内容(), "按键：标准输入不是终端，切换不了原始输入模式（逐行读请用 按键 --行）\n");
}

namespace {

// 测试自己开的伪终端，示例跑在从端上（它的控制终端）；测试留着从端读设置。
class 终端里的按键 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&主端_, &从端_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::tcgetattr(从端_, &原设置_), 0);
    // The child drops the master end, and login_tty starts a new session with the slave end as
    // controlling terminal and standard streams.
    子_ = 测试工具::启动子进程({示例}, {}, [this] {
      ::close(主端_);
      return ::login_tty(从端_) == 0;
    });
    ASSERT_GT(子_, 0);
    ASSERT_TRUE(等到("q 结束")) << 输出_;  // 说明行出来时已在原始模式：这之前敲的键会被丢掉
  }
  void TearDown() override {
    // waitpid gives 0 while the child is still running. If the test has already waited for it, the
    // call fails and no signal goes to a number that may have been reused.
    if (子_ > 0 && ::waitpid(子_, nullptr, WNOHANG) == 0) {
      ::kill(子_, SIGKILL);
      ::waitpid(子_, nullptr, 0);
    }
    ::close(主端_);
    ::close(从端_);
  }

  bool 等到(std::string_view 文字) { return 读到出现(主端_, 输出_, 文字); }
  void 敲(std::string_view 字节) const { 写全(主端_, 字节); }
  bool 设置已复原() const {
    termios 现{};
    return ::tcgetattr(从端_, &现) == 0 && 测试工具::设置相同(现, 原设置_);
  }
  bool 在原始模式() const {
    termios 现{};
    // Raw mode is recognised by echo, line editing and signal keys all being off.
    return ::tcgetattr(从端_, &现) == 0 && !(现.c_lflag & (ECHO | ICANON | ISIG));
  }

  int 主端_ = -1, 从端_ = -1;
  pid_t 子_ = -1;
  termios 原设置_{};
  std::string 输出_;
};

}  // namespace

TEST_F(终端里的按键, 每个键写出字节与名字按q正常结束后设置复原) {
  EXPECT_TRUE(在原始模式());
  struct {
    std::string_view 敲, 行;
  } 用例[] = {
      {"\x1b[A", "1b 5b 41  上箭头\r\n"}, {"\x1b[D", "1b 5b 44  左箭头\r\n"},
      {"\r", "0d  回车\r\n"},             {"\x7f", "7f  退格\r\n"},
      {"\x1b", "1b  Esc\r\n"},            {"中", "e4 b8 ad  汉字「中」\r\n"},
      {"a", "61  字符「a」\r\n"},         {"\x1b[3~", "1b 5b 33 7e  Delete\r\n"},
      {"\x01", "01  Ctrl-A\r\n"},         {"\xc3\xa9", "c3 a9  字符「é」\r\n"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.行);
    敲(例.敲);
    EXPECT_TRUE(等到(例.行)) << 输出_;  // 等它写出来再敲下一个：单独的 Esc 不与下一个键连在一起
  }
  敲("q");
  结局 结果 = 等结束(子_);
  EXPECT_EQ(结果.状态, 0);
  EXPECT_TRUE(设置已复原());
}

TEST_F(终端里的按键, 按CtrlC经退出以130结束后设置复原) {
  // With signal keys off, the terminal delivers this as an ordinary byte and sends no SIGINT. The
  // example therefore exits with 130, which is 128 plus 2, instead of dying by the signal.
  敲("\x03");
  结局 结果 = 等结束(子_);
  EXPECT_EQ(结果.状态, 130);
  EXPECT_TRUE(设置已复原());
}

TEST_F(终端里的按键, 事故写一行原因以1结束后设置复原) {
  敲("\x1c");
  EXPECT_TRUE(等到("按键：按下了 Ctrl-\\\r\n")) << 输出_;
  结局 结果 = 等结束(子_);
  EXPECT_EQ(结果.状态, 1);
  EXPECT_EQ(输出_.find("未捕捉"), std::string::npos) << 输出_;  // 不是根处理器的三行报告
  EXPECT_TRUE(设置已复原());
}

// 单独的首字节（F0）之后的 q 不被它吞掉：F0 是一个键，q 照样结束。
TEST_F(终端里的按键, 单独的首字节之后的q照样结束) {
  敲("\xf0q");
  EXPECT_TRUE(等到("f0\r\n")) << 输出_;
  结局 结果 = 等结束(子_);
  EXPECT_EQ(结果.状态, 0);
  EXPECT_TRUE(设置已复原());
}

TEST_F(终端里的按键, 被SIGTERM结束时设置复原且状态显示这个信号) {
  ASSERT_EQ(::kill(子_, SIGTERM), 0);
  结局 结果 = 等结束(子_);
  // The example must really die by SIGTERM after restoring the settings; an ordinary exit would
  // leave 信号 empty.
  EXPECT_EQ(结果.信号, SIGTERM);
  EXPECT_TRUE(设置已复原());
}

namespace {

// 像有作业控制的壳那样跑示例：壳是伪终端上的会话首进程，示例在自己的进程组里、是前台；
// 示例停下时壳收回前台并放回自己的设置，示例就在后台了。壳经一条管道报上示例的进程号与每次停下。
class 壳下的按键 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&主端_, &从端_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::tcgetattr(从端_, &原设置_), 0);
    int 报告[2];
    ASSERT_EQ(::pipe2(报告, O_CLOEXEC), 0);
    const char* 程序 = 示例.c_str();
    // The forked process becomes the shell and leaves through _exit in each branch, so it does not
    // go on running tests. Statuses 120, 121 and 127 mark failed steps in its own setup or
    // waiting.
    壳_ = ::fork();
    if (壳_ == 0) {
      ::close(主端_);
      ::close(报告[0]);
      if (::login_tty(从端_) != 0) ::_exit(120);
      ::signal(SIGTTOU, SIG_IGN);  // 壳在后台时也要收回前台
      // The settings are saved before the example starts, because it switches the terminal to raw
      // mode.
      termios 壳的设置;
      ::tcgetattr(0, &壳的设置);
      const pid_t 子 = ::fork();
      // Both processes call setpgid, so the group exists whichever runs first. SIGTTOU is still
      // ignored while the child takes the foreground from the background; it is reset afterwards
      // because an ignored signal stays ignored across exec.
      if (子 == 0) {
        ::setpgid(0, 0);
        ::tcsetpgrp(0, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::execl(程序, 程序, static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::setpgid(子, 子);
      写全(报告[1], std::string_view(reinterpret_cast<const char*>(&子), sizeof 子));
      for (;;) {
        int 等 = 0;
        // WUNTRACED makes the call return when the example stops, not just when it ends.
        if (::waitpid(子, &等, WUNTRACED) != 子) ::_exit(121);
        if (WIFSTOPPED(等)) {
          ::tcsetpgrp(0, ::getpgrp());
          ::tcsetattr(0, TCSADRAIN, &壳的设置);
          写全(报告[1], "停");
          continue;
        }
        ::_exit(WIFSIGNALED(等) ? 100 + WTERMSIG(等) : WEXITSTATUS(等));
      }
    }
    ::close(报告[1]);
    报告_ = 报告[0];
    ASSERT_GT(壳_, 0);
    // The test closed its write end beforehand, so if the shell dies early this read ends short
    // instead of hanging.
    ASSERT_EQ(::read(报告_, &子_, sizeof 子_), static_cast<ssize_t>(sizeof 子_));
    ASSERT_TRUE(等到("q 结束"));
  }
  void TearDown() override {
    // The example is the shell's child, so the test can kill both but can wait for the shell
    // alone.
    for (pid_t 号 : {子_, 壳_})
      if (号 > 0) ::kill(号, SIGKILL);
    if (壳_ > 0) ::waitpid(壳_, nullptr, 0);
    for (int 描述符 : {主端_, 从端_, 报告_}) ::close(描述符);
  }

  bool 等到(std::string_view 文字) { return 读到出现(主端_, 输出_, 文字); }
  // 壳报上示例停下了（最多等五秒）。
  bool 等到停下() {
    pollfd 项{报告_, POLLIN, 0};
    char 字[sizeof "停"];
    // The report is the three UTF-8 bytes of 停; sizeof counts the closing zero too, hence the
    // minus one.
    return ::poll(&项, 1, 5000) == 1 && ::read(报告_, 字, sizeof "停" - 1) == static_cast<ssize_t>(sizeof "停" - 1);
  }

  int 主端_ = -1, 从端_ = -1, 报告_ = -1;
  pid_t 壳_ = -1, 子_ = -1;
  termios 原设置_{};
  std::string 输出_;
};

}  // namespace

// 停下后在后台收到 SIGTERM、再继续：放回设置不能让它因在后台动终端（SIGTTOU）再停住，
// 它照样以 SIGTERM 结束；前台这时是壳的，壳的设置也不被它改掉。
TEST_F(壳下的按键, 停下后在后台被SIGTERM结束而不再停住) {
  ASSERT_EQ(::kill(子_, SIGSTOP), 0);
  // Waiting here ensures that the shell has taken back the foreground and its settings before the
  // next signal is sent.
  ASSERT_TRUE(等到停下());
  // SIGTERM stays pending while the process is stopped and takes effect after SIGCONT.
  ASSERT_EQ(::kill(子_, SIGTERM), 0);
  ASSERT_EQ(::kill(子_, SIGCONT), 0);
  const 结局 结果 = 等结束(壳_);
  // The shell has been waited for, and -1 makes TearDown leave that number alone.
  壳_ = -1;
  // The shell reports death by a signal as 100 plus its number, here 115.
  EXPECT_EQ(结果.状态, 100 + SIGTERM);
  termios 现{};
  ASSERT_EQ(::tcgetattr(从端_, &现), 0);
  EXPECT_TRUE(测试工具::设置相同(现, 原设置_));
}
