// 协程里的 异步运行子进程：一百个同时跑、同一调度器上的回声照样来回；选项与结果同 运行子进程；
// 任务被取消时子进程被结束并收走，描述符一个不留。
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "标准库/操作系统/子进程.hpp"
#include "标准库/网络/异步传输控制协议.hpp"
#include "tests/工具/协程回声.hpp"
#include "tests/工具/进程状态.hpp"
#include "tests/描述符计数.hpp"
#include "tests/标准库/操作系统/子进程测试图样.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 子进程 = 标准库::操作系统::子进程;
using 标准库::网络::异步传输控制协议::连接;
using namespace std::chrono_literals;
using 异步::协程;
using 时钟 = std::chrono::steady_clock;

整数 毫秒(时钟::duration 时长) { return std::chrono::duration_cast<std::chrono::milliseconds>(时长).count(); }

列<字符串> 壳命令(std::string_view 命令) { return 列<字符串>::从向量({"-c", 字符串::复制(命令)}); }

// The result goes through a reference, so the caller's slot must outlive the coroutine.
协程<void> 跑一个(子进程::结果& 出) {
  出 = co_await 子进程::异步运行子进程("sh", 壳命令("sleep 0.2; echo x"));
}

struct 一百个的经过 {
  // Sized to 100 up front and never resized, since every running coroutine holds a reference to
  // one element.
  std::vector<子进程::结果> 结果 = std::vector<子进程::结果>(100);
  整数 用时毫秒 = 0;
  测试工具::回声经过 回声;
};

协程<void> 一边回声一边跑一百个(一百个的经过& 经过) {
  const 连接 听 = 连接::监听("127.0.0.1", 0, 16).取出();
  const auto 服务器 = 异步::派生协程(测试工具::回声服务器(听));
  const auto 客户 = 异步::派生协程(测试工具::回声客户(听.本地端口().值(), 经过.回声));
  co_await 异步::睡眠(50ms);  // 回声先来回起来
  const auto 起 = 时钟::now();
  std::vector<异步::异步任务<单元>> 各个;
  // All hundred are started before the first is awaited; awaiting inside this loop would run them
  // one after another, about 20 seconds in total.
  for (auto& 出 : 经过.结果) 各个.push_back(异步::派生协程(跑一个(出)));
  for (const auto& 一个 : 各个) co_await 一个;
  经过.用时毫秒 = 毫秒(时钟::now() - 起);
  // Stopping the echo only after the last child is collected makes its statistics cover the whole
  // run, and awaiting the client lets it finish before they are read.
  经过.回声.停 = true;
  co_await 客户;
}

}  // namespace

TEST(异步运行子进程, 一百个同时跑而回声照样来回) {
  异步::初始化();
  // Counted after the initialisation, so whatever that opens belongs to the baseline.
  const int 描述符数 = 测试工具::打开的描述符数();
  一百个的经过 经过;
  异步::运行协程(一边回声一边跑一百个(经过));
  for (const auto& 结果 : 经过.结果) {
    EXPECT_EQ(结果.退出状态, 0) << 结果.失败说明.数据();
    EXPECT_EQ(结果.标准输出.视图(), "x\n");
  }
  EXPECT_LT(经过.用时毫秒, 5000);  // 一个接一个要 100 × 0.2 秒
  EXPECT_GE(经过.回声.来回数, 10);
  EXPECT_LT(经过.回声.最长间隔毫秒, 1000);  // 派生一阵一阵地做（量到的是几十毫秒）；子进程在这个线程上一个个跑完时是好几秒
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
}

