// 收下几 GiB：各要十来秒，标为慢测试。
#include <gtest/gtest.h>

#include <cstdlib>

#include "标准库/操作系统/子进程.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

// 恰好到上限的一路收得下；再多一个字节就不再读，关掉管道，等写个不停的子进程因断管结束，
// 然后以上限消息中止：内存不会跟着一个写不完的子进程无限长下去。
void 收到上限再往上() {
  auto [成功, 输出, 错误输出] = 获取输出("head", 列<字符串>::从向量({"-c", "4294967294", "/dev/zero"}));
  if (!成功 || 输出.大小() != 4294967294u || !错误输出.为空()) std::_Exit(3);
  输出 = 字符串();
  (void)获取输出("cat", 列<字符串>::从向量({"/dev/zero"}));
  std::_Exit(4);
}

TEST(子进程慢测试, 一路输出到串长度上限为止) {
  EXPECT_EXIT(收到上限再往上(), testing::ExitedWithCode(1), "^字节串长度超过运行时上限\n$");
}

}  // namespace
