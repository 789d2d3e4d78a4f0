// 程序入口装上的分配失败处理：new、容器、std::string 与库的操作要不到内存时都以固定的一行中止；
// 守卫只管它所在的线程，守卫之内照旧抛出、不带异常的 new 给空指针；没有处理函数时是 C++ 平常的 std::bad_alloc。
// 在子进程里把地址空间限到 1 GiB，再要更多。
#include "运行时支持库/原生/内存.hpp"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <latch>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"

#if defined(TOVRA_SANITIZE_BUILD)
TEST(内存死亡, 要不到内存时以一行中止) {
  GTEST_SKIP() << "地址消毒器要保留大片虚拟内存，限制地址空间后它自己就起不来";
}
#else
namespace {

// Twice the limit set below, so a single request of this size cannot succeed there.
constexpr std::size_t 二吉 = std::size_t{2} << 30;

// 让编译器以为这块内存被用到：不然 Clang 会把没人读的 vector、string 的分配整个省掉。
void 留住(const void* 块) { asm volatile("" : : "r"(块) : "memory"); }

// 在地址空间限到 1 GiB 的子进程里跑 做()，之后以状态 0 结束。
void 受限地跑(const std::function<void()>& 做) {
  const rlimit 限{1u << 30, 1u << 30};
  // Each unexpected way out has its own exit status, so a failing test shows where the child
  // stopped.
  if (::setrlimit(RLIMIT_AS, &限) != 0) std::_Exit(3);
  做();
  // Ends the child at once, without static destructors or exit handlers.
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
         // The text itself, 104,857,600 bytes, still fits under the limit; the conversion is what
         // runs out.
         const 字符串 长 = 字符串(std::string(100u << 20, 'a'));
         (void)标准库::数据结构::字符串术::串转通字符(长);
       }},
      // 另一个线程正在守卫里：这个线程的分配照样中止，不抛出
      {"别的线程的守卫", [] {
         // Two latches fix the order: the other thread has its guard up before this one allocates,
         // and keeps it until released.
         std::latch 守着(1), 放开(1);
         std::thread 别的([&] {
           const 运行时::分配失败时抛出 守;
           守着.count_down();
           放开.wait();
         });
         守着.wait();
         try {
           // Expected to end the process here. An exception would exit with 4, and a successful
           // allocation would run on to status 0; both fail the test.
           char* volatile 块 = new char[二吉];
           delete[] 块;
         } catch (const std::bad_alloc&) {
           std::_Exit(4);
         }
         放开.count_down();
         别的.join();
       }},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    // Needs both exit status 1 and the exact line as the whole of standard error.
    EXPECT_EXIT(受限地跑(例.做), testing::ExitedWithCode(1), "^内存不足：无法分配内存\n$");
  }
}

TEST(内存死亡, 守卫之内抛出而不带异常的new给空指针) {
  EXPECT_EXIT(受限地跑([] {
                try {
                  // The guard lives only inside this try block, so the exception has to come from
                  // the vector's allocation.
                  const 运行时::分配失败时抛出 守;
                  std::vector<char> 大(二吉);
                  std::_Exit(5);
                } catch (const std::bad_alloc&) {
                }
                // Runs after the guard is gone: a null pointer is expected here, neither an abort
                // nor an exception.
                char* volatile 数组 = 运行时::试新建数组<char>(二吉);  // volatile：不让编译器省掉这次分配
                if (数组 != nullptr) std::_Exit(6);
                std::vector<char> 向量;
                // A reservation that cannot be met is reported as false, and the child carries on.
                if (运行时::试预留(向量, 二吉)) std::_Exit(7);
                delete[] new char[16];  // 守卫之外又是平常的分配
              }),
              testing::ExitedWithCode(0), "");
}

// 程序把处理函数换掉（或清掉）之后，库不再插手：分配失败是 C++ 平常的 std::bad_alloc。
TEST(内存死亡, 没有处理函数时抛出) {
  EXPECT_EXIT(受限地跑([] {
                // Only the child's handler is cleared, since the death test runs this in its own
                // process.
                std::set_new_handler(nullptr);
                try {
                  char* volatile 块 = new char[二吉];
                  delete[] 块;
                  std::_Exit(5);
                } catch (const std::bad_alloc&) {
                }
                // Without a handler, nothrow new returns null as the standard lays down.
                char* volatile 数组 = new (std::nothrow) char[二吉];
                if (数组 != nullptr) std::_Exit(6);
              }),
              testing::ExitedWithCode(0), "");
}

#endif

TEST(内存, 已有的处理函数不被换掉) {
  // The handler belongs to the whole process, so it is saved here and put back at the end for the
  // tests that follow.
  const std::new_handler 原来 = std::get_new_handler();
  const std::new_handler 自己的 = [] { std::abort(); };
  std::set_new_handler(自己的);
  // Installing must leave a handler that is already there; only after it is cleared to null does
  // the second call put in the library's own.
  运行时::装上分配失败处理();
  EXPECT_EQ(std::get_new_handler(), 自己的);
  std::set_new_handler(nullptr);
  运行时::装上分配失败处理();
  EXPECT_EQ(std::get_new_handler(), &运行时::要不到内存时);
  std::set_new_handler(原来);
}
