// 笔的输入成员：描述符 0、1 临时换成文件或测试自己开的伪终端，看它们答什么。
// 换着的时候不做断言：断言失败的消息要写到标准输出。
#include "标准库/输入输出/笔.hpp"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/终端测试工具.hpp"

#include <string>
#include <utility>
#include <vector>

namespace 笔 = 标准库::输入输出::笔;

namespace {

// 跑 做() 时描述符 描述符 换成 换成，之后换回。
template <class 函数>
void 换着(int 描述符, int 换成, 函数&& 做) {
  // The duplicate keeps the original target open while dup2 points the descriptor elsewhere, so it
  // can be put back afterwards.
  const int 原 = ::dup(描述符);
  ASSERT_GE(原, 0);
  ASSERT_GE(::dup2(换成, 描述符), 0);
  做();
  ::dup2(原, 描述符);
  ::close(原);
}

// Copies the text into std types, so the results can be compared as one vector after the swap is
// undone.
std::pair<bool, std::string> 看(const std::pair<爻, 字符串>& 结果) {
  return {static_cast<bool>(结果.first), std::string(结果.second.视图())};
}

}  // namespace

// 别名只是同一个定义的另一个名字：行为由本名的测试管着。
TEST(笔, 写是打印行的别名) { EXPECT_EQ(&笔::写, &笔::打印行); }

TEST(笔, 标准输入是文件时不是终端但读得到行与键) {
  测试工具::临时文件 文件("abc\r\nq");
  // Both start with the opposite of the expected value, so a call that never ran makes the test
  // fail.
  bool 是终端 = true, 进得去 = true;
  std::vector<std::pair<bool, std::string>> 读到;
  换着(0, 文件.描述符(), [&] {
    是终端 = static_cast<bool>(笔::标准输入是终端());
    进得去 = static_cast<bool>(笔::进入终端原始输入模式());
    笔::退出终端原始输入模式();  // 没开：什么也不做
    读到.push_back(看(笔::尝试读取标准输入行()));
    读到.push_back(看(笔::读取终端按键()));
    读到.push_back(看(笔::尝试读取标准输入行()));
    读到.push_back(看(笔::读取终端按键()));
  });
  EXPECT_FALSE(是终端);
  EXPECT_FALSE(进得去);
  EXPECT_EQ(读到, (std::vector<std::pair<bool, std::string>>{{true, "abc"}, {true, "q"}, {false, ""}, {false, ""}}));
}

TEST(笔, 标准输出是终端吗) {
  int 主端, 从端;
  // A pseudo-terminal of its own makes the answer independent of where the tests are run.
  ASSERT_EQ(::openpty(&主端, &从端, nullptr, nullptr, nullptr), 0);
  测试工具::临时文件 文件;
  bool 接终端 = false, 接文件 = true;
  换着(1, 从端, [&] { 接终端 = static_cast<bool>(笔::标准输出是终端()); });
  换着(1, 文件.描述符(), [&] { 接文件 = static_cast<bool>(笔::标准输出是终端()); });
  ::close(从端);
  ::close(主端);
  EXPECT_TRUE(接终端);
  EXPECT_FALSE(接文件);
}
