/*
 * Provides file and folder operations on top of stdio and POSIX calls, with two ways of failing.
 * The 同步 functions print the path or a fixed message and abort, while the 尝试 and 文件系统 functions
 * hand back a status: 0 for success, negative errno for failure, and in some cases a small
 * positive number for a special outcome. Functions ending in 于 resolve a path from a folder
 * descriptor, which Tovra_尝试打开文件夹 supplies and the caller closes. Paths mostly reach the system as
 * C strings, so they end at the first zero byte.
 */
#include "运行时支持库/原生/文件系统.hpp"
#include "运行时支持库/原生/内存.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// 先写带路径的第一行并冲刷，再以固定消息中止。
[[noreturn]] void 带路径中止(const char* 格式, const 字符串& 路径, const char* 消息) {
  // 格式 must contain exactly one %s, which receives the path.
  std::fprintf(stderr, 格式, 路径.数据());
  std::fflush(stderr);
  报错并中止(消息);
}

// 依次把文件夹的每个条目交给 每条；读完给 0，读失败给那时的 errno（之前的条目已交过）。
template <class 函数>
int 逐条读(DIR* 文件夹, 函数&& 每条) {
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on each round because 每条 may have changed it.
    errno = 0;
    const dirent* 条目 = ::readdir(文件夹);
    if (!条目) return errno;
    每条(*条目);
  }
}

// 已存在的前缀只要是文件夹就算成功。
int 建一级(const char* 前缀) {
  if (::mkdir(前缀, 0777) == 0) return 0;
  // EEXIST is also reported for a plain file, so the kind is checked below. stat follows links, so
  // a link to a folder passes.
  if (errno != EEXIST) return -errno;
  struct stat 状态;
  if (::stat(前缀, &状态) == 0 && S_ISDIR(状态.st_mode)) return 0;
  return -ENOTDIR;
}

// Folders usually carry the execute bit as well, so access alone would accept them; the
// regular-file test rules them out.
bool 可执行的普通文件(const char* 路径) {
  struct stat 状态;
  return ::stat(路径, &状态) == 0 && S_ISREG(状态.st_mode) && ::access(路径, X_OK) == 0;
}

}  // namespace

字符串 Tovra_同步读取文件(const 字符串& 路径) {
  std::FILE* 文件 = std::fopen(路径.数据(), "rb");
  if (!文件) 带路径中止("无法打开文件：%s\n", 路径, "读取文件失败");
  std::fseek(文件, 0, SEEK_END);
  long 大小 = std::ftell(文件);
  std::rewind(文件);
  if (大小 < 0) {  // 定不了大小（管道之类）：按大小读会越界
    std::fclose(文件);
    报错并中止("读取文件失败");
  }
  // The extra byte keeps the request above zero for an empty file, where malloc(0) could return
  // null and look like a lack of memory.
  char* 暂存 = static_cast<char*>(std::malloc(static_cast<std::size_t>(大小) + 1));
  if (!暂存) {
    std::fclose(文件);
    报错并中止("读取文件时无法分配内存");
  }
  std::size_t 读到 = std::fread(暂存, 1, static_cast<std::size_t>(大小), 文件);
  std::fclose(文件);
  // Only the bytes that fread delivered are copied, so a file that shrank meanwhile gives a
  // shorter string.
  字符串 结果 = 字符串::复制(std::string_view(暂存, 读到));  // 超过上限时在此中止
  std::free(暂存);
  return 结果;
}

字节串 Tovra_同步读取文件字节串(const 字符串& 路径) {
  std::FILE* 文件 = std::fopen(路径.数据(), "rb");
  if (!文件) 带路径中止("无法打开文件：%s\n", 路径, "读取文件字节串失败");
  if (std::fseek(文件, 0, SEEK_END) != 0) {
    std::fclose(文件);
    报错并中止("读取文件字节串时无法确定文件大小");
  }
  long 大小 = std::ftell(文件);
  if (大小 < 0 || static_cast<std::uint64_t>(大小) > 运行时::串全长上限) {
    std::fclose(文件);
    报错并中止("文件过大，无法读入字节串");
  }
  if (std::fseek(文件, 0, SEEK_SET) != 0) {
    std::fclose(文件);
    报错并中止("读取文件字节串时无法回到文件开头");
  }
  // The earlier test lets a size equal to the limit through, and it stops here with its own
  // message. Sizes that go on are strictly below the limit.
  if (static_cast<std::uint64_t>(大小) == 运行时::串全长上限) {
    std::fclose(文件);
    报错并中止("字节串长度超过运行时上限");
  }
  auto 总数 = static_cast<std::size_t>(大小);
  串缓冲 缓冲(总数);  // 直接读进要返回的值
  std::size_t 已读 = 0;
  // A short read is continued, and a read of zero before the end aborts, so the caller never
  // receives part of a file.
  while (已读 < 总数) {
    std::size_t 这次 = std::fread(缓冲.数据() + 已读, 1, 总数 - 已读, 文件);
    if (这次 == 0) {
      std::fclose(文件);
      报错并中止("读取文件字节串时未能读完整个文件");
    }
    已读 += 这次;
  }
  if (std::fclose(文件) != 0) 报错并中止("关闭已读取文件失败");
  return std::move(缓冲).成字节串(总数);
}

