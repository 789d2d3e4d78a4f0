// 进程模块里不结束进程的几个：单调时钟，描述符上限。改上限的在子进程里做，不动测试进程自己的。
#include "标准库/操作系统/进程.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace 标准库::操作系统::进程;

TEST(进程, 单调毫秒数不往回走) {
  const 整数 前 = 单调毫秒数();
  ::usleep(20000);
  EXPECT_GE(单调毫秒数() - 前, 19);
}

TEST(进程, 提高描述符上限把软上限提到硬上限) {
  rlimit 原来{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &原来), 0);
  if (原来.rlim_max < 64) GTEST_SKIP() << "硬上限太小，压不下软上限来试";
  const auto 在子进程里 = [&] {
    // Only the soft limit drops to 32. The hard limit stays, since an unprivileged process could
    // not raise it again.
    const rlimit 压低{32, 原来.rlim_max};
    // Exit code 3 tells a failed setup apart from the 1 that reports a wrong result.
    if (::setrlimit(RLIMIT_NOFILE, &压低) != 0) std::_Exit(3);
    const auto [状态, 软] = 提高描述符上限();
    rlimit 现在{};
    ::getrlimit(RLIMIT_NOFILE, &现在);
    const bool 提到了 = 状态 == 0 && 现在.rlim_cur == 原来.rlim_max && 现在.rlim_max == 原来.rlim_max &&
                       软 == static_cast<整数>(现在.rlim_cur);
    // 已经到了时不动，照样答现在的软上限
    const auto [再状态, 再软] = 提高描述符上限();
    // The child reports only through its exit code: 0 needs both the raise and the repeated call
    // to succeed.
    std::_Exit(提到了 && 再状态 == 0 && 再软 == 软 ? 0 : 1);
  };
  if (原来.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "硬上限不限：软上限提到的是 nr_open，不是硬上限";
  EXPECT_EXIT(在子进程里(), testing::ExitedWithCode(0), "");
}
