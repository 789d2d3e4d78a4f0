// 要不到内存时：库的操作与 new、容器、std::string 都以固定的一行中止，std::bad_alloc 不出去；
// 不带异常的 new 照旧给空指针；守卫之内照旧抛出，由要自己接住的代码接住。
// 在子进程里把地址空间限到 1 GiB，再要更多。
#include "运行时支持库/原生/内存.hpp"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"

#if defined(TOVRA_SANITIZE_BUILD)
TEST(内存死亡, 要不到内存时以一行中止) {
  GTEST_SKIP() << "地址消毒器要保留大片虚拟内存，限制地址空间后它自己就起不来";
}
#else
namespace {

constexpr std::size_t 二吉 = std::size_t{2} << 30;

// 让编译器以为这块内存被用到：不然 Clang 会把没人读的 vector、string 的分配整个省掉。
void 留住(const void* 块) { asm volatile("" : : "r"(块) : "memory"); }

// 在地址空间限到 1 GiB 的子进程里跑 做()，之后以状态 0 结束。
void 受限地跑(const std::function<void()>& 做) {
  const rlimit 限{1u << 30, 1u << 30};
  if (::setrlimit(RLIMIT_AS, &限) != 0) std::_Exit(3);
  做();
  std::_Exit(0);
}

}  // namespace

TEST(内存死亡, 要不到内存时以一行中止) {
  struct {
    const char* 名;
    std::function<void()> 做;
  } 用例[] = {
      {"new", [] {
         char* volatile 块 = new char[二吉];  // 留住：成对的 new 与 delete 可以被编译器省掉
         delete[] 块;
       }},
      {"vector", [] { std::vector<int> 数(二吉 / sizeof(int)); 留住(数.data()); }},
      {"string", [] { std::string 串(二吉, 'x'); 留住(串.data()); }},
      // 库的操作：一亿个字符各做一个串、一个列节点，远超 1 GiB
      {"串转通字符", [] {
         const 字符串 长 = 字符串(std::string(100u << 20, 'a'));
         (void)标准库::数据结构::字符串术::串转通字符(长);
       }},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    EXPECT_EXIT(受限地跑(例.做), testing::ExitedWithCode(1), "^内存不足：无法分配内存\n$");
  }
}

TEST(内存死亡, 不带异常的new给空指针而守卫之内抛出) {
  EXPECT_EXIT(受限地跑([] {
                char* volatile 块 = new (std::nothrow) char[二吉];
                if (块 != nullptr) std::_Exit(4);
                try {
                  const 运行时::分配失败时抛出 守;
                  std::vector<char> 大(二吉);
                  std::_Exit(5);
                } catch (const std::bad_alloc&) {
                }
                delete[] new char[16];  // 守卫之外又是平常的分配
              }),
              testing::ExitedWithCode(0), "");
}
#endif
