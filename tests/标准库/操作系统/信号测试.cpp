// 停止信号交给协程：先到的不丢、期限、放开之后回到原来的处理。信号是发给本进程的真信号。
#include "标准库/操作系统/信号.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <vector>

#include "tests/工具/事故消息.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
namespace 信号 = 标准库::操作系统::信号;
using namespace std::chrono_literals;
using 异步::协程;
using 异步::异步结果;
using 测试工具::事故消息;

class 停止信号 : public testing::Test {
 protected:
  void SetUp() override { 异步::初始化(); }
  void TearDown() override {
    // Runs after each test, including those that already let go and the last one, which catches
    // nothing in this process, so letting go has to be harmless when nothing is caught.
    信号::放开停止信号();
    异步::初始化();
  }
};

// 等一个停止信号，至多 限。
异步结果<整数> 等一个(异步::期限 限 = {}) {
  return 异步::运行协程([](异步::期限 期) -> 协程<异步结果<整数>> {
    co_return co_await 信号::等停止信号(期);
  }(限));
}

}  // namespace

TEST_F(停止信号, 先到的信号按次序取走) {
  信号::接住停止信号();
  信号::接住停止信号();  // 再接一次也无妨
  ASSERT_EQ(std::raise(SIGINT), 0);  // 进程没有结束：接住了
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(等一个(), 异步结果<整数>::成功(SIGINT));
  EXPECT_EQ(等一个(), 异步结果<整数>::成功(SIGTERM));
  // Two raises gave two results, so the queue is empty now and the wait ends at its 50 ms limit. A
  // signal recorded twice by the repeated catch above would show up here instead.
  EXPECT_EQ(等一个(50ms), 异步结果<整数>::已超时());
}

TEST_F(停止信号, 等着的协程被信号叫醒而别的协程照跑) {
  信号::接住停止信号();
  std::vector<int> 次序;
  const auto 结果 = 异步::运行协程([](std::vector<int>& 记) -> 协程<异步结果<整数>> {
    const auto 发信号的 = 异步::派生协程([](std::vector<int>& 记) -> 协程<void> {
      co_await 异步::睡眠(20ms);
      记.push_back(1);
      std::raise(SIGTERM);
    }(记));
    auto 收到 = co_await 信号::等停止信号(5s);
    记.push_back(2);
    co_await 发信号的;
    co_return 收到;
  }(次序));
  EXPECT_EQ(结果, 异步结果<整数>::成功(SIGTERM));
  // The 1 is pushed before the raise and the 2 after the wait wakes. Had the wait blocked the
  // thread, the sleeper could not have run and the result would not be SIGTERM.
  EXPECT_EQ(次序, (std::vector<int>{1, 2}));
}

TEST_F(停止信号, 放开之后回到原来的处理) {
  using 处理函数 = void (*)(int);
  // Static, because a lambda with a capture cannot turn into the plain function pointer that
  // signal takes.
  static int 原来的收到 = 0;
  const 处理函数 原来的 = [](int) { ++原来的收到; };
  ASSERT_NE(std::signal(SIGINT, 原来的), SIG_ERR);
  信号::接住停止信号();
  std::raise(SIGINT);
  EXPECT_EQ(原来的收到, 0);
  信号::放开停止信号();  // 还没取走的那个丢掉，不交给原来的处理
  EXPECT_EQ(原来的收到, 0);
  std::raise(SIGINT);
  EXPECT_EQ(原来的收到, 1);
  std::signal(SIGINT, SIG_DFL);
  // The default action of SIGTERM ends the process, so this part runs in a death-test child.
  EXPECT_EXIT(
      {
        信号::接住停止信号();
        信号::放开停止信号();
        std::raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST_F(停止信号, 等着时放开就以已关闭醒来) {
  信号::接住停止信号();
  const auto 结果 = 异步::运行协程([]() -> 协程<异步结果<整数>> {
    const auto 放开的 = 异步::派生协程([]() -> 协程<void> {
      co_await 异步::睡眠(20ms);
      信号::放开停止信号();
    }());
    co_return co_await 信号::等停止信号(5s);
  }());
  EXPECT_EQ(结果, 异步结果<整数>::已关闭());
}

TEST_F(停止信号, 没有接住就等是调用者的错) {
  EXPECT_EQ(事故消息([] { (void)等一个(); }), "等停止信号之前要先调用 接住停止信号");
}
