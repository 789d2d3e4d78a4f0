/*
 * Joins, splits and classifies paths purely as text, without asking the file system. Joining and
 * splitting go by the 路径分隔符 byte, while the absolute-path test looks for '/' and a few fixed
 * forms.
 */
#include "标准库/操作系统/路径.hpp"

#include <string_view>

#include "运行时支持库/原生/字节文字.hpp"

namespace 标准库::操作系统::路径 {

namespace {

// 按字节走，守字符的规矩：一个字符是首字节加其后的续字节，
// 所以 "/" 后面跟着续字节时，那个字符不是分隔符。
using 字节文字::字符是;

char 分隔字节() { return 路径分隔符.视图()[0]; }

// 最后一个分隔符的字节位置；没有时为 npos。
std::size_t 最后分隔符(std::string_view 串) {
  char 符 = 分隔字节();
  for (std::size_t 位 = 串.size(); 位 > 0; --位)
    if (字符是(串, 位 - 1, 符)) return 位 - 1;
  return std::string_view::npos;
}

}  // namespace

void 初始化() {}  // 分隔符是编译期常量，无事可做

字符串 路径合并(const 字符串& 甲, const 字符串& 乙) {
  const char 符 = 分隔字节();
  const std::string_view 分隔(&符, 1);
  std::string_view 后 = 乙.视图();
  while (后 != ".") {
    // With '/' as separator, "a" joined with "././b" loses two pairs and gives "a/b"; "./."
    // shrinks to "." and gives "a".
    if (!(后.size() >= 2 && 后[0] == '.' && 字符是(后, 1, 符))) break;
    后.remove_prefix(2);  // 开头的 "./" 一对一对去掉
  }
  if (后 == ".") return 甲;
  const bool 后以分隔符开头 = 字符是(后, 0, 符);
  if (!甲.为空() && 甲.视图().back() == 符) {
    if (后以分隔符开头) 后.remove_prefix(1);
    return 字节文字::连成({甲.视图(), 后});
  }
  return 字节文字::连成({甲.视图(), 后以分隔符开头 ? std::string_view() : 分隔, 后});
}

字符串 获取文件夹名(const 字符串& 路径) {
  std::size_t 位 = 最后分隔符(路径.视图());
  if (位 == std::string_view::npos || 位 == 0) return 字符串();
  return 字符串::复制(路径.视图().substr(0, 位));
}

字符串 获取文件名(const 字符串& 路径) {
  std::size_t 位 = 最后分隔符(路径.视图());
  // So "/x" comes back whole, as does "x", while "/a/x" gives "x".
  if (位 == std::string_view::npos || 位 == 0) return 路径;  // 文件夹名为空
  return 字符串::复制(路径.视图().substr(位 + 1));
}

爻 路径名是绝对路径(const 字符串& 路径) {
  std::string_view 串 = 路径.视图();
  if (串.empty()) return 阴;
  if (字符是(串, 0, '/')) return 阳;
  const std::size_t 第二 = 字节文字::下一边界(串, 0);  // 第一个字符可以是多字节的
  // Matches "C:/x"; a backslash after the colon does not count.
  if (字符是(串, 第二, ':') && 字符是(串, 第二 + 1, '/')) return 阳;
  return 爻(字节文字::开头是(串, "file://"));
}

}  // namespace 标准库::操作系统::路径
