// 收下几 GiB、来回几百 MiB：各要几秒到十来秒，标为慢测试。
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "标准库/操作系统/子进程.hpp"
#include "tests/描述符计数.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

// 恰好到上限的一路收得下；再多一个字节就不再读，关掉管道，等写个不停的子进程因断管结束，
// 然后以上限消息中止：内存不会跟着一个写不完的子进程无限长下去。
void 收到上限再往上() {
  auto [成功, 输出, 错误输出] = 获取输出("head", 列<字符串>::从向量({"-c", "4294967294", "/dev/zero"}));
  if (!成功 || 输出.大小() != 4294967294u || !错误输出.为空()) std::_Exit(3);
  // Drop the first result, almost 4 GiB, before the second run builds up another of that size.
  输出 = 字符串();
  (void)获取输出("cat", 列<字符串>::从向量({"/dev/zero"}));
  // Reached only if the second capture returns; the test expects 1, so 4 makes it fail.
  std::_Exit(4);
}

TEST(子进程慢测试, 一路输出到串长度上限为止) {
  EXPECT_EXIT(收到上限再往上(), testing::ExitedWithCode(1), "^字节串长度超过运行时上限\n$");
}

// 256 MiB 写进 cat 的同时收下它的 256 MiB：两边都不堵，字节一个不差，描述符一个不留。
TEST(子进程慢测试, 大块输入经过cat原样回来) {
  std::string 图;
  图.resize(std::size_t{256} << 20);
  // The quotient shifts the pattern every 4093 bytes. With the product alone it would repeat every
  // 256 bytes, and a lost or swapped 4096-byte block would go unnoticed.
  for (std::size_t 位 = 0; 位 < 图.size(); ++位) 图[位] = static_cast<char>((位 * 131 + 位 / 4093) & 0xFF);
  const 字节串 输入 = 字节串::复制(图);
  const int 描述符数 = 测试工具::打开的描述符数();
  const 结果 运行的 = 运行子进程("cat", {}, {.输入 = 输入});
  EXPECT_EQ(运行的.退出状态, 0);
  EXPECT_TRUE(运行的.失败说明.为空());
  EXPECT_EQ(运行的.标准输出.大小(), 图.size());
  EXPECT_TRUE(运行的.标准输出.视图() == 图);
  EXPECT_EQ(运行的.标准错误.视图(), "");
  EXPECT_EQ(测试工具::打开的描述符数(), 描述符数);
}

}  // namespace
