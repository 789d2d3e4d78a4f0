/*
 * Exercises the string, byte string, write buffer and list values through what can be observed:
 * contents, lengths, data addresses, resident memory and exit messages. Equal addresses show that
 * a block is shared or reused instead of copied. The buffer tests depend on order, since a large
 * block must be released before the next request can pick it up.
 */
#include "运行时支持库/原生/值.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/工具/进程状态.hpp"

TEST(串值, 字面量是静态的而复制出的在堆上) {
  字符串 字面 = "你好";
  EXPECT_TRUE(字面.是静态的());
  // Two characters of three UTF-8 bytes each.
  EXPECT_EQ(字面.字节长度(), 6);
  字符串 堆上 = 字符串::复制("你好");
  EXPECT_FALSE(堆上.是静态的());
  EXPECT_EQ(堆上, 字面);
  EXPECT_EQ(堆上.数据()[6], '\0');
  // The length comes from the array and not from a search for the first zero, so the inner zero
  // counts.
  字符串 含零 = "a\0b";
  EXPECT_EQ(含零.字节长度(), 3);
}

TEST(串值, 字符串与字节串互换不复制) {
  字符串 串 = 字符串::复制("xyz");
  字节串 字节(串);
  字符串 回来(字节);
  EXPECT_TRUE(字节.同一表示(串));
  EXPECT_TRUE(回来.同一表示(串));
  EXPECT_FALSE(回来.是静态的());
}

TEST(串值, 缓冲写入后定长并补零) {
  串缓冲 缓冲(10);
  std::memcpy(缓冲.数据(), "abcdefghij", 10);
  // Only 4 of the 10 written bytes are kept; the terminator lands where the e was.
  字节串 值 = std::move(缓冲).成字节串(4);
  EXPECT_EQ(值.视图(), "abcd");
  EXPECT_EQ(值.数据()[4], '\0');
}

TEST(串值, 放开的大块被下一次同量的分配复用) {
  const char* 旧址 = nullptr;
  {
    串缓冲 缓冲(8u << 20);
    旧址 = 缓冲.数据();
    // The value takes over the buffer's block, which is released when the value goes out of scope.
    字节串 值 = std::move(缓冲).成字节串(8u << 20);
  }
  串缓冲 再来(8u << 20);
  EXPECT_EQ(再来.数据(), 旧址);
  串缓冲 小的(1000);
  // A small request must not use up the large spare block.
  EXPECT_NE(小的.数据(), 旧址);
}

// 本进程现在的常驻内存，字节。
static std::uint64_t 常驻字节() { return 测试工具::状态千字节("VmRSS") * 1024; }

TEST(串值, 超过备用上限的大块放开即还给系统而上限以内的留着复用) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "消毒器的分配器把放开的内存先隔离起来，常驻内存不随放开而落";
#endif
  // One MiB over the limit, so this block is too big to be kept as a spare.
  const std::uint64_t 大 = 运行时::备用大块上限 + (1u << 20);
  const std::uint64_t 前 = 常驻字节();
  {
    串缓冲 缓冲(大);
    std::memset(缓冲.数据(), 1, 大);  // 每页都碰到，才真占着内存
    // The 16 MiB of slack absorbs other changes in the process's resident memory.
    EXPECT_GT(常驻字节(), 前 + 大 - (16u << 20));
  }
  EXPECT_LT(常驻字节(), 前 + (16u << 20));
  const char* 旧址 = nullptr;
  {
    串缓冲 缓冲(运行时::备用大块上限);
    旧址 = 缓冲.数据();
  }
  串缓冲 再来(运行时::备用大块上限);
  EXPECT_EQ(再来.数据(), 旧址);
}

TEST(串值, 尾段与原串共用一块且活得比原串久) {
  字符串 尾;
  {
    const 字符串 原 = 字符串::复制("头部|尾部");
    // Two three-byte characters and the bar make 7 bytes, so the tail starts at the second word.
    尾 = 原.尾段(7);
    EXPECT_EQ(尾.数据(), 原.数据() + 7);
    // A start beyond the end gives an empty string and does not abort.
    EXPECT_EQ(原.尾段(100).视图(), "");
  }
  EXPECT_EQ(尾.视图(), "尾部");  // 原串已放开，块还在
  EXPECT_EQ(尾.数据()[尾.大小()], '\0');
  EXPECT_FALSE(尾.是静态的());
  const 字符串 字面 = "静态的";
  EXPECT_TRUE(字面.尾段(3).是静态的());
  EXPECT_EQ(字面.尾段(3).视图(), "态的");
}