namespace {

// 文件夹路径 前缀 在第一个字节之后的每个 "/" 处的前缀逐级建好，最后建它自己。
int 建各级(std::string 前缀) {
  // Starting at 1 skips a leading "/", so the root is never created. "/a/b/c" creates "/a" and
  // "/a/b" here and "/a/b/c" after the loop.
  for (std::size_t 位 = 1; 位 < 前缀.size(); ++位) {
    if (前缀[位] != '/') continue;
    // The string is cut in place to make each prefix; the slash must be back before the next level
    // is built.
    前缀[位] = '\0';
    int 结果 = 建一级(前缀.c_str());
    前缀[位] = '/';
    if (结果 != 0) return 结果;
  }
  return 建一级(前缀.c_str());
}

}  // namespace

整数 递归创建文件夹(const 字符串& 文件路径) {
  const char* 全路径 = 文件路径.数据();
  const char* 最后 = std::strrchr(全路径, '/');
  // A bare name or a file directly under the root has no parent to create. For "a/b/c.txt" the
  // folder passed on is "a/b".
  if (!最后 || 最后 == 全路径) return 0;
  return 建各级(std::string(全路径, static_cast<std::size_t>(最后 - 全路径)));
}

单元 Tovra_同步写入文件(const 字符串& 路径, const 字符串& 文本) {
  if (递归创建文件夹(路径) != 0) 带路径中止("无法递归创建文件夹：%s\n", 路径, "创建文件夹失败");
  std::FILE* 文件 = std::fopen(路径.数据(), "w");
  if (!文件) 带路径中止("无法打开文件：%s\n", 路径, "写入文件失败");
  bool 写坏了 = std::fputs(文本.数据(), 文件) == EOF;  // 只写到第一个零字节
  // 缓冲里的字节在关闭时才落盘，关不上也是没写成
  if (std::fclose(文件) != 0) 写坏了 = true;
  if (写坏了) 带路径中止("无法写入文件：%s\n", 路径, "写入文件失败");
  return {};
}

单元 Tovra_同步写入文件字节串(const 字符串& 路径, const 字节串& 字节) {
  if (递归创建文件夹(路径) != 0) 带路径中止("无法递归创建文件夹：%s\n", 路径, "创建文件夹失败");
  std::FILE* 文件 = std::fopen(路径.数据(), "wb");
  if (!文件) 带路径中止("无法打开文件：%s\n", 路径, "写入文件字节串失败");
  std::size_t 已写 = 0;
  // An empty byte string skips the loop, yet the file has already been created or emptied by
  // fopen.
  while (已写 < 字节.大小()) {
    std::size_t 这次 = std::fwrite(字节.数据() + 已写, 1, 字节.大小() - 已写, 文件);
    if (这次 == 0) {
      std::fclose(文件);
      带路径中止("无法写入文件：%s\n", 路径, "写入文件字节串失败");
    }
    已写 += 这次;
  }
  if (std::fclose(文件) != 0) 报错并中止("关闭已写入文件失败");
  return {};
}

单元 Tovra_同步删除文件(const 字符串& 路径) {
  // remove also deletes an empty folder, not only a file.
  if (std::remove(路径.数据()) != 0) 带路径中止("无法删除文件：%s\n", 路径, "删除文件失败");
  return {};
}

// The names keep the order readdir gives and include "." and "..", unlike those from
// Tovra_文件系统_列出.
列<字符串> Tovra_同步列出文件夹(const 字符串& 路径) {
  DIR* 文件夹 = ::opendir(路径.数据());
  if (!文件夹) 带路径中止("无法打开文件夹：%s\n", 路径, "无法读取文件夹");
  // 起初 32 个，满了翻倍；分配失败照样以固定消息中止，不抛出
  std::vector<字符串> 名字们;
  auto 中止 = [文件夹](const char* 消息) {
    ::closedir(文件夹);
    报错并中止(消息);
  };
  if (!运行时::试预留(名字们, 32)) 中止("无法分配目录条目");
  const int 错误号 = 逐条读(文件夹, [&](const dirent& 条目) {
    // Growing by hand before push_back keeps the vector from reallocating by itself, which would
    // throw instead of ending with the fixed message.
    if (名字们.size() == 名字们.capacity()) {
      if (名字们.size() >= (std::size_t{1} << 59)) 中止("目录条目过多");
      if (!运行时::试预留(名字们, 名字们.capacity() * 2)) 中止("无法扩展目录条目");
    }
    名字们.push_back(字符串::复制(条目.d_name));
  });
  if (错误号 != 0) 中止("读取目录条目失败");
  ::closedir(文件夹);
  return 列<字符串>::从向量(std::move(名字们));
}