TEST(异步运行子进程, 选项与结果同运行子进程) {
  异步::初始化();
  // 3 MiB is far more than a pipe holds by default. With cat echoing it back, writing all the
  // input before reading any output would block both sides.
  const std::string 大输入 = 图样(1, 3 << 20);
  struct {
    const char* 名;
    字符串 程序;
    列<字符串> 参数;
    子进程::选项 各选项;
  } 用例[] = {
      {"几 MiB 的输入边写边读", "cat", {}, {.输入 = 字节串::复制(大输入)}},
      {"两路与退出状态", "sh", 壳命令("echo 出; echo 错 >&2; exit 3"), {}},
      {"环境与工作目录", "sh", 壳命令("echo \"$PWD $甲\""),
       {.环境 = 列<子进程::环境项>::从向量({{"甲", 字符串("一")}}), .工作目录 = 字符串("/tmp")}},
      {"时限", "sh", 壳命令("echo 早; sleep 5"), {.时限毫秒 = 200}},
      {"不收下", "sh", 壳命令("echo 出; exit 4"), {.标准输出 = 子进程::输出接法::丢弃}},
      {"派生失败", "不存在的程序-异步运行子进程测试", {}, {}},
      {"环境名不对", "true", {}, {.环境 = 列<子进程::环境项>::从向量({{"A=B", 字符串("1")}})}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    const 子进程::结果 同步的 = 子进程::运行子进程(例.程序, 例.参数, 例.各选项);
    // The synchronous run supplies the expected values, so this checks that the two agree, not
    // what each value should be.
    const 子进程::结果 异步的 = 异步::运行协程(子进程::异步运行子进程(例.程序, 例.参数, 例.各选项));
    EXPECT_EQ(异步的.退出状态, 同步的.退出状态);
    EXPECT_EQ(bool(异步的.已派生), bool(同步的.已派生));
    EXPECT_TRUE(异步的.标准输出.视图() == 同步的.标准输出.视图());
    EXPECT_EQ(异步的.标准错误.视图(), 同步的.标准错误.视图());
    EXPECT_EQ(bool(异步的.超时了), bool(同步的.超时了));
    EXPECT_EQ(异步的.错误号, 同步的.错误号);
    EXPECT_EQ(异步的.失败说明.视图(), 同步的.失败说明.视图());
  }
}

namespace {

// 跑 sh，它把自己的进程号写进 报告 再睡；写好之后取消跑它的任务。
协程<void> 跑到被取消(const std::string& 报告, 子进程::选项 各选项, 整数& 取消用时毫秒) {
  // The shell writes its own number first and that of the background sleep second, and `wait`
  // keeps it alive until the cancellation.
  const auto 任务 = 异步::派生协程(
      子进程::异步运行子进程("sh", 壳命令("echo $$ > '" + 报告 + "'; sleep 30 & echo $! >> '" + 报告 + "'; wait"),
                             各选项));
  // Polls for at most 200 × 10 ms, about 2 seconds; a missing file and an empty one both peek as
  // EOF.
  for (int 次 = 0; 次 < 200 && std::ifstream(报告).peek() == EOF; ++次) co_await 异步::睡眠(10ms);
  co_await 异步::睡眠(50ms);  // 第二行（后台的 sleep）也写好
  const auto 起 = 时钟::now();
  (void)异步::取消(任务);
  取消用时毫秒 = 毫秒(时钟::now() - 起);
}

}  // namespace

TEST(异步运行子进程, 任务被取消时子进程被结束并收走) {
  异步::初始化();
  const std::string 报告 = "/tmp/异步运行子进程" + std::to_string(::getpid());
  struct {
    const char* 名;
    子进程::选项 各选项;
    bool 后台的也结束;
  } 用例[] = {
      {"不限时：只结束它自己", {}, false},
      {"有时限：整个进程组", {.时限毫秒 = 60000}, true},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    // A report left by the previous case would end the polling at once, and the task could be
    // cancelled before the new shell has written its numbers.
    std::remove(报告.c_str());
    const int 描述符数 = 测试工具::打开的描述符数();
    整数 用时 = -1;
    异步::运行协程(跑到被取消(报告, 例.各选项, 用时));
    std::vector<pid_t> 号;
    {
      std::ifstream 流(报告);  // 数描述符之前关上
      for (long 一个; 流 >> 一个;) 号.push_back(static_cast<pid_t>(一个));
    }
    ASSERT_EQ(号.size(), 2u);
    EXPECT_TRUE(测试工具::都结束了({号[0]}));
    EXPECT_EQ(测试工具::都结束了({号[1]}, 200ms), 例.后台的也结束);
    EXPECT_LT(用时, 5000);  // 不等子进程自己睡完（三十秒）
    EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
    // Without a time limit the background sleep outlives the cancellation, so it is ended here
    // instead of lingering for up to thirty seconds.
    if (!例.后台的也结束) ::kill(号[1], SIGKILL);
  }
  std::remove(报告.c_str());
}