TEST(串值, 扩大缓冲保留已写的字节且长到大块时用上备用块) {
  const char* 备用址 = nullptr;
  {
    串缓冲 大(8u << 20);
    备用址 = 大.数据();
    // Length 0 still releases the whole 8 MiB block, which becomes the spare.
    字节串 值 = std::move(大).成字节串(0);
  }
  串缓冲 缓冲(0);
  std::string 写过;
  for (std::uint64_t 容量 : {100ull, 5000ull, 70000ull, 2ull << 20, 4ull << 20, 16ull << 20}) {
    SCOPED_TRACE(容量);
    const std::size_t 旧 = 写过.size();
    ASSERT_TRUE(缓冲.试扩大(容量));
    ASSERT_GE(缓冲.容量(), 容量);
    if (容量 == (2ull << 20)) {
      EXPECT_EQ(缓冲.数据(), 备用址);  // 备用块比要的大，直接用它
    }
    // The pattern repeats every 251 bytes, out of step with power-of-two sizes, so bytes copied to
    // a wrong offset would show.
    for (std::size_t 序 = 旧; 序 < 容量; ++序) 写过.push_back(static_cast<char>(序 * 7 % 251));
    std::memcpy(缓冲.数据() + 旧, 写过.data() + 旧, 容量 - 旧);
    // Checks everything since the first round, not just the new bytes, because growing may have
    // moved the block.
    EXPECT_TRUE(std::string_view(缓冲.数据(), 写过.size()) == 写过);
  }
  EXPECT_FALSE(缓冲.试扩大(4294967295ull));  // 超过上限：不中止，原块照旧
  EXPECT_TRUE(std::move(缓冲).成字节串(写过.size()).视图() == 写过);
}

// 与 C++ 的字符串互通：从 std::string_view 复制出新值（零字节也复制），再当 std::string_view 用；
// + 拼出新值；写进 std::ostream 的是全部字节。
TEST(串值, 与标准库的字符串互通) {
  // The explicit length 6 keeps the zero byte: a, zero, b and three bytes for the last character.
  const std::string 原("a\0b中", 6);
  const 字符串 串(原);
  const 字节串 字节{std::string_view(原)};
  EXPECT_FALSE(串.是静态的());
  EXPECT_EQ(std::string_view(串), 原);
  EXPECT_EQ(std::string(字节), 原);
  EXPECT_EQ(("前" + 串 + "").视图(), "前" + 原);
  EXPECT_EQ((字节 + 字节串("!")).视图(), 原 + "!");
  EXPECT_EQ((字符串() + 字符串()).视图(), "");
  std::ostringstream 流;
  流 << 串 << '|' << 字节 << '|' << 阳 << 阴;
  EXPECT_EQ(流.str(), 原 + "|" + 原 + "|阳阴");
}

TEST(串值死亡, 超过长度上限时中止) {
  EXPECT_EXIT(串缓冲(4294967295ull), testing::ExitedWithCode(1), "^字节串长度超过运行时上限\n$");
}

TEST(列, 一千万个整数的列构造遍历放开都不爆栈) {
  列<整数> 大;
  // Each number goes in front, and moving the old list hands it over as the new tail.
  for (整数 数 = 0; 数 < 10'000'000; ++数) 大 = 列<整数>::接上(数, std::move(大));
  整数 和 = 0;
  for (整数 元素 : 大) 和 += 元素;
  EXPECT_EQ(和, 10'000'000ll * 9'999'999 / 2);
  列<整数> 共享尾 = 大.尾();
  // Drops the head while the tail is still shared: one node goes and 9,999,999 remain. Releasing
  // such a long list by recursion would exhaust the stack.
  大 = 列<整数>();
  EXPECT_EQ(共享尾.长度(), 9'999'999);
}

TEST(列, 从花括号的初始化列表保序) {
  const 列<字符串> 参数 = {"-l", "/"};
  EXPECT_EQ(参数, 列<字符串>::从向量({"-l", "/"}));
  EXPECT_EQ((列<整数>{3, 1, 2}).转向量(), (std::vector<整数>{3, 1, 2}));
  EXPECT_TRUE((列<整数>{}).为空());
}

TEST(列, 从向量保序且相等比较逐个元素) {
  列<整数> 甲 = 列<整数>::从向量({1, 2, 3});
  EXPECT_EQ(甲.转向量(), (std::vector<整数>{1, 2, 3}));
  EXPECT_EQ(甲, 列<整数>::接上(1, 列<整数>::从向量({2, 3})));
  // A list that is a prefix of the other is not equal to it.
  EXPECT_FALSE(甲 == 列<整数>::从向量({1, 2}));
}