爻 Tovra_路径是文件夹(const 字符串& 路径) {
  struct stat 状态;
  // stat follows links, so a link to a folder counts as one. A missing path aborts here instead of
  // answering 阴.
  if (::stat(路径.数据(), &状态) != 0)
    带路径中止("无法读取路径状态：%s\n", 路径, "判断路径是否为文件夹失败");
  return 爻(S_ISDIR(状态.st_mode));
}

爻 Tovra_路径是普通文件(const 字符串& 路径) {
  struct stat 状态;
  if (::stat(路径.数据(), &状态) != 0)
    带路径中止("无法读取路径状态：%s\n", 路径, "判断路径是否为普通文件失败");
  return 爻(S_ISREG(状态.st_mode));
}

爻 Tovra_路径存在(const 字符串& 路径) {
  struct stat 状态;
  // Any failure of stat counts as absent, including a dangling link or a parent folder that may
  // not be searched.
  return 爻(::stat(路径.数据(), &状态) == 0);
}

整数 Tovra_获取文件修改时间(const 字符串& 路径) {
  struct stat 状态;
  if (::stat(路径.数据(), &状态) != 0)
    带路径中止("无法读取文件状态：%s\n", 路径, "获取文件修改时间失败");
  // Whole seconds; the fraction is dropped, unlike the milliseconds in Tovra_文件系统_取状态.
  return static_cast<整数>(状态.st_mtime);
}

字符串 Tovra_获取当前工作目录() {
  // 先给 1024 字节；放不下（ERANGE）就翻倍再取，Linux 的路径可长到 4096 字节以上。
  std::size_t 大小 = 1024;
  char* 缓冲 = static_cast<char*>(std::malloc(大小));
  if (!缓冲) 报错并中止("无法为当前工作目录分配路径缓冲区");
  while (!::getcwd(缓冲, 大小)) {
    // Only ERANGE means the buffer is too small; retrying on another error, such as a removed
    // folder, would never end.
    if (errno != ERANGE) 报错并中止("无法获取当前工作目录");
    std::free(缓冲);
    大小 *= 2;
    缓冲 = static_cast<char*>(std::malloc(大小));
    if (!缓冲) 报错并中止("无法为当前工作目录分配路径缓冲区");
  }
  字符串 结果 = 字符串::复制(缓冲);
  std::free(缓冲);
  return 结果;
}

std::pair<整数, 字符串> Tovra_切换当前工作目录(const 字符串& 路径) {
  // The working folder belongs to the whole process, so relative paths used by every thread
  // resolve from the new place afterwards.
  if (::chdir(路径.数据()) == 0) return {0, 字符串()};
  int 错误号 = errno;
  return {-错误号, 字符串::复制(std::strerror(错误号))};
}

爻 Tovra_路径可执行(const 字符串& 路径) { return 爻(可执行的普通文件(路径.数据())); }

std::pair<爻, 字符串> Tovra_查找可执行程序(const 字符串& 名字) {
  const char* 名 = 名字.数据();
  // A name with a slash is taken as a path and never searched for in PATH.
  if (std::strchr(名, '/')) {
    if (可执行的普通文件(名)) return {阳, 名字};
    return {阴, 字符串()};
  }
  const char* 搜索路径 = std::getenv("PATH");
  if (!搜索路径) 搜索路径 = "/usr/local/bin:/usr/bin:/bin";
  // The 3 extra bytes below also cover an empty PATH: "." and "/" and the terminator are exactly 3
  // beyond the name.
  std::size_t 名长 = std::strlen(名);
  // 一块缓冲放得下任何一个候选：最长的一项、"/"、名字、零字节
  char* 候选 = static_cast<char*>(std::malloc(std::strlen(搜索路径) + 名长 + 3));
  if (!候选) 报错并中止("查找可执行程序时无法分配内存");
  auto 试 = [&](const char* 目录, std::size_t 目录长) {
    std::memcpy(候选, 目录, 目录长);
    候选[目录长] = '/';
    std::memcpy(候选 + 目录长 + 1, 名, 名长 + 1);
    return 可执行的普通文件(候选);
  };
  // The current folder is tried before PATH, so a program of that name there wins.
  bool 找到 = 试(".", 1);
  // Items are tried from left to right until one fits. "/a::/b" tries "/a", then ".", then "/b".
  for (const char* 项 = 搜索路径; !找到;) {
    const char* 项尾 = std::strchr(项, ':');
    std::size_t 项长 = 项尾 ? static_cast<std::size_t>(项尾 - 项) : std::strlen(项);
    找到 = 项长 == 0 ? 试(".", 1) : 试(项, 项长);  // 空项即当前目录
    if (!项尾) break;
    项 = 项尾 + 1;
  }
  std::pair<爻, 字符串> 结果{阴, 字符串()};
  // 试 overwrites 候选 on each call, and the search stops at the first hit, so the buffer still holds
  // the path that matched.
  if (找到) 结果 = {阳, 字符串::复制(候选)};
  std::free(候选);
  return 结果;
}

