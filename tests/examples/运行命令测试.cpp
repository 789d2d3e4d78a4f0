// 以子进程运行示例程序 运行命令，看它写出的字节与退出状态。
#include <gtest/gtest.h>

#include <string>

#include "标准库/操作系统/子进程.hpp"

using namespace 标准库::操作系统::子进程;

namespace {

const 字符串 示例 = 字符串::复制(TOVRA_BUILD_DIR "/examples/运行命令");

// 在壳里运行示例，标准输出之后再写一行它的退出状态。
std::tuple<爻, 字符串, 字符串> 壳里运行(std::string_view 命令) {
  return 获取输出("sh", 列<字符串>::从向量({"-c", 字符串::复制(std::string(命令) + "; echo \"|$?\""), 示例}));
}

TEST(运行命令, 原样转写两路输出并按成功与否退出) {
  auto [成功, 输出, 错误输出] = 壳里运行(R"("$0" sh -c 'printf "甲\0乙"; printf "丙\0" >&2')");
  EXPECT_TRUE(成功);
  EXPECT_EQ(输出.视图(), std::string_view("甲\0乙|0\n", 10));
  EXPECT_EQ(错误输出.视图(), std::string_view("丙\0", 4));

  auto [失败也成功, 失败输出, 失败错误] = 壳里运行(R"("$0" sh -c 'printf 出; exit 3')");
  EXPECT_EQ(失败输出.视图(), "出|1\n");
  EXPECT_EQ(失败错误.视图(), "");
}

TEST(运行命令, 状态方式以子进程的退出码退出) {
  struct {
    const char* 命令;
    const char* 输出;
  } 用例[] = {
      {R"("$0" --状态 sh -c 'echo 照旧; exit 7')", "照旧\n|7\n"},
      {R"("$0" --状态 sh -c 'kill -9 $$')", "|137\n"},
      {R"("$0" --状态 不存在的程序-运行命令测试 2>/dev/null)", "|2\n"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.命令);
    EXPECT_EQ(std::get<1>(壳里运行(例.命令)).视图(), 例.输出);
  }
}

TEST(运行命令, 检查方式的失败到根处理器) {
  auto [成功, 输出, 错误输出] = 壳里运行(R"("$0" --检查 sh -c 'echo 出; exit 3')");
  EXPECT_EQ(输出.视图(), "|1\n");
  EXPECT_EQ(错误输出.视图(),
            "未捕捉的Tovra异常：\n尝试打印异常值（打印过程也可能失败）：\n"
            "命令执行失败：\nsh -c echo 出; exit 3\n标准输出：出\n\n错误输出：\n");
  EXPECT_EQ(std::get<1>(壳里运行(R"("$0" --检查 true)")).视图(), "|0\n");
  EXPECT_EQ(std::get<2>(壳里运行(R"("$0")")).视图(), "用法：运行命令 [--状态 | --检查] 程序 [参数…]\n");
}

}  // namespace
