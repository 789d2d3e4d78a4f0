/*
 * Exercises the path of a thrown value: a body runs under 尝试运行 or 内建尝试运行, something is thrown, and
 * each test checks which handler receives it and what comes back. The current handler is shared
 * state, so several tests end by checking that Tovra_获取当前异常处理器 gives 全局异常处理器 again. The last test
 * lets the second accident go past 尝试运行 and expects the process to exit.
 */
#include "标准库/语言核心/异常.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace 标准库::语言核心::异常;

// Sets the flag on destruction, which shows that the body's locals were unwound; the flag must
// outlive the object.
struct 离开时置位 {
  bool& 标志;
  ~离开时置位() { 标志 = true; }
};

TEST(尝试运行, 事故时返回处理器对消息的结果并放弃体的其余部分) {
  bool 走到了后面 = false, 局部已析构 = false;
  std::string 结果 = 尝试运行(
      [&]() -> std::string {
        离开时置位 守{局部已析构};
        发生事故("索引异常");
        走到了后面 = true;
        return "体";
      },
      [](const 字符串& 消息) { return "接住：" + std::string(消息.视图()); });
  EXPECT_EQ(结果, "接住：索引异常");
  EXPECT_FALSE(走到了后面);
  EXPECT_TRUE(局部已析构);
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);
}

TEST(尝试运行, 体正常返回时返回体的值并放回处理器) {
  异常处理器 体内的 = nullptr;
  整数 结果 = 尝试运行(
      [&](单元) {
        体内的 = Tovra_获取当前异常处理器();
        return 整数{5};
      },
      [](const 字符串&) { return 整数{-1}; });
  EXPECT_EQ(结果, 5);
  EXPECT_NE(体内的, &全局异常处理器);
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);

  bool 处理了 = false;
  尝试运行([] {}, [&](const 字符串&) { 处理了 = true; });
  EXPECT_FALSE(处理了);
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);
}

TEST(尝试运行, 处理器自己抛出的值去往外层的尝试) {
  std::string 结果 = 尝试运行(
      [&]() -> std::string {
        尝试运行([]() -> 整数 { 发生事故("里面"); },
                 [&](const 字符串& 消息) -> 整数 {
                   发生事故(字符串::复制("处理" + std::string(消息.视图()) + "时又出事"));
                 });
        return "没接住";
      },
      [](const 字符串& 消息) { return std::string(消息.视图()); });
  EXPECT_EQ(结果, "处理里面时又出事");
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);
}

TEST(尝试运行, 不是消息的值只由内建尝试运行接住) {
  整数 结果 = 内建尝试运行(std::pair(
      [] {
        return 尝试运行([]() -> 整数 { 抛出异常(整数{7}); }, [](const 字符串&) { return 整数{0}; });
      },
      [](const 异常值& 值) {
        const 整数* 数 = 值.取<整数>();
        // 7 * 10 gives 70; the inner handler would have returned 0 and so made the result -1 or 0,
        // not 70.
        return 数 ? *数 * 10 : 整数{-1};
      }));
  EXPECT_EQ(结果, 70);
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);
}

TEST(尝试运行, 抛出的文字常量当作消息) {
  std::string 结果 = 尝试运行([]() -> std::string { 抛出异常("文字"); },
                              [](const 字符串& 消息) { return std::string(消息.视图()); });
  EXPECT_EQ(结果, "文字");
}

TEST(尝试运行, 之后的事故又到根处理器) {
  EXPECT_EXIT(
      {
        尝试运行([] { 发生事故("先被接住"); }, [](const 字符串&) {});
        发生事故("第二次");
      },
      testing::ExitedWithCode(1),
      "^未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n第二次\n$");
}

}  // namespace
