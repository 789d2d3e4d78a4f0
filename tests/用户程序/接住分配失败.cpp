// 要不到内存时怎么办由程序定。用法：接住分配失败 做法；做法是
//   照默认   Tovra_启动 之后不管：写一行“内存不足：无法分配内存”，状态 1，catch 接不到
//   清掉     Tovra_启动 之后 std::set_new_handler(nullptr)：自己的 catch 接得到 std::bad_alloc
//   先装自己的  Tovra_启动 之前装自己的处理函数：Tovra_启动 留着它
//   不启动   不调用 Tovra_启动，只用库的操作：自己的 catch 接得到
#include <iostream>
#include <cstddef>
#include <new>
#include <string_view>

#include "标准库/数据结构/字符串术.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace {

void 自己的处理() {
  std::cout << "自己的处理函数" << std::endl;
  std::set_new_handler(nullptr);  // 再要一次时 new 就抛出
}

void 要太多() {
  try {
    const volatile std::size_t 太多 = 1ull << 62;  // 运行时才知道的大小：编译器不能先拒绝它
    char* volatile 块 = new char[太多];  // volatile：成对的 new 与 delete 不许被省掉
    delete[] 块;
    std::cout << "居然要到了" << std::endl;
  } catch (const std::bad_alloc&) {
    std::cout << "接住了 std::bad_alloc" << std::endl;
  }
}

}  // namespace

int main(int 参数个数, char** 参数表) {
  const std::string_view 做法 = 参数个数 > 1 ? 参数表[1] : "";
  if (做法 == "先装自己的") std::set_new_handler(自己的处理);
  if (做法 != "不启动") Tovra_启动(参数个数, 参数表);
  if (做法 == "清掉") std::set_new_handler(nullptr);
  std::cout << 标准库::数据结构::字符串术::串查找替换("库照常", "照常", "照常用") << std::endl;
  要太多();
  return 0;
}
