/*
 * Passes file and folder operations on to the runtime's native layer, in two styles. The 尝试
 * functions return a pair whose first part is a status that 错误说明 can put into words, while the
 * plain reading and writing functions return their result with no status. A few functions reshape
 * what comes back: signs and special statuses are changed, native kind numbers become 文件种类, and a
 * native listing is rebuilt as a list.
 */
#include "标准库/操作系统/文件系统.hpp"

#include <cerrno>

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
  // A native -2 comes back as 2, and 0 stays 0.
  return {-状态, std::move(说明)};  // 原生层一律给负的 errno；这个操作给的是错误号本身
}
爻 路径可执行(const 字符串& 路径) { return Tovra_路径可执行(路径); }
std::pair<爻, 字符串> 查找可执行程序(const 字符串& 名字) { return Tovra_查找可执行程序(名字); }

std::pair<整数, ::字节串> 尝试读文件字节串(const 字符串& 路径) {
  return Tovra_尝试读取文件字节串(路径);
}
std::pair<整数, 字符串> 尝试读文件(const 字符串& 路径) {
  auto [状态, 字节] = Tovra_尝试读取文件字节串(路径);
  // 文件夹与不是普通文件的两种换成系统的错误号：错误说明 给得出它们的说法
  if (状态 == 1) 状态 = -EISDIR;
  if (状态 == 2) 状态 = -EINVAL;
  // The text is built from the bytes even when the status reports a failure, so callers must look
  // at the status first.
  return {状态, 字符串(字节)};
}
std::pair<整数, 单元> 尝试写文件(const 字符串& 路径, const 字符串& 文本) {
  return Tovra_尝试写入整个文件(路径, 文本.视图());
}
std::pair<整数, 单元> 尝试写文件字节串(const 字符串& 路径, const ::字节串& 字节) {
  return Tovra_尝试写入整个文件(路径, 字节.视图());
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
std::pair<整数, std::pair<整数, 整数>> 尝试打开待读文件于(整数 文件夹, const 字符串& 路径) {
  return Tovra_尝试打开待读文件于(文件夹, 路径);
}
void 关闭待读文件(整数 描述符) {
  // A negative number means there is nothing to close. The result of closing is dropped, since
  // this function has no way to report it.
  if (描述符 >= 0) (void)Tovra_尝试关闭文件(描述符);
}
std::pair<整数, 整数> 尝试读满(整数 描述符, std::span<char> 到) { return Tovra_尝试读满(描述符, 到); }
std::pair<整数, 整数> 尝试从文件发送(整数 套接字, 整数 文件, 整数 偏移, 整数 最多) {
  return Tovra_尝试从文件发送(套接字, 文件, 偏移, 最多);
}

字符串 文件种类名(文件种类 种类) {
  switch (种类) {
    case 文件种类::普通文件: return "普通文件";
    case 文件种类::文件夹: return "文件夹";
    case 文件种类::符号链接: return "符号链接";
    case 文件种类::命名管道: return "命名管道";
    case 文件种类::套接字: return "套接字";
    case 文件种类::字符设备: return "字符设备";
    case 文件种类::块设备: return "块设备";
    case 文件种类::其他: break;
  }
  // Also reached by a value outside the enumeration, which the cast in 尝试取文件信息 could produce.
  return "其他";
}

字符串 错误说明(整数 状态) { return Tovra_文件系统_错误说明(状态); }

std::pair<整数, 文件信息> 尝试取文件信息(const 字符串& 路径) {
  const auto [状态, 原生] = Tovra_文件系统_取状态(路径);
  if (状态 != 0) return {状态, {}};
  // The kind number is cast as it is, so 文件种类 must keep the same numbering as the native layer.
  return {0, {原生.大小, static_cast<文件种类>(原生.种类), 原生.修改时间毫秒}};
}

std::pair<整数, 单元> 尝试改名(const 字符串& 旧路径, const 字符串& 新路径) {
  return {Tovra_文件系统_改名(旧路径, 新路径), {}};
}

std::pair<整数, 整数> 尝试复制文件(const 字符串& 源, const 字符串& 目标) {
  return Tovra_文件系统_复制(源, 目标);
}

std::pair<整数, 单元> 尝试建文件夹(const 字符串& 路径) { return {Tovra_文件系统_建文件夹(路径), {}}; }

std::pair<整数, 单元> 尝试删文件(const 字符串& 路径) { return {Tovra_文件系统_删除(路径), {}}; }

std::pair<整数, 列<文件夹条目>> 尝试列出文件夹(const 字符串& 路径) {
  auto [状态, 原生] = Tovra_文件系统_列出(路径);
  列<文件夹条目> 条目;
  // The list grows at its front, so walking backwards keeps the native order: for a, b, c it
  // attaches c, then b, then a.
  for (auto 位 = 原生.rbegin(); 位 != 原生.rend(); ++位)
    条目 = 列<文件夹条目>::接上({std::move(位->first), static_cast<文件种类>(位->second)}, std::move(条目));
  return {状态, std::move(条目)};
}

}  // namespace 标准库::操作系统::文件系统
