/*
 * Checks what the runtime prints to the console and how it stops on fatal errors. Values of
 * different kinds go through the generic printer, whose output on standard error is captured and
 * compared exactly, including the cut-off for deep nesting. The pen functions are checked for
 * their stream and trailing newline, and the fatal paths run in child processes so that exit code
 * or signal can be examined along with the message.
 */
#include "运行时支持库/原生/运行时栈.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "标准库/输入输出/笔.hpp"
#include "tests/输出捕获.hpp"

namespace {

// 一个三情况的标记联合：情况 1 带两个字段，情况 2 带一个，情况 3 没有字段。
enum class 示例情况 { 甲 = 1, 乙, 丙 };
// The type arguments after 示例情况 list the fields of each case in enum order, so the third case gets
// 单元 and prints as an empty tuple.
struct 示例联合 : 标记联合基<示例联合, 示例情况, std::tuple<整数, 字符串>, std::tuple<整数>, 单元> {
  using 标记联合基::标记联合基;
  static 示例联合 甲(整数 数, 字符串 串) { return 造<示例情况::甲>(数, std::move(串)); }
  static 示例联合 丙() { return 造<示例情况::丙>(); }
};

void 某函数() {}

volatile 小数 零 = 0.0;  // 不让编译器在编译期算掉 0/0

template <class T>
std::string 打印出(const T& 值) {
  return 测试工具::捕获标准错误([&] { 打印Tovra值(值); });
}

// 层层嵌套的一元组，最里面是整数（CTAD 会把 tuple(tuple) 当复制，故用 make_tuple）。
template <int 层数>
auto 嵌套() {
  if constexpr (层数 == 0)
    return 整数{1};
  else
    return std::make_tuple(嵌套<层数 - 1>());
}

TEST(值打印器, 各类值的格式) {
  char 函数址[64];
  // The address is only known at run time, so the expected text is formatted from the same
  // pointer.
  std::snprintf(函数址, sizeof 函数址, "函数指针：%p", reinterpret_cast<void*>(&某函数));
  std::string 十二层期望;
  // Depths 0 to 10 print normally, which makes eleven opening brackets; the twelfth tuple sits at
  // depth 11 and is replaced by "...".
  for (int 层 = 0; 层 <= 10; ++层) 十二层期望 += "元组(1): [";
  十二层期望 += "...";
  for (int 层 = 0; 层 <= 10; ++层) 十二层期望 += "]";

  struct {
    std::string 名;
    std::function<std::string()> 打印;
    std::string 期望;
  } 用例[] = {
      {"整数", [] { return 打印出(整数{-42}); }, "整数：-42"},
      {"整数上限", [] { return 打印出(整数{9223372036854775807}); }, "整数：9223372036854775807"},
      {"小数", [] { return 打印出(小数{2.5}); }, "小数：2.500000"},
      {"负无穷", [] { return 打印出(-std::numeric_limits<小数>::infinity()); }, "小数：-inf"},
      {"零除以零", [] { return 打印出(零 / 零); }, "小数：nan"},  // 这平台的 0/0 带符号位
      {"阳", [] { return 打印出(阳); }, "爻：阳"},
      {"阴", [] { return 打印出(阴); }, "爻：阴"},
      {"静态串", [] { return 打印出(字符串("你好")); }, "静态字节串（长度：6）"},
      {"堆串", [] { return 打印出(字符串::复制("abc")); }, "堆字节串（长度：3）"},
      {"堆字节串", [] { return 打印出(字节串::复制(std::string_view("a\0b", 3))); },
       "堆字节串（长度：3）"},
      {"单元", [] { return 打印出(单元{}); }, "元组(0): []"},
      {"对子", [] { return 打印出(std::pair(整数{1}, 阳)); }, "元组(2): [整数：1, 爻：阳]"},
      {"三元组", [] { return 打印出(std::tuple(整数{1}, 小数{0}, 字符串("x"))); },
       "元组(3): [整数：1, 小数：0.000000, 静态字节串（长度：1）]"},
      {"带字段的构造器", [] { return 打印出(示例联合::甲(7, "七")); },
       "<构造器(1)：元组(2): [整数：7, 静态字节串（长度：3）]>"},
      {"无字段的构造器", [] { return 打印出(示例联合::丙()); }, "<构造器(3)：元组(0): []>"},
      {"空值", [] { return 打印出(nullptr); }, "（空值）"},
      {"函数指针", [] { return 打印出(&某函数); }, 函数址},
      {"十二层嵌套", [] { return 打印出(嵌套<12>()); }, 十二层期望},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    EXPECT_EQ(例.打印(), 例.期望);
  }
}

TEST(值打印器, 深度从给定层数算起) {
  EXPECT_EQ(打印出(std::tuple(整数{1})), "元组(1): [整数：1]");
  // Starting at depth 10, the tuple itself still prints but its element is at 11 and is elided.
  EXPECT_EQ(测试工具::捕获标准错误([] { 打印Tovra值(std::tuple(整数{1}), 10); }), "元组(1): [...]");
  EXPECT_EQ(测试工具::捕获标准错误([] { 打印Tovra值(整数{1}, 11); }), "...");
}

TEST(值打印器, 标准函数值写成函数指针) {
  std::function<void()> 函数 = [] {};
  // The address is unpredictable, so only the prefix is compared: rfind with position 0 can match
  // at the start alone.
  EXPECT_EQ(打印出(函数).rfind("函数指针：0x", 0), 0u);
}

TEST(笔, 调试打印写标签值与换行) {
  EXPECT_EQ(测试工具::捕获标准错误([] { 标准库::输入输出::笔::调试打印("n", 整数{5}); }),
            "[Tovra通用值打印] n: 整数：5\n");
}

TEST(笔, 各输出函数的换行与去向) {
  namespace 笔 = 标准库::输入输出::笔;
  struct {
    std::string 名;
    void (*函数)(const 字符串&);
    字符串 串;
    std::string 标准输出, 标准错误;
  } 用例[] = {
      {"打印不换行", 笔::打印, "ab", "ab", ""},
      {"打印行空串", 笔::打印行, "", "\n", ""},
      {"打印行", 笔::打印行, "中文", "中文\n", ""},
      {"写也换行", 笔::写, "w", "w\n", ""},
      {"标准错误打印行", 笔::标准错误打印行, "e", "", "e\n"},
      {"零字节之后不写", 笔::打印行, "a\0b", "a\n", ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    std::string 错;
    // The captures are nested so both streams are recorded from one call, and text sent to the
    // wrong one shows up.
    const std::string 出 =
        测试工具::捕获标准输出([&] { 错 = 测试工具::捕获标准错误([&] { 例.函数(例.串); }); });
    EXPECT_EQ(出, 例.标准输出);
    EXPECT_EQ(错, 例.标准错误);
  }
}

TEST(致命停止, 报错并中止写消息并以1结束) {
  EXPECT_EXIT(报错并中止("字节串长度超过运行时上限"), testing::ExitedWithCode(1),
              "^字节串长度超过运行时上限\n$");
}

TEST(致命停止, 运行时报错并中止写消息和值后异常结束) {
  // This path ends by SIGABRT rather than exit code 1, and prints the value with no newline after
  // it. Brackets are escaped because the expectation is a regular expression.
  EXPECT_EXIT(Tovra_运行时报错并中止("内部故障", std::pair(整数{1}, 阳)),
              testing::KilledBySignal(SIGABRT), "^内部故障\n元组\\(2\\): \\[整数：1, 爻：阳\\]$");
}

TEST(致命停止, 根处理器写三行报告并以1结束) {
  EXPECT_EQ(Tovra_获取当前异常处理器(), &全局异常处理器);
  // A string value is reported as its bare text, whereas the integer below goes out with its type
  // label.
  EXPECT_EXIT(全局异常处理器(异常值(字符串("坏了"))), testing::ExitedWithCode(1),
              "^未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n坏了\n$");
  EXPECT_EXIT(全局异常处理器(异常值(整数{3})), testing::ExitedWithCode(1),
              "^未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n整数：3\n$");
}

}  // namespace
