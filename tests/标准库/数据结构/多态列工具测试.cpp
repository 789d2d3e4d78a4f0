#include "标准库/数据结构/多态列工具.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "标准库/数据结构/字符串术.hpp"

using 标准库::数据结构::多态列工具::元素分隔;
using namespace 标准库::数据结构::字符串术;

namespace {

// 各段写成向量，便于比较。
template <class T>
std::vector<std::vector<T>> 展开(const 列<列<T>>& 各段) {
  std::vector<std::vector<T>> 结果;
  for (const 列<T>& 段 : 各段) 结果.push_back(段.转向量());
  return 结果;
}

std::vector<std::vector<std::string>> 展开串(const 列<列<字符串>>& 各段) {
  std::vector<std::vector<std::string>> 结果;
  for (const 列<字符串>& 段 : 各段) {
    结果.emplace_back();
    for (const 字符串& 字 : 段) 结果.back().emplace_back(字.视图());
  }
  return 结果;
}

}  // namespace

TEST(元素分隔, 在空格处切开字符且留下空段) {
  const auto 是空格 = [](const 字符串& 字) { return 字符串相等吗(字, " "); };
  using 段 = std::vector<std::string>;
  struct { const char* 文字; std::vector<段> 期望; } 用例[] = {
      {" a  b", {{}, {"a"}, {}, {"b"}}},
      {"", {}},
      {" ", {{}, {}}},
      {"GET / HTTP/1.1", {{"G", "E", "T"}, {"/"}, {"H", "T", "T", "P", "/", "1", ".", "1"}}},
      {"中 é", {{"中"}, {"é"}}},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.文字);
    EXPECT_EQ(展开串(元素分隔(是空格, 串转通字符(字符串::复制(例.文字)))), 例.期望);
  }
}

TEST(元素分隔, 谓词可以先绑好参数) {
  const auto 相等 = [](整数 甲, 整数 乙) { return 爻(甲 == 乙); };
  const 列<整数> 各数 = 列<整数>::从向量({1, 0, 2, 3, 0});
  EXPECT_EQ(展开(元素分隔(std::bind_front(相等, 0), 各数)),
            (std::vector<std::vector<整数>>{{1}, {2, 3}, {}}));
}

TEST(元素分隔, 长列不压栈) {
  std::vector<整数> 元素(1000000, 1);
  for (std::size_t 第 = 0; 第 < 元素.size(); 第 += 3) 元素[第] = 0;
  const 列<列<整数>> 各段 = 元素分隔([](整数 数) { return 爻(数 == 0); }, 列<整数>::从向量(元素));
  EXPECT_EQ(各段.长度(), 333335);
  EXPECT_EQ(各段.尾().头().长度(), 2);
}
