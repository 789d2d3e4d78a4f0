#include "标准库/操作系统/文件系统.hpp"

#include "运行时支持库/原生/运行时栈.hpp"

namespace 标准库::操作系统::文件系统 {

void 初始化() {}

字符串 读文件(const 字符串& 路径) { return Tovra_同步读取文件(路径); }
::字节串 读文件字节串(const 字符串& 路径) { return Tovra_同步读取文件字节串(路径); }
单元 写文件(const 字符串& 路径, const 字符串& 文本) { return Tovra_同步写入文件(路径, 文本); }
单元 写文件字节串(const 字符串& 路径, const ::字节串& 字节) {
  return Tovra_同步写入文件字节串(路径, 字节);
}
单元 删文件(const 字符串& 路径) { return Tovra_同步删除文件(路径); }
列<字符串> 读文件夹(const 字符串& 路径) { return Tovra_同步列出文件夹(路径); }
爻 路径是文件夹(const 字符串& 路径) { return Tovra_路径是文件夹(路径); }
爻 其文件夹乎(const 字符串& 路径) { return Tovra_路径是文件夹(路径); }
爻 路径是普通文件(const 字符串& 路径) { return Tovra_路径是普通文件(路径); }
爻 路径存在(const 字符串& 路径) { return Tovra_路径存在(路径); }
整数 获得文件修改时间(const 字符串& 路径) { return Tovra_获取文件修改时间(路径); }
字符串 获取当前路径() { return Tovra_获取当前工作目录(); }
std::pair<整数, 字符串> 切换当前路径(const 字符串& 路径) {
  auto [状态, 说明] = Tovra_切换当前工作目录(路径);
  return {-状态, std::move(说明)};  // 原生层一律给负的 errno；这个操作给的是错误号本身
}
爻 路径可执行(const 字符串& 路径) { return Tovra_路径可执行(路径); }
std::pair<爻, 字符串> 查找可执行程序(const 字符串& 名字) { return Tovra_查找可执行程序(名字); }

std::pair<整数, ::字节串> 尝试读文件字节串(const 字符串& 路径) {
  return Tovra_尝试读取文件字节串(路径);
}
std::pair<整数, 列<std::pair<字符串, 爻>>> 尝试读文件夹条目(const 字符串& 路径) {
  return Tovra_尝试列出文件夹条目(路径);
}
std::pair<整数, 整数> 尝试打开文件夹(const 字符串& 路径) { return Tovra_尝试打开文件夹(路径); }
std::pair<整数, ::字节串> 尝试读文件字节串于(整数 文件夹, const 字符串& 路径) {
  return Tovra_尝试读取文件字节串于(文件夹, 路径);
}
std::pair<整数, 列<std::pair<字符串, 爻>>> 尝试读文件夹条目于(整数 文件夹, const 字符串& 路径) {
  return Tovra_尝试列出文件夹条目于(文件夹, 路径);
}
爻 路径存在于(整数 文件夹, const 字符串& 路径) { return Tovra_路径存在于(文件夹, 路径); }

}  // namespace 标准库::操作系统::文件系统