namespace {

// 描述符放不进 int 时当作无效的：截断成另一个号会动到别人的文件夹。
bool 文件夹描述符可用(整数 文件夹) { return 文件夹 >= 0 && 文件夹 <= INT_MAX; }

// 打开待读：状态 0 时 描述符 开着、大小 是打开时的字节数；别的状态描述符为 -1（已关好）。
struct 打开的 {
  // 0 is an open regular file, 1 a folder, 2 something else that is not a regular file, and a
  // negative value is −errno.
  整数 状态;
  int 描述符;
  std::uint64_t 大小;
};

打开的 尝试打开(int 起点, const 字符串& 路径) {
  // 只打开一次，之后都问这个描述符，判断与读取之间路径换不了；非阻塞打开管道也不会卡住
  int 描述符 = ::openat(起点, 路径.数据(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (描述符 < 0) {
    int 错误号 = errno;
    // 套接字和没有驱动的设备根本打不开（ENXIO），它们同样只是“不是普通文件”
    struct stat 状态;
    // The flag 0 makes fstatat follow links, as openat did, so both look at the same kind of
    // target.
    if (错误号 == ENXIO && ::fstatat(起点, 路径.数据(), &状态, 0) == 0 && !S_ISREG(状态.st_mode) &&
        !S_ISDIR(状态.st_mode))
      return {2, -1, 0};
    return {-错误号, -1, 0};
  }
  auto 不成 = [描述符](整数 状态) {
    ::close(描述符);
    return 打开的{状态, -1, 0};
  };
  struct stat 状态;
  // The argument is evaluated before the lambda runs, so errno is taken before close can change
  // it.
  if (::fstat(描述符, &状态) != 0) return 不成(-errno);
  if (S_ISDIR(状态.st_mode)) return 不成(1);
  if (!S_ISREG(状态.st_mode)) return 不成(2);
  if (状态.st_size < 0) return 不成(-EFBIG);
  return {0, 描述符, static_cast<std::uint64_t>(状态.st_size)};
}

std::pair<整数, 字节串> 尝试读取(int 起点, const 字符串& 路径) {
  const 打开的 开 = 尝试打开(起点, 路径);
  if (开.状态 != 0) return {开.状态, 字节串()};
  const int 描述符 = 开.描述符;
  // Each exit after a successful open goes through here, which closes the descriptor once.
  auto 结束 = [描述符](整数 状态, 字节串 字节 = 字节串()) {
    ::close(描述符);
    return std::pair<整数, 字节串>{状态, std::move(字节)};
  };
  if (开.大小 > 运行时::串长度上限) return 结束(-EFBIG);
  auto 总数 = static_cast<std::size_t>(开.大小);
  // A file reported as 0 bytes long answers with an empty value and no read.
  if (总数 == 0) return 结束(0);
  串缓冲 缓冲(总数, std::nothrow);  // 大小由文件定：内存不够时报失败，不中止
  if (!缓冲.有效()) return 结束(-ENOMEM);
  std::size_t 已读 = 0;
  // Reads at most the size seen at opening, so bytes appended meanwhile are not included.
  while (已读 < 总数) {
    ssize_t 这次 = ::read(描述符, 缓冲.数据() + 已读, 总数 - 已读);
    if (这次 < 0) {
      if (errno == EINTR) continue;
      return 结束(-errno);
    }
    if (这次 == 0) break;  // 文件在读时变短了：给读到的部分
    已读 += static_cast<std::size_t>(这次);
  }
  // The value takes only the 已读 bytes that arrived, which may be fewer than the buffer holds.
  return 结束(0, std::move(缓冲).成字节串(已读));
}

std::pair<整数, 列<std::pair<字符串, 爻>>> 尝试列出(int 起点, const 字符串& 路径) {
  using 条目列 = 列<std::pair<字符串, 爻>>;
  // O_DIRECTORY makes the open itself fail with ENOTDIR when the path is not a folder.
  int 描述符 = ::openat(起点, 路径.数据(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (描述符 < 0) return {-errno, 条目列()};
  // On success the DIR owns the descriptor and closedir closes it; only on failure must it be
  // closed by hand. It stays usable for fstatat while the folder is open.
  DIR* 文件夹 = ::fdopendir(描述符);
  if (!文件夹) {
    int 错误号 = errno;
    ::close(描述符);
    return {-错误号, 条目列()};
  }
  std::vector<std::pair<字符串, 爻>> 条目们;
  // Declared outside the try block so that the folder can be closed after either outcome before
  // the result is returned.
  条目列 结果;
  int 错误号;
  try {
    // 条目多到内存放不下时答 -ENOMEM，不中止：一个大文件夹不该让整个服务器停下
    const 运行时::分配失败时抛出 守;
    // "." and ".." are passed on as entries too; callers must expect them.
    错误号 = 逐条读(文件夹, [&](const dirent& 条目) {
      bool 是文件夹 = 条目.d_type == DT_DIR;
      if (条目.d_type == DT_LNK || 条目.d_type == DT_UNKNOWN) {  // 只有这两种要跟着链接去问
        struct stat 状态;
        // A link whose target cannot be reached is listed as not being a folder.
        是文件夹 = ::fstatat(描述符, 条目.d_name, &状态, 0) == 0 && S_ISDIR(状态.st_mode);
      }
      const std::size_t 长 = std::strlen(条目.d_name);
      串缓冲 名(长, std::nothrow);  // 串块不经 operator new，要不到时自己抛
      // Thrown so that this failure takes the same way out as a failed vector growth and ends as
      // -ENOMEM.
      if (!名.有效()) throw std::bad_alloc();
      std::memcpy(名.数据(), 条目.d_name, 长);
      条目们.emplace_back(std::move(名).成字符串(长), 爻(是文件夹));
    });
    if (错误号 == 0) 结果 = 条目列::从向量(std::move(条目们));
  } catch (const std::bad_alloc&) {
    错误号 = ENOMEM;
  } catch (const std::length_error&) {
    错误号 = ENOMEM;
  }
  ::closedir(文件夹);
  if (错误号 != 0) return {-错误号, 条目列()};
  return {0, std::move(结果)};
}

}  // namespace

std::pair<整数, 字节串> Tovra_尝试读取文件字节串(const 字符串& 路径) { return 尝试读取(AT_FDCWD, 路径); }

std::pair<整数, 列<std::pair<字符串, 爻>>> Tovra_尝试列出文件夹条目(const 字符串& 路径) {
  return 尝试列出(AT_FDCWD, 路径);
}

std::pair<整数, 整数> Tovra_尝试打开文件夹(const 字符串& 路径) {
  // 只作 openat、fstatat 的起点：O_PATH 不要读权限，只能进不能列的文件夹也打得开
  const int 描述符 = ::open(路径.数据(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (描述符 < 0) return {-errno, -1};
  // The caller owns this descriptor and has to close it, for example with Tovra_尝试关闭文件.
  return {0, 描述符};
}

std::pair<整数, 字节串> Tovra_尝试读取文件字节串于(整数 文件夹, const 字符串& 路径) {
  // AT_FDCWD is negative, so this test also keeps such a number from quietly meaning the current
  // folder.
  if (!文件夹描述符可用(文件夹)) return {-EBADF, 字节串()};
  // openat uses the folder only for relative paths; an absolute path ignores it.
  return 尝试读取(static_cast<int>(文件夹), 路径);
}

std::pair<整数, 列<std::pair<字符串, 爻>>> Tovra_尝试列出文件夹条目于(整数 文件夹, const 字符串& 路径) {
  if (!文件夹描述符可用(文件夹)) return {-EBADF, 列<std::pair<字符串, 爻>>()};
  return 尝试列出(static_cast<int>(文件夹), 路径);
}

爻 Tovra_路径存在于(整数 文件夹, const 字符串& 路径) {
  struct stat 状态;
  // The range test stands first, so the cast to int happens only for a number that fits.
  return 爻(文件夹描述符可用(文件夹) && ::fstatat(static_cast<int>(文件夹), 路径.数据(), &状态, 0) == 0);
}

std::pair<整数, std::pair<整数, 整数>> Tovra_尝试打开待读文件于(整数 文件夹, const 字符串& 路径) {
  if (!文件夹描述符可用(文件夹)) return {-EBADF, {-1, 0}};
  const 打开的 开 = 尝试打开(static_cast<int>(文件夹), 路径);
  // With status 0 the descriptor is open and passes to the caller, who must close it. In other
  // cases it is -1 and the size is 0.
  return {开.状态, {开.描述符, static_cast<整数>(开.大小)}};
}

std::pair<整数, 整数> Tovra_尝试读满(整数 描述符, std::span<char> 到) {
  if (描述符 < 0 || 描述符 > INT32_MAX) return {-EBADF, 0};
  std::size_t 已读 = 0;
  while (已读 < 到.size()) {
    const ssize_t 这次 = ::read(static_cast<int>(描述符), 到.data() + 已读, 到.size() - 已读);
    if (这次 < 0) {
      if (errno == EINTR) continue;
      // The count is given on failure too, since those bytes are already in 到.
      return {-errno, static_cast<整数>(已读)};
    }
    // At the end of the file the status is still 0; a count below the size of 到 is what tells the
    // caller.
    if (这次 == 0) break;
    已读 += static_cast<std::size_t>(这次);
  }
  return {0, static_cast<整数>(已读)};
}

std::pair<整数, 整数> Tovra_尝试从文件发送(整数 套接字, 整数 文件, 整数 偏移, 整数 最多) {
  if (套接字 < 0 || 套接字 > INT32_MAX || 文件 < 0 || 文件 > INT32_MAX) return {-EBADF, 0};
  if (偏移 < 0 || 最多 < 0) return {-EINVAL, 0};
  // Returns before the signal mask is touched, as there is nothing to send.
  if (最多 == 0) return {0, 0};
  // sendfile 没有 MSG_NOSIGNAL：对端走了时它发 SIGPIPE。这期间挡住它，因这一次而来的就在这里收掉，
  // 之前已挂着的留给程序
  sigset_t 断管, 原来, 挂着;
  sigemptyset(&断管);
  sigaddset(&断管, SIGPIPE);
  sigpending(&挂着);
  // Recorded before blocking, so that a SIGPIPE already waiting is not mistaken below for one
  // caused by this call.
  const bool 原已挂着 = sigismember(&挂着, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &断管, &原来);
  off_t 位置 = static_cast<off_t>(偏移);
  ssize_t 数;
  // Passing 位置 leaves the file's own read position alone. Fewer than 最多 bytes may be sent, so the
  // caller advances its offset by the returned count.
  do 数 = ::sendfile(static_cast<int>(套接字), static_cast<int>(文件), &位置, static_cast<std::size_t>(最多));
  while (数 < 0 && errno == EINTR);
  // Saved at once, because the signal calls below may overwrite errno.
  const int 错误号 = errno;
  if (数 < 0 && 错误号 == EPIPE && !原已挂着) {
    // A zero timeout takes the pending signal if there is one and never waits. This must happen
    // before the mask is restored, or the signal would be delivered then.
    const timespec 不等{0, 0};
    while (sigtimedwait(&断管, nullptr, &不等) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &原来, nullptr);
  if (数 >= 0) return {0, 数};
  // Status 1 means the socket has no room at present; nothing was sent and the same range can be
  // tried again.
  if (错误号 == EAGAIN || 错误号 == EWOULDBLOCK) return {1, 0};
  return {-错误号, 0};
}

std::pair<整数, 整数> Tovra_尝试创建待写文件(const 字符串& 路径) {
  int 描述符;
  do 描述符 = ::open(路径.数据(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (描述符 < 0 && errno == EINTR);
  if (描述符 < 0) return {-errno, -1};
  return {0, 描述符};
}

std::pair<整数, 单元> Tovra_尝试写入整个文件(const 字符串& 路径, std::string_view 字节) {
  // Missing parent folders are created first; a failure there returns before the file is touched.
  if (const 整数 建 = 递归创建文件夹(路径); 建 != 0) return {建, {}};
  const auto [开, 描述符] = Tovra_尝试创建待写文件(路径);
  if (开 != 0) return {开, {}};
  const auto [写, 写值] = Tovra_尝试写入文件(描述符, 字节);
  const auto [关, 关值] = Tovra_尝试关闭文件(描述符);  // 写坏了也要关；关不上（迟到的写错误）也是没写成
  // The write error came first and says more, so it wins over an error from closing.
  return {写 != 0 ? 写 : 关, {}};
}

std::pair<整数, std::pair<整数, 字符串>> Tovra_尝试创建新的待写文件(const 字符串& 前缀) {
  static constexpr char 字母[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string 路径(前缀.视图());
  路径.append(6, 'x');
  // Up to 100 names are tried. Only a name already taken or an interrupted getrandom leads to
  // another round; other errors return at once.
  for (int 次 = 0; 次 < 100; ++次) {
    unsigned char 随机[6];
    if (::getrandom(随机, sizeof 随机, 0) != static_cast<ssize_t>(sizeof 随机)) {
      if (errno == EINTR) continue;
      return {-errno, {-1, 字符串()}};
    }
    // Overwrites just the six places appended above. The remainder by 62 is always an index into
    // the 62 characters.
    for (std::size_t 位 = 0; 位 < 6; ++位) 路径[路径.size() - 6 + 位] = 字母[随机[位] % 62];
    int 描述符;
    // O_EXCL makes the open fail if the name exists, so testing and creating are one step and an
    // existing file is never opened.
    do 描述符 = ::open(路径.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (描述符 < 0 && errno == EINTR);
    if (描述符 >= 0) return {0, {描述符, 字符串::复制(路径)}};
    if (errno != EEXIST) return {-errno, {-1, 字符串()}};
  }
  return {-EEXIST, {-1, 字符串()}};
}

std::pair<整数, 单元> Tovra_尝试写入文件(整数 描述符, std::string_view 字节) {
  if (描述符 < 0 || 描述符 > INT32_MAX) return {-EBADF, {}};
  while (!字节.empty()) {
    const ssize_t 写了 = ::write(static_cast<int>(描述符), 字节.data(), 字节.size());
    if (写了 < 0) {
      if (errno == EINTR) continue;
      return {-errno, {}};
    }
    // write may accept only part of the bytes; the rest goes out on the next round. If a later
    // round fails, what was written stays in the file.
    字节.remove_prefix(static_cast<std::size_t>(写了));
  }
  return {0, {}};
}

std::pair<整数, 单元> Tovra_尝试关闭文件(整数 描述符) {
  if (描述符 < 0 || 描述符 > INT32_MAX) return {-EBADF, {}};
  // 被信号打断时 Linux 上描述符已经关了，不再关第二次
  if (::close(static_cast<int>(描述符)) != 0 && errno != EINTR) return {-errno, {}};
  return {0, {}};
}

namespace {

整数 种类号(mode_t 模式) {
  namespace 号 = 运行时::文件种类号;
  if (S_ISREG(模式)) return 号::普通文件;
  if (S_ISDIR(模式)) return 号::文件夹;
  // Can only match a mode obtained without following links; Tovra_文件系统_取状态 uses stat and so sees
  // the target's kind.
  if (S_ISLNK(模式)) return 号::符号链接;
  if (S_ISFIFO(模式)) return 号::命名管道;
  if (S_ISSOCK(模式)) return 号::套接字;
  if (S_ISCHR(模式)) return 号::字符设备;
  if (S_ISBLK(模式)) return 号::块设备;
  return 号::其他;
}

// 条目自己的种类：目录项里有就用它，没有（DT_UNKNOWN）才不跟随链接地去问；问不到（刚被删掉）算其他。
整数 条目种类(int 文件夹, const dirent& 条目) {
  namespace 号 = 运行时::文件种类号;
  switch (条目.d_type) {
    case DT_REG: return 号::普通文件;
    case DT_DIR: return 号::文件夹;
    case DT_LNK: return 号::符号链接;
    case DT_FIFO: return 号::命名管道;
    case DT_SOCK: return 号::套接字;
    case DT_CHR: return 号::字符设备;
    case DT_BLK: return 号::块设备;
    default: break;
  }
  struct stat 状态;
  if (::fstatat(文件夹, 条目.d_name, &状态, AT_SYMLINK_NOFOLLOW) != 0) return 号::其他;
  return 种类号(状态.st_mode);
}

int 打开(const char* 路径, int 标志, mode_t 权限 = 0) {
  int 描述符;
  // 权限 matters only when 标志 contains O_CREAT, and the process umask narrows it further.
  do 描述符 = ::open(路径, 标志 | O_CLOEXEC | O_NOCTTY, 权限);
  while (描述符 < 0 && errno == EINTR);
  return 描述符;
}

// 经一块缓冲从 入 的当前位置读到尽头，写进 出。成功为 0，失败为 −errno；已复制 随之增加。
整数 经缓冲复制(int 入, int 出, 整数& 已复制) {
  std::vector<char> 缓冲(64 * 1024);
  for (;;) {
    const ssize_t 读到 = ::read(入, 缓冲.data(), 缓冲.size());
    if (读到 < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (读到 == 0) return 0;
    // One write may take less than was read, so the same block is offered again from where it
    // stopped before the buffer is refilled.
    for (ssize_t 写了 = 0; 写了 < 读到;) {
      const ssize_t 这次 = ::write(出, 缓冲.data() + 写了, static_cast<std::size_t>(读到 - 写了));
      if (这次 < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      写了 += 这次;
      已复制 += 这次;
    }
  }
}

// 在内核里复制：成功为 0；内核不肯在这两个文件之间复制（跨文件系统的老内核、特殊文件系统）时为 1，
// 从当前位置接着经缓冲复制即可；别的失败为 −errno。
整数 内核里复制(int 入, int 出, 整数& 已复制) {
  for (;;) {
    // Null offsets make the kernel advance both files' own positions, which is why the buffered
    // copy can continue from here. Each call asks for at most 1 GiB.
    const ssize_t 这次 = ::copy_file_range(入, nullptr, 出, nullptr, std::size_t{1} << 30, 0);
    if (这次 > 0) {
      已复制 += 这次;
      continue;
    }
    // 一个字节也没复制就到了尽头：可能真是空文件，也可能是 /proc 里那种报大小为 0 的文件，
    // 内核里的复制看不见它的内容：经缓冲再读一遍，真空文件只多一次读
    if (这次 == 0) return 已复制 == 0 ? 1 : 0;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) return 1;
    return -errno;
  }
}

}  // namespace

std::pair<整数, 原生文件状态> Tovra_文件系统_取状态(const 字符串& 路径) {
  struct stat 状态;
  if (::stat(路径.数据(), &状态) != 0) return {-errno, {}};
  // A file changed at 12 s and 345678901 ns gives 12345.
  const 整数 毫秒 = static_cast<整数>(状态.st_mtim.tv_sec) * 1000 + 状态.st_mtim.tv_nsec / 1000000;
  return {0, {static_cast<整数>(状态.st_size), 种类号(状态.st_mode), 毫秒}};
}

整数 Tovra_文件系统_改名(const 字符串& 旧路径, const 字符串& 新路径) {
  // rename replaces an existing target file, and it fails with EXDEV across file systems.
  return ::rename(旧路径.数据(), 新路径.数据()) == 0 ? 0 : -errno;
}

std::pair<整数, 整数> Tovra_文件系统_复制(const 字符串& 源, const 字符串& 目标) {
  // 非阻塞地打开：源是命名管道时不卡在打开上，下面按“不是普通文件”拒绝
  const int 入 = 打开(源.数据(), O_RDONLY | O_NONBLOCK);
  if (入 < 0) return {-errno, 0};
  struct stat 源状态;
  int 错误号 = 0;
  if (::fstat(入, &源状态) != 0)
    错误号 = errno;
  else if (S_ISDIR(源状态.st_mode))
    错误号 = EISDIR;
  else if (!S_ISREG(源状态.st_mode))
    错误号 = EINVAL;  // 管道、设备没有一个“全部字节”可复制
  // Errors from the three checks meet here, so the source descriptor is closed in one place.
  if (错误号 != 0) {
    ::close(入);
    return {-错误号, 0};
  }
  // 先不截空：目标若就是源（同一个文件的另一个名字），截空就毁了源
  const int 出 = 打开(目标.数据(), O_WRONLY | O_CREAT, 源状态.st_mode & 0777);
  if (出 < 0) {
    错误号 = errno;
    ::close(入);
    return {-错误号, 0};
  }
  auto 结束 = [入, 出](整数 状态, 整数 已复制) {
    ::close(入);
    // A failed close matters only if the copy went well; an earlier error is kept.
    if (::close(出) != 0 && 状态 == 0 && errno != EINTR) 状态 = -errno;  // 迟到的写错误
    return std::pair<整数, 整数>{状态, 已复制};
  };
  struct stat 目标状态;
  if (::fstat(出, &目标状态) != 0) return 结束(-errno, 0);
  // Device and inode together identify a file, so two names for one file are noticed before the
  // truncation below.
  if (目标状态.st_dev == 源状态.st_dev && 目标状态.st_ino == 源状态.st_ino) return 结束(-EINVAL, 0);
  // 设备之类（/dev/null）截不了也无须截
  if (S_ISREG(目标状态.st_mode) && ::ftruncate(出, 0) != 0) return 结束(-errno, 0);
  整数 已复制 = 0;
  整数 状态 = 内核里复制(入, 出, 已复制);
  // 已复制 carries on from the kernel's count, so the total covers both ways of copying.
  if (状态 == 1) 状态 = 经缓冲复制(入, 出, 已复制);
  // After a failure the target keeps what was copied so far, and the count tells how much.
  return 结束(状态, 已复制);
}

整数 Tovra_文件系统_建文件夹(const 字符串& 路径) {
  std::string 文件夹(路径.数据());  // 到第一个零字节为止，与别的路径一样
  while (文件夹.size() > 1 && 文件夹.back() == '/') 文件夹.pop_back();
  // An empty path would otherwise reach mkdir as an empty string.
  if (文件夹.empty()) return -ENOENT;
  return 建各级(std::move(文件夹));
}

整数 Tovra_文件系统_删除(const 字符串& 路径) { return std::remove(路径.数据()) == 0 ? 0 : -errno; }

std::pair<整数, std::vector<std::pair<字符串, 整数>>> Tovra_文件系统_列出(const 字符串& 路径) {
  std::vector<std::pair<字符串, 整数>> 条目们;
  DIR* 文件夹 = ::opendir(路径.数据());
  if (!文件夹) return {-errno, {}};
  // This descriptor belongs to 文件夹, so it must not be closed separately or used after closedir.
  const int 描述符 = ::dirfd(文件夹);
  const int 错误号 = 逐条读(文件夹, [&](const dirent& 条目) {
    const std::string_view 名 = 条目.d_name;
    if (名 == "." || 名 == "..") return;
    条目们.emplace_back(字符串::复制(名), 条目种类(描述符, 条目));
  });
  ::closedir(文件夹);
  if (错误号 != 0) return {-错误号, {}};
  // string_view 按 char_traits 比较，即按无符号字节；名字在一个文件夹里各不相同，不必稳定
  std::sort(条目们.begin(), 条目们.end(),
            [](const auto& 甲, const auto& 乙) { return 甲.first.视图() < 乙.first.视图(); });
  return {0, std::move(条目们)};
}

字符串 Tovra_文件系统_错误说明(整数 状态) {
  // 取绝对值用无符号，最小的负数也不溢出；放不进 int 的当作不认得的号
  const std::uint64_t 绝对值 = 状态 < 0 ? 0 - static_cast<std::uint64_t>(状态) : static_cast<std::uint64_t>(状态);
  // Either sign gives the same text, so a returned status can be passed in unchanged: -2 and 2
  // both describe error 2.
  const int 错误号 = 绝对值 > INT_MAX ? INT_MAX : static_cast<int>(绝对值);
  return 字符串::复制(std::strerror(错误号));
}
