#include "运行时支持库/原生/转写.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

字符串 串(std::string_view 字节) { return 字符串::复制(字节); }

struct 例子 {
  std::string_view 文字, 拼音, 首字母;
};

// 没有服务时两个函数一样：原文的阿斯基字母与数字，小写；非阿斯基字符整个跳过。
constexpr 例子 后备用例[] = {
    {"", "", ""},
    {"Hello World 42", "helloworld42", "helloworld42"},
    {"你好世界", "", ""},
    {"我爱C++20编程，Go!", "c20go", "c20go"},
    {"ab\0cd"sv, "ab", "ab"},  // 只读到第一个零字节
    {"é\xF0\x9F\x98\x80Z", "z", "z"},
    {"\xE4xyZ", "z", "z"},  // 首字节按它说的长度跳过，不看后面是什么
};

// 分在串尾的多字节字符：首字节说的长度越过了串尾。
constexpr std::string_view 截断的尾巴[] = {
    "\xC3", "\xE4", "\xE4\xBD", "\xF0", "\xF0\x9F", "\xF0\x9F\x98",
};

// 文字放在一块恰好这么大的堆内存的末尾，后面没有结尾零字节：读过了头，消毒构建就会报出来。
std::string 转写恰好一块(std::string_view 文字, bool 首字母) {
  std::unique_ptr<char[]> 块(new char[文字.size()]);
  std::memcpy(块.get(), 文字.data(), 文字.size());
  const 字符串 结果 = 运行时::转写成拉丁字母(std::string_view(块.get(), 文字.size()), 首字母, 4096);
  return std::string(结果.视图());
}

void 核对后备() {
  for (const auto& 例 : 后备用例) {
    SCOPED_TRACE(std::string(例.文字));
    EXPECT_EQ(Tovra_字符串转无调拼音(串(例.文字)).视图(), 例.拼音);
    EXPECT_EQ(Tovra_字符串转拼音首字母(串(例.文字)).视图(), 例.首字母);
  }
}

}  // namespace

#ifdef TOVRA_HAVE_ICU

TEST(转写, 有服务时得小写的拉丁字母与数字) {
  ASSERT_TRUE(运行时::转写服务可用());
  constexpr 例子 用例[] = {
      {"", "", ""},
      {"你好世界", "nihaoshijie", "nhsj"},
      {"Hello World 42", "helloworld42", "hw4"},
      {"我爱 C++20 编程", "woaic20biancheng", "wac2bc"},
      {"Ærøskøbing é", "aeroskobinge", "ae"},
      {"Привет", "privet", "p"},
      {"ab\0你好"sv, "ab", "a"},  // 只读到第一个零字节
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.文字));
    const 字符串 拼音 = Tovra_字符串转无调拼音(串(例.文字));
    EXPECT_EQ(拼音.视图(), 例.拼音);
    EXPECT_FALSE(拼音.是静态的());
    EXPECT_EQ(拼音.数据()[拼音.大小()], '\0');
    EXPECT_EQ(Tovra_字符串转拼音首字母(串(例.文字)).视图(), 例.首字母);
  }
}

// “装”三个字节得六个字母：结果比预留的容量长，要换更大的块接着写。
TEST(转写, 结果比原文长时接着写进更大的块) {
  std::string 文字, 期望;
  for (int 第 = 0; 第 < 500; ++第) {
    文字 += "装";
    期望 += "zhuang";
  }
  EXPECT_EQ(Tovra_字符串转无调拼音(串(文字)).视图(), 期望);
}

// 长文字分段交给服务：段界落在哪里都不丢字、不重字，首字母的“段中”状态也接得上。
TEST(转写, 分段交给服务不改变结果) {
  std::string 文字;
  for (int 行 = 0; 行 < 40; ++行) {
    文字 += "第" + std::to_string(行) + "行：你好世界，Hello World 42。长城很长";
    if (行 % 3 == 0) 文字 += "\n";
  }
  for (bool 首字母 : {false, true}) {
    const 字符串 整段 = 运行时::转写成拉丁字母(文字, 首字母, 文字.size());
    ASSERT_GT(整段.大小(), 100u);
    for (std::size_t 块长 : {1, 2, 3, 7, 64, 500}) {
      SCOPED_TRACE(std::to_string(首字母) + " " + std::to_string(块长));
      EXPECT_EQ(运行时::转写成拉丁字母(文字, 首字母, 块长).视图(), 整段.视图());
    }
  }
}

// 不是合法的 UTF-8：服务那一步失败，整段改用后备。
TEST(转写, 不合法的文字改用后备且不读过串尾) {
  for (std::string_view 尾巴 : 截断的尾巴) {
    SCOPED_TRACE(std::string(尾巴));
    const std::string 文字 = "Ab1 你好" + std::string(尾巴);
    EXPECT_EQ(转写恰好一块(文字, false), "ab1");
    EXPECT_EQ(转写恰好一块(文字, true), "ab1");
  }
}

#else

TEST(转写, 没有服务时只用后备) {
  EXPECT_FALSE(运行时::转写服务可用());
  核对后备();
}

#endif

// 环境变量在第一次用时才读：每个用例各起一个新进程（重新执行测试程序），在那里设好再用。
TEST(转写死亡, 环境变量让第一次就不开服务) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TOVRA_TRANSLIT_FALLBACK", "1", 1);
        if (运行时::转写服务可用()) std::exit(2);
        核对后备();
        for (std::string_view 尾巴 : 截断的尾巴)
          for (bool 首字母 : {false, true})
            if (转写恰好一块("Ab1" + std::string(尾巴), 首字母) != "ab1") std::exit(3);
        std::exit(testing::Test::HasFailure() ? 4 : 0);
      },
      testing::ExitedWithCode(0), "");
}
