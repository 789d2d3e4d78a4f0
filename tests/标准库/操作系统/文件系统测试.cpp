/*
 * Runs the file system functions against real files, links, pipes and sockets in a temporary
 * folder made anew for each test. Two styles of failure are covered: calls that print a message
 * and exit with status 1, which are run in a child process, and calls that return a status with a
 * negated errno. Fixtures are mostly built and checked through std::filesystem, streams or system
 * calls, so the library is not its own witness. The working directory and PATH belong to the whole
 * process, so the fixture restores them. Some tables depend on row order, because earlier rows
 * change the folder.
 */
#include "标准库/操作系统/文件系统.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace 标准库::操作系统::文件系统;

namespace {

// A file that cannot be opened also yields an empty string, so comparing with "" does not prove
// that the file exists.
std::string 文件内容(const std::string& 路径) {
  std::ifstream 流(路径, std::ios::binary);
  std::stringstream 全部;
  全部 << 流.rdbuf();
  return 全部.str();
}

// The temporary stream closes at the end of its statement, so the bytes are on file before the
// mode changes; even mode 0 works for a new file. The explicit chmod makes the mode independent of
// the umask. An existing file is truncated.
void 放文件(const std::string& 路径, std::string_view 内容, mode_t 权限 = 0644) {
  std::ofstream(路径, std::ios::binary).write(内容.data(), static_cast<std::streamsize>(内容.size()));
  ASSERT_EQ(::chmod(路径.c_str(), 权限), 0);
}

std::vector<std::string> 转向量(const 列<字符串>& 名字) {
  std::vector<std::string> 结果;
  for (const 字符串& 名 : 名字) 结果.emplace_back(名.视图());
  return 结果;
}

// 直接问系统的条目顺序，用来对照。
std::vector<std::string> 系统给的顺序(const std::string& 路径) {
  // "." and ".." are kept, because the functions compared with this order list them too.
  std::vector<std::string> 结果;
  DIR* 文件夹 = ::opendir(路径.c_str());
  while (const dirent* 条目 = ::readdir(文件夹)) 结果.emplace_back(条目->d_name);
  ::closedir(文件夹);
  return 结果;
}

// 测试锁上的文件夹先打开，才删得掉。
void 放开权限(const std::filesystem::path& 夹) {
  // The permission has to be added before iterating: a folder with mode 0 cannot be listed even by
  // its owner.
  std::filesystem::permissions(夹, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  // Links are not followed, otherwise the recursion could leave the temporary folder or go round
  // in a loop.
  for (const auto& 条目 : std::filesystem::directory_iterator(夹))
    if (条目.is_directory() && !条目.is_symlink()) 放开权限(条目.path());
}

// 一个真实的临时文件夹；测试可以改工作目录和 PATH，这里都还原。
class 文件系统测试 : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char 模板[] = "/tmp/fs测试XXXXXX";
    ASSERT_NE(::mkdtemp(模板), nullptr);
    // The resolved path is kept because getcwd returns resolved paths, and later tests compare the
    // two directly.
    根_ = std::filesystem::canonical(模板).string();
    char 原处[PATH_MAX];
    ASSERT_NE(::getcwd(原处, sizeof 原处), nullptr);
    原工作目录_ = 原处;
    if (const char* 值 = std::getenv("PATH")) 原PATH_ = 值;
  }
  // Leaves the temporary folder before deleting it, and reopens locked folders first, since
  // remove_all could not empty them.
  void TearDown() override {
    ASSERT_EQ(::chdir(原工作目录_.c_str()), 0);
    if (原PATH_) ::setenv("PATH", 原PATH_->c_str(), 1);
    else ::unsetenv("PATH");
    放开权限(根_);
    std::filesystem::remove_all(根_);
  }
  std::string 处(std::string_view 名) const { return 根_ + "/" + std::string(名); }
  字符串 路(std::string_view 名) const { return 字符串::复制(处(名)); }
  void 做管道(std::string_view 名) { ASSERT_EQ(::mkfifo(处(名).c_str(), 0644), 0); }
  void 做链接(std::string_view 目标, std::string_view 名) {
    ASSERT_EQ(::symlink(std::string(目标).c_str(), 处(名).c_str()), 0);
  }
  // 一个绑定在路径上的 Unix 套接字；描述符留到测试结束也无妨。
  void 做套接字(std::string_view 名) {
    int 描述符 = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(描述符, 0);
    sockaddr_un 地址{};
    地址.sun_family = AF_UNIX;
    std::string 路径 = 处(名);
    // Strictly less, because the terminating zero copied below needs one more byte of sun_path.
    ASSERT_LT(路径.size(), sizeof 地址.sun_path);
    std::memcpy(地址.sun_path, 路径.c_str(), 路径.size() + 1);
    ASSERT_EQ(::bind(描述符, reinterpret_cast<sockaddr*>(&地址), sizeof 地址), 0);
  }

  std::string 根_;
  std::string 原工作目录_;
  // Empty optional means PATH was not set at all, which TearDown restores differently from a PATH
  // set to the empty string.
  std::optional<std::string> 原PATH_;
};

TEST_F(文件系统测试, 写入再读回文本与字节串) {
  字符串 文本 = 字符串::复制("第一行\n第二行\n");
  写文件(路("文本.txt"), 文本);
  EXPECT_EQ(文件内容(处("文本.txt")), 文本.视图());
  EXPECT_EQ(读(路("文本.txt")).视图(), 文本.视图());
  EXPECT_EQ(读文件字节串(路("文本.txt")).视图(), 文本.视图());

  // 写文件 截在第一个零字节；写文件字节串 全写，读回来两种读法都给出全部字节
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal; as a plain C string it would already end at the
  // zero, before the function under test saw it.
  写文件(路("含零.txt"), 字符串::复制("ab\0cd"sv));
  EXPECT_EQ(文件内容(处("含零.txt")), "ab");
  写文件字节串(路("含零.bin"), 字节串::复制("ab\0cd\0"sv));
  EXPECT_EQ(文件内容(处("含零.bin")), "ab\0cd\0"sv);
  EXPECT_EQ(读文件字节串(路("含零.bin")).视图(), "ab\0cd\0"sv);
  EXPECT_EQ(读文件(路("含零.bin")).视图(), "ab\0cd\0"sv);

  // 再写一次是截断重写，不是追加
  写文件字节串(路("含零.bin"), 字节串::复制("x"));
  EXPECT_EQ(文件内容(处("含零.bin")), "x");

  放文件(处("空"), "");
  EXPECT_EQ(读文件字节串(路("空")).字节长度(), 0);
  EXPECT_EQ(读文件(路("空")).字节长度(), 0);
  写文件字节串(路("空的写入"), 字节串());
  // Checked separately from the content, because the helper on the next line would return "" for a
  // missing file as well.
  EXPECT_TRUE(路径是普通文件(路("空的写入")));
  EXPECT_EQ(文件内容(处("空的写入")), "");
}

TEST_F(文件系统测试, 写入时建好各级文件夹) {
  写文件(路("甲/乙/丙.txt"), 字符串::复制("深"));
  EXPECT_EQ(文件内容(处("甲/乙/丙.txt")), "深");
  写文件字节串(路("甲/乙2//丁/戊.bin"), 字节串::复制("x"));  // 已有的前缀和连着的分隔符都不碍事
  EXPECT_EQ(文件内容(处("甲/乙2/丁/戊.bin")), "x");

  // 相对路径：在没有 a 的工作目录里写 a/b/c.txt
  ASSERT_EQ(::chdir(根_.c_str()), 0);
  写文件(字符串::复制("a/b/c.txt"), 字符串::复制("相对"));
  EXPECT_TRUE(std::filesystem::is_directory(处("a/b")));
  EXPECT_EQ(文件内容(处("a/b/c.txt")), "相对");
  写文件字节串(字符串::复制("顶层.bin"), 字节串::复制("y"));  // 没有 "/" 就不建文件夹
  EXPECT_EQ(文件内容(处("顶层.bin")), "y");
}

TEST_F(文件系统测试, 文件挡住文件夹时中止) {
  放文件(处("a"), "我是文件");
  // In the first path a folder would have to be made below the file; in the second the file is
  // itself the direct parent. Both must report the full path that was asked for.
  for (std::string 路径 : {处("a/b/c.txt"), 处("a/c.txt")}) {
    SCOPED_TRACE(路径);
    字符串 值 = 字符串::复制(路径);
    // The anchors make the pattern cover the whole of stderr, so any additional output fails the
    // match.
    std::string 期望 = "^无法递归创建文件夹：" + 路径 + "\n创建文件夹失败\n$";
    EXPECT_EXIT(写文件(值, 字符串::复制("x")), testing::ExitedWithCode(1), 期望);
    EXPECT_EXIT(写文件字节串(值, 字节串::复制("x")), testing::ExitedWithCode(1), 期望);
  }
  EXPECT_EQ(文件内容(处("a")), "我是文件");
}

TEST_F(文件系统测试, 打不开删不掉读不到时中止并写出路径) {
  std::string 无 = 处("没有这个");
  字符串 没有 = 字符串::复制(无);
  struct {
    const char* 名;
    // The calls are stored as closures so that each runs only inside the child process of
    // EXPECT_EXIT, where ending the process does no harm.
    std::function<void()> 做;
    std::string 期望;
  } 用例[] = {
      {"读文件", [&] { 读文件(没有); }, "^无法打开文件：" + 无 + "\n读取文件失败\n$"},
      {"读文件字节串", [&] { 读文件字节串(没有); }, "^无法打开文件：" + 无 + "\n读取文件字节串失败\n$"},
      {"删文件", [&] { 删文件(没有); }, "^无法删除文件：" + 无 + "\n删除文件失败\n$"},
      {"读文件夹", [&] { 读文件夹(没有); }, "^无法打开文件夹：" + 无 + "\n无法读取文件夹\n$"},
      {"修改时间", [&] { 获得文件修改时间(没有); },
       "^无法读取文件状态：" + 无 + "\n获取文件修改时间失败\n$"},
      {"写进文件夹", [&] { 写文件(字符串::复制(根_), 字符串::复制("x")); },
       "^无法打开文件：" + 根_ + "\n写入文件失败\n$"},
      {"字节串写进文件夹", [&] { 写文件字节串(字符串::复制(根_), 字节串::复制("x")); },
       "^无法打开文件：" + 根_ + "\n写入文件字节串失败\n$"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    EXPECT_EXIT(例.做(), testing::ExitedWithCode(1), 例.期望);
  }
  放文件(处("文件"), "x");
  EXPECT_EXIT(读文件夹(路("文件")), testing::ExitedWithCode(1),
              "^无法打开文件夹：" + 处("文件") + "\n无法读取文件夹\n$");
}

TEST_F(文件系统测试, 写满的设备报写入失败) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "没有 /dev/full";
  // 少量字节先进缓冲，到关闭时才写不进去：这也得算失败
  EXPECT_EXIT(写文件(字符串::复制("/dev/full"), 字符串::复制("x")), testing::ExitedWithCode(1),
              "^无法写入文件：/dev/full\n写入文件失败\n$");
  // The byte string version reports the late failure as a failed close, in one line without the
  // path, unlike the text version above.
  EXPECT_EXIT(写文件字节串(字符串::复制("/dev/full"), 字节串::复制("x")),
              testing::ExitedWithCode(1), "^关闭已写入文件失败\n$");
}

TEST_F(文件系统测试, 定不了大小的文件读时中止) {
  做管道("管道");
  字符串 管道 = 路("管道");
  // 子进程自己先占住写端并写进几个字节，打开读端就不会等
  auto 先写再读 = [&](auto 读法) {
    int 写端 = ::open(处("管道").c_str(), O_RDWR);
    // Status 3 marks a failed setup and 0 a read that returned; neither can pass for the expected
    // 1.
    if (写端 < 0 || ::write(写端, "abc", 3) != 3) std::exit(3);
    读法(管道);
    std::exit(0);
  };
  EXPECT_EXIT(先写再读([](const 字符串& 路径) { 读文件(路径); }), testing::ExitedWithCode(1),
              "^读取文件失败\n$");
  EXPECT_EXIT(先写再读([](const 字符串& 路径) { 读文件字节串(路径); }), testing::ExitedWithCode(1),
              "^读取文件字节串时无法确定文件大小\n$");
}

// 稀疏文件：大小够了却几乎不占盘，也不会真去读。
TEST_F(文件系统测试, 读文件字节串在大小上限处中止) {
  // Two separate limits meet here. 2^32 = 4294967296 bytes is refused as a file size, while
  // 4294967295 passes that check and is refused as a byte string length. The variant that does not
  // exit reports -EFBIG for both.
  struct {
    const char* 名;
    off_t 大小;
    std::string 期望;
  } 用例[] = {
      {"四吉", off_t{1} << 32, "^文件过大，无法读入字节串\n$"},
      {"差一", (off_t{1} << 32) - 1, "^字节串长度超过运行时上限\n$"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    放文件(处(例.名), "");
    if (::truncate(处(例.名).c_str(), 例.大小) != 0) GTEST_SKIP() << "这里做不了稀疏大文件";
    EXPECT_EXIT(读文件字节串(路(例.名)), testing::ExitedWithCode(1), 例.期望);
    auto [状态, 字节] = 尝试读文件字节串(路(例.名));
    EXPECT_EQ(状态, -EFBIG);
    EXPECT_TRUE(字节.为空());
  }
}

TEST_F(文件系统测试, 尝试读放不进内存的文件报失败而不中止) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "地址消毒器要保留大片虚拟内存，限制地址空间后它自己就起不来";
#else
  放文件(处("大"), "");
  if (::truncate(处("大").c_str(), off_t{1} << 31) != 0) GTEST_SKIP() << "这里做不了稀疏大文件";
  // 子进程里把地址空间限到 1 GiB，2 GiB 的文件读不进来
  const auto 在受限的子进程里读 = [&] {
    // Soft and hard limit are both 2^30 bytes. This has to happen in the child, because the limit
    // would otherwise hold for all later tests.
    const rlimit 限{1u << 30, 1u << 30};
    if (::setrlimit(RLIMIT_AS, &限) != 0) std::_Exit(3);
    const auto 结果 = 尝试读文件字节串(路("大"));
    // _Exit ends the child without running exit handlers or static destructors while memory is
    // restricted. Status 3 means the limit could not be set, 1 that the read gave something other
    // than -ENOMEM with empty bytes.
    std::_Exit(结果.first == -ENOMEM && 结果.second.为空() ? 0 : 1);
  };
  EXPECT_EXIT(在受限的子进程里读(), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(文件系统测试, 删文件删掉文件与空文件夹) {
  放文件(处("f"), "x");
  std::filesystem::create_directory(处("空夹"));
  删文件(路("f"));
  删文件(路("空夹"));
  EXPECT_FALSE(路径存在(路("f")));
  EXPECT_FALSE(路径存在(路("空夹")));
}

TEST_F(文件系统测试, 读文件夹照系统顺序给出全部条目) {
  std::filesystem::create_directory(处("空夹"));
  std::vector<std::string> 空 = 转向量(读文件夹(路("空夹")));
  EXPECT_EQ(std::set<std::string>(空.begin(), 空.end()), (std::set<std::string>{".", ".."}));
  // The set above would hide a name listed twice; the count does not.
  EXPECT_EQ(空.size(), 2u);

  // 多于起初的 32 格，要扩展几次
  std::set<std::string> 期望{".", "..", ".隐藏", "子夹", "链接"};
  std::filesystem::create_directory(处("满"));
  for (int 序 = 0; 序 < 100; ++序) {
    std::string 名 = "文件" + std::to_string(序);
    放文件(处("满/" + 名), "");
    期望.insert(名);
  }
  放文件(处("满/.隐藏"), "");
  std::filesystem::create_directory(处("满/子夹"));
  做链接("不存在", "满/链接");
  std::vector<std::string> 名字 = 转向量(读文件夹(路("满")));
  EXPECT_EQ(std::set<std::string>(名字.begin(), 名字.end()), 期望);
  // 100 numbered files and the 5 other names make 105; a larger count would mean that an entry was
  // repeated while the list grew.
  EXPECT_EQ(名字.size(), 期望.size());
  EXPECT_EQ(名字, 系统给的顺序(处("满")));
}

TEST_F(文件系统测试, 各种路径的状态) {
  std::filesystem::create_directory(处("夹"));
  放文件(处("普通"), "x");
  放文件(处("可执行"), "#!/bin/sh\n", 0755);
  // Both links are judged by their targets, so their rows below equal those of the folder and the
  // plain file.
  做链接(处("夹"), "到夹的链接");
  做链接("普通", "到文件的链接");
  做管道("管道");
  做套接字("套");
  struct {
    const char* 名;
    bool 存在, 文件夹, 普通, 可执行;
  } 用例[] = {
      {"夹", true, true, false, false},
      {"普通", true, false, true, false},
      {"可执行", true, false, true, true},
      {"到夹的链接", true, true, false, false},
      {"到文件的链接", true, false, true, false},
      {"管道", true, false, false, false},
      {"套", true, false, false, false},
      {"没有", false, false, false, false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    字符串 路径 = 路(例.名);
    EXPECT_EQ(bool(路径存在(路径)), 例.存在);
    EXPECT_EQ(bool(路径可执行(路径)), 例.可执行);
    // Asking for the type of a missing path ends the process, so those queries are made only for
    // paths that exist.
    if (!例.存在) continue;
    EXPECT_EQ(bool(路径是文件夹(路径)), 例.文件夹);
    EXPECT_EQ(bool(其文件夹乎(路径)), 例.文件夹);
    EXPECT_EQ(bool(路径是普通文件(路径)), 例.普通);
  }
}

TEST_F(文件系统测试, 悬空链接不存在且问类型即中止) {
  做链接("无处可指", "悬空");
  字符串 悬空 = 路("悬空");
  // The link itself is present in the folder, but existence is decided by its target.
  EXPECT_FALSE(路径存在(悬空));
  std::string 首行 = "^无法读取路径状态：" + 处("悬空") + "\n";
  EXPECT_EXIT(路径是文件夹(悬空), testing::ExitedWithCode(1), 首行 + "判断路径是否为文件夹失败\n$");
  EXPECT_EXIT(其文件夹乎(悬空), testing::ExitedWithCode(1), 首行 + "判断路径是否为文件夹失败\n$");
  EXPECT_EXIT(路径是普通文件(悬空), testing::ExitedWithCode(1), 首行 + "判断路径是否为普通文件失败\n$");
}

TEST_F(文件系统测试, 无权进入的父文件夹下路径不存在) {
  if (::geteuid() == 0) GTEST_SKIP() << "root 不受权限位限制，测不出无权的情形";
  std::filesystem::create_directory(处("锁"));
  放文件(处("锁/里面"), "");
  // Confirms the path is visible while the folder is open, so that the later false can only come
  // from the removed permissions.
  ASSERT_TRUE(路径存在(路("锁/里面")));
  ASSERT_EQ(::chmod(处("锁").c_str(), 0), 0);
  EXPECT_FALSE(路径存在(路("锁/里面")));
}

TEST_F(文件系统测试, 修改时间为整秒) {
  放文件(处("f"), "x");
  // Index 0 is the access time and index 1 the modification time. The fraction .75 is cut off:
  // rounding would give 1234567891, and reading the wrong index 1000000000.
  timespec 时间[2] = {{1000000000, 900000000}, {1234567890, 750000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, 处("f").c_str(), 时间, 0), 0);
  EXPECT_EQ(获得文件修改时间(路("f")), 1234567890);
}

TEST_F(文件系统测试, 切换工作目录) {
  std::filesystem::create_directory(处("子夹"));
  auto [码, 说明] = 切换当前路径(路("子夹"));
  EXPECT_EQ(码, 0);
  EXPECT_EQ(说明.视图(), "");
  EXPECT_EQ(获取当前路径().视图(), 处("子夹"));

  // 相对路径按新的工作目录走
  auto [回上层码, 回上层说明] = 切换当前路径(字符串::复制(".."));
  EXPECT_EQ(回上层码, 0);
  EXPECT_EQ(获取当前路径().视图(), 根_);

  auto [失败码, 失败说明] = 切换当前路径(路("没有这个"));
  // This function returns the errno as a positive number, whereas the functions starting with 尝试
  // return it negated.
  EXPECT_EQ(失败码, ENOENT);
  EXPECT_EQ(失败说明.视图(), std::strerror(ENOENT));
  EXPECT_EQ(获取当前路径().视图(), 根_);
  放文件(处("文件"), "");
  EXPECT_EQ(切换当前路径(路("文件")).first, ENOTDIR);
  EXPECT_EQ(获取当前路径().视图(), 根_);
}

TEST_F(文件系统测试, 查找可执行程序先当前目录再按PATH) {
  for (const char* 夹 : {"一", "二", "工作"}) std::filesystem::create_directory(处(夹));
  放文件(处("一/工具"), "", 0644);  // 不可执行：跳过
  std::filesystem::create_directory(处("一/工具2"));  // 文件夹：跳过
  放文件(处("二/工具"), "", 0755);
  放文件(处("二/工具2"), "", 0755);
  // The folder 工作 is still empty, so the first lookups can be satisfied only through PATH.
  ASSERT_EQ(::chdir(处("工作").c_str()), 0);
  ::setenv("PATH", (处("一") + ":" + 处("二")).c_str(), 1);

  struct {
    const char* 名;
    bool 找到;
    std::string 路径;
  } 用例[] = {
      {"工具", true, 处("二/工具")},
      {"工具2", true, 处("二/工具2")},
      {"没有", false, ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    auto [找到, 路径] = 查找可执行程序(字符串::复制(例.名));
    EXPECT_EQ(bool(找到), 例.找到);
    EXPECT_EQ(路径.视图(), 例.路径);
  }

  // 当前目录排在 PATH 前面
  放文件(处("工作/工具"), "", 0755);
  // A hit in the current directory comes back as a relative path and so stays valid only while
  // that directory does not change.
  auto [找到, 路径] = 查找可执行程序(字符串::复制("工具"));
  EXPECT_TRUE(找到);
  EXPECT_EQ(路径.视图(), "./工具");

  // 带 "/" 的名字只看它本身，不去 PATH 里找
  EXPECT_EQ(查找可执行程序(路("二/工具")).second.视图(), 处("二/工具"));
  EXPECT_FALSE(查找可执行程序(路("一/工具")).first);
  std::filesystem::create_directory(处("二/子"));
  放文件(处("二/子/深"), "", 0755);
  // 二/子/深 exists, is executable and lies below a PATH entry, but a name with a slash is resolved
  // from the working directory 工作, which has no 子.
  EXPECT_FALSE(查找可执行程序(字符串::复制("子/深")).first);

  // PATH 为空串：只剩一个空项，即当前目录
  ::setenv("PATH", "", 1);
  EXPECT_FALSE(查找可执行程序(字符串::复制("工具2")).first);
  EXPECT_EQ(查找可执行程序(字符串::复制("工具")).second.视图(), "./工具");
}

TEST_F(文件系统测试, 未设PATH时用默认搜索路径) {
  ASSERT_EQ(::chdir(根_.c_str()), 0);
  ::unsetenv("PATH");
  std::string 期望;
  // The expected result depends on the machine, so it is worked out here: the first candidate, in
  // search order, that is a regular executable file.
  for (const char* 候选 : {"/usr/local/bin/ls", "/usr/bin/ls", "/bin/ls"}) {
    struct stat 状态;
    if (::stat(候选, &状态) == 0 && S_ISREG(状态.st_mode) && ::access(候选, X_OK) == 0) {
      期望 = 候选;
      break;
    }
  }
  if (期望.empty()) GTEST_SKIP() << "默认搜索路径里没有 ls";
  auto [找到, 路径] = 查找可执行程序(字符串::复制("ls"));
  EXPECT_TRUE(找到);
  EXPECT_EQ(路径.视图(), 期望);

  // Until now the working directory held no ls; once it does, it wins over the default search path
  // too.
  放文件(处("ls"), "", 0755);
  EXPECT_EQ(查找可执行程序(字符串::复制("ls")).second.视图(), "./ls");
}

// ——— 供网页服务器用的两个“尝试”操作 ———

TEST_F(文件系统测试, 尝试读文件按类型给状态) {
  std::filesystem::create_directory(处("夹"));
  放文件(处("普通"), "内容", 0644);
  放文件(处("空"), "");
  做链接("普通", "到文件的链接");
  做链接(处("夹"), "到夹的链接");
  做链接("无处可指", "悬空");
  做套接字("套");
  // Status 0 is a regular file with its content, 1 a folder, 2 something else such as a socket or
  // device, and a negative value the negated errno. Links are judged by their targets.
  struct {
    std::string 路径;
    整数 状态;
    std::string_view 内容;
  } 用例[] = {
      {处("普通"), 0, "内容"},
      {处("空"), 0, ""},
      {处("到文件的链接"), 0, "内容"},
      {处("夹"), 1, ""},
      {处("到夹的链接"), 1, ""},
      {处("套"), 2, ""},
      {"/dev/null", 2, ""},
      {处("悬空"), -ENOENT, ""},
      {处("没有"), -ENOENT, ""},
      {处("普通/下面"), -ENOTDIR, ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.路径);
    auto [状态, 字节] = 尝试读文件字节串(字符串::复制(例.路径));
    EXPECT_EQ(状态, 例.状态);
    EXPECT_EQ(字节.视图(), 例.内容);
  }

  // 零字节与大块内容原样读回
  std::string 大(3 << 20, '\0');
  // The cast keeps the low 8 bits. As 131 is odd, every run of 256 positions contains each byte
  // value once, zero included.
  for (std::size_t 序 = 0; 序 < 大.size(); ++序) 大[序] = static_cast<char>(序 * 131 + 7);
  放文件(处("大"), "");
  std::ofstream(处("大"), std::ios::binary).write(大.data(), static_cast<std::streamsize>(大.size()));
  auto [状态, 字节] = 尝试读文件字节串(路("大"));
  EXPECT_EQ(状态, 0);
  EXPECT_TRUE(字节.视图() == 大);
}

// 读文件、写文件、写文件字节串 的“尝试”：不中止，失败的错误号在结果里，错误说明 给系统的说法。
TEST_F(文件系统测试, 尝试读写文本与字节串的失败在结果里) {
  using namespace std::string_view_literals;
  const auto [写文本, 写文本值] = 尝试写文件(路("甲/乙/文本.txt"), 字符串::复制("第一行\n\0零之后"sv));
  EXPECT_EQ(写文本, 0);
  EXPECT_EQ(文件内容(处("甲/乙/文本.txt")), "第一行\n\0零之后"sv);  // 零字节之后的也写
  const auto [读文本, 文本] = 尝试读文件(路("甲/乙/文本.txt"));
  EXPECT_EQ(读文本, 0);
  EXPECT_EQ(文本.视图(), "第一行\n\0零之后"sv);
  EXPECT_EQ(尝试写文件字节串(路("甲/字节.bin"), 字节串::复制("\0\1\2"sv)).first, 0);
  EXPECT_EQ(文件内容(处("甲/字节.bin")), "\0\1\2"sv);
  EXPECT_EQ(尝试写文件字节串(路("甲/字节.bin"), 字节串()).first, 0);  // 截空重写
  EXPECT_EQ(文件内容(处("甲/字节.bin")), "");

  std::filesystem::create_directory(处("夹"));
  放文件(处("普通"), "内容");
  做套接字("套");
  // The text reader turns the kinds that the byte reader reports as 1 and 2 into -EISDIR and
  // -EINVAL, so 错误说明 can put every failure into words.
  struct {
    std::string 路径;
    整数 状态;
    const char* 说明;
  } 读的[] = {
      {处("夹"), -EISDIR, "Is a directory"},
      {处("套"), -EINVAL, "Invalid argument"},
      {"/dev/null", -EINVAL, "Invalid argument"},
      {处("没有"), -ENOENT, "No such file or directory"},
      {处("普通/下面"), -ENOTDIR, "Not a directory"},
  };
  for (const auto& 例 : 读的) {
    SCOPED_TRACE(例.路径);
    const auto [状态, 读到] = 尝试读文件(字符串::复制(例.路径));
    EXPECT_EQ(状态, 例.状态);
    EXPECT_TRUE(读到.为空());
    EXPECT_EQ(错误说明(状态).视图(), 例.说明);
  }

  struct {
    std::string 路径;
    整数 状态;
  } 写的[] = {
      {处("普通/下面/x.txt"), -ENOTDIR},  // 文件挡住了要建的文件夹
      {处("普通/x.txt"), -ENOTDIR},
      {处("夹"), -EISDIR},
      {"/dev/full", -ENOSPC},
  };
  for (const auto& 例 : 写的) {
    SCOPED_TRACE(例.路径);
    if (例.路径 == "/dev/full" && !std::filesystem::exists(例.路径)) continue;
    EXPECT_EQ(尝试写文件(字符串::复制(例.路径), 字符串::复制("x")).first, 例.状态);
    EXPECT_EQ(尝试写文件字节串(字符串::复制(例.路径), 字节串::复制("x")).first, 例.状态);
  }
  // The failed writes named paths below this regular file; it must be neither replaced nor
  // truncated.
  EXPECT_EQ(文件内容(处("普通")), "内容");
}

TEST_F(文件系统测试, 尝试读命名管道立即返回) {
  做管道("管道");
  字符串 管道 = 路("管道");
  // 在子进程里做，万一卡住由闹钟结束，不拖住整个测试
  auto 试读 = [&] {
    ::alarm(5);
    // Nobody has the pipe open for writing, so an ordinary blocking open for reading would wait
    // here. The call must recognise the pipe and return status 2 instead.
    auto 读结果 = 尝试读文件字节串(管道);
    auto 列结果 = 尝试读文件夹条目(管道);
    bool 对 = 读结果.first == 2 && 读结果.second.为空() && 列结果.first == -ENOTDIR &&
              列结果.second.为空();
    std::exit(对 ? 0 : 3);
  };
  EXPECT_EXIT(试读(),
      testing::ExitedWithCode(0), "");
}

TEST_F(文件系统测试, 尝试读无权限的文件) {
  if (::geteuid() == 0) GTEST_SKIP() << "root 不受权限位限制，读不出无权限的情形";
  放文件(处("锁着"), "秘密", 0);
  std::filesystem::create_directory(处("锁着的夹"));
  ASSERT_EQ(::chmod(处("锁着的夹").c_str(), 0), 0);
  EXPECT_EQ(尝试读文件字节串(路("锁着")).first, -EACCES);
  EXPECT_EQ(尝试读文件夹条目(路("锁着的夹")).first, -EACCES);
}

TEST_F(文件系统测试, 尝试读文件夹条目并跟随链接判断文件夹) {
  std::filesystem::create_directory(处("夹"));
  std::filesystem::create_directory(处("夹/子夹"));
  放文件(处("夹/普通"), "x");
  做链接(处("夹/子夹"), "夹/到夹的链接");
  // A relative target is resolved from the folder that holds the link, so this one points to 夹/普通.
  做链接("普通", "夹/到文件的链接");
  做链接("无处可指", "夹/悬空");
  做管道("夹/管道");
  auto [状态, 条目] = 尝试读文件夹条目(路("夹"));
  EXPECT_EQ(状态, 0);
  std::vector<std::string> 名字;
  // The kinds are compared by name, independent of order, while the vector above keeps the order
  // for comparison with the system's.
  std::map<std::string, bool> 是文件夹;
  for (const auto& [名, 夹否] : 条目) {
    名字.emplace_back(名.视图());
    是文件夹[std::string(名.视图())] = bool(夹否);
  }
  EXPECT_EQ(是文件夹, (std::map<std::string, bool>{{".", true},
                                                  {"..", true},
                                                  {"子夹", true},
                                                  {"到夹的链接", true},
                                                  {"普通", false},
                                                  {"到文件的链接", false},
                                                  {"悬空", false},
                                                  {"管道", false}}));
  EXPECT_EQ(名字, 系统给的顺序(处("夹")));

  放文件(处("文件"), "x");
  struct {
    std::string 路径;
    整数 状态;
  } 失败[] = {{处("没有"), -ENOENT}, {处("文件"), -ENOTDIR}, {处("夹/悬空"), -ENOENT}};
  for (const auto& 例 : 失败) {
    SCOPED_TRACE(例.路径);
    auto [码, 空] = 尝试读文件夹条目(字符串::复制(例.路径));
    EXPECT_EQ(码, 例.状态);
    EXPECT_TRUE(空.为空());
  }
  // 到文件夹的链接本身也能列
  EXPECT_EQ(尝试读文件夹条目(路("夹/到夹的链接")).first, 0);
}

TEST_F(文件系统测试, 于打开的文件夹按相对路径读列查而挪走了也还是它) {
  std::filesystem::create_directories(处("夹/子"));
  放文件(处("夹/普通"), "内容");
  放文件(处("外面"), "外");
  做套接字("夹/套");
  const auto [开状态, 夹] = 尝试打开文件夹(路("夹"));
  ASSERT_EQ(开状态, 0);
  ::rename(处("夹").c_str(), 处("挪走的夹").c_str());  // 从描述符起找，不再经过原来的路径
  // Relative paths start at the open descriptor: "../外面" still resolves because the renamed folder
  // kept its parent, and an absolute path ignores the descriptor.
  struct {
    std::string 路径;
    整数 状态;
    std::string_view 内容;
  } 用例[] = {
      {"普通", 0, "内容"},     {"./普通", 0, "内容"},          {"子", 1, ""},
      {".", 1, ""},            {"套", 2, ""},                  {"../外面", 0, "外"},
      {处("外面"), 0, "外"},   {"没有", -ENOENT, ""},          {"普通/下面", -ENOTDIR, ""},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.路径);
    auto [状态, 字节] = 尝试读文件字节串于(夹, 字符串::复制(例.路径));
    EXPECT_EQ(状态, 例.状态);
    EXPECT_EQ(字节.视图(), 例.内容);
    // Folders and sockets exist too, so statuses 1 and 2 count as present and only negative ones
    // as absent.
    EXPECT_EQ(bool(路径存在于(夹, 字符串::复制(例.路径))), 例.状态 >= 0);
    // 只打开不读：状态相同，普通文件给开着的描述符与大小
    auto [开, 描述符与大小] = 尝试打开待读文件于(夹, 字符串::复制(例.路径));
    EXPECT_EQ(开, 例.状态);
    if (开 == 0) {
      // The size is in bytes: "内容" takes 6 in UTF-8, so the block of 16 holds the whole file in
      // one read.
      EXPECT_EQ(描述符与大小.second, static_cast<整数>(例.内容.size()));
      char 块[16];
      EXPECT_EQ(::read(static_cast<int>(描述符与大小.first), 块, sizeof 块), static_cast<ssize_t>(例.内容.size()));
      // With status 0 the descriptor belongs to the caller, who has to close it; with any other
      // status the pair is {-1, 0} and there is nothing to close.
      关闭待读文件(描述符与大小.first);
    } else {
      EXPECT_EQ(描述符与大小, (std::pair<整数, 整数>{-1, 0}));
    }
  }
  auto [列状态, 条目] = 尝试读文件夹条目于(夹, ".");
  EXPECT_EQ(列状态, 0);
  std::map<std::string, bool> 是文件夹;
  for (const auto& [名, 夹否] : 条目) 是文件夹[std::string(名.视图())] = bool(夹否);
  EXPECT_EQ(是文件夹, (std::map<std::string, bool>{{".", true}, {"..", true}, {"子", true}, {"普通", false}, {"套", false}}));
  EXPECT_EQ(尝试读文件夹条目于(夹, "普通").first, -ENOTDIR);
  ::close(static_cast<int>(夹));

  // The low 32 bits of 2^40 are all zero, so narrowing it to int without a range check would
  // select descriptor 0, an ordinary open file, instead of failing with -EBADF.
  for (整数 坏 : {整数{-1}, 整数{1} << 40}) {
    SCOPED_TRACE(坏);
    EXPECT_EQ(尝试读文件字节串于(坏, "普通").first, -EBADF);
    EXPECT_EQ(尝试打开待读文件于(坏, "普通").first, -EBADF);
    EXPECT_EQ(尝试读文件夹条目于(坏, ".").first, -EBADF);
    EXPECT_FALSE(bool(路径存在于(坏, ".")));
  }
  EXPECT_EQ(尝试打开文件夹(路("外面")).first, -ENOTDIR);
  EXPECT_EQ(尝试打开文件夹(路("没有")), (std::pair<整数, 整数>{-ENOENT, -1}));
}

// 设好修改时间（毫秒），好核对 尝试取文件信息 给的数。
void 设修改时间(const std::string& 路径, 整数 毫秒) {
  // 1766342478123 ms splits into 1766342478 s and 123000000 ns. The value must not be negative,
  // since the remainder would then give an invalid nanosecond field.
  const timespec 时间[2] = {{毫秒 / 1000, (毫秒 % 1000) * 1000000}, {毫秒 / 1000, (毫秒 % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, 路径.c_str(), 时间, 0), 0);
}

TEST_F(文件系统测试, 取文件信息不读内容且跟随链接) {
  放文件(处("普通"), std::string(1234, 'x'));
  设修改时间(处("普通"), 1766342478123);  // 2025-12-21T18:41:18.123Z
  std::filesystem::create_directory(处("夹"));
  做链接(处("夹"), "到夹");
  做链接(处("普通"), "到普通");
  做链接(处("没有"), "悬空");
  做管道("管道");
  做套接字("套");
  using 种 = 文件种类;
  struct {
    std::string 名;
    整数 状态;
    文件种类 种类;
  } 用例[] = {
      {"普通", 0, 种::普通文件}, {"夹", 0, 种::文件夹},      {"到夹", 0, 种::文件夹},
      {"管道", 0, 种::命名管道}, {"套", 0, 种::套接字},      {"没有", -ENOENT, 种::其他},
      {"悬空", -ENOENT, 种::其他}, {"普通/下面", -ENOTDIR, 种::其他},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    const auto [状态, 信息] = 尝试取文件信息(路(例.名));
    EXPECT_EQ(状态, 例.状态);
    // A failed query still returns an information record, whose kind is then 其他.
    EXPECT_EQ(信息.种类, 例.种类);
  }
  // Asked through the link, yet size, kind and time are those of the target; the link's own size
  // would be the length of its path.
  EXPECT_EQ(尝试取文件信息(路("到普通")).second, (文件信息{1234, 种::普通文件, 1766342478123}));
  EXPECT_EQ(尝试取文件信息(字符串::复制("/dev/null")).second.种类, 种::字符设备);
  EXPECT_EQ(错误说明(-ENOENT).视图(), "No such file or directory");
  EXPECT_EQ(错误说明(-ENOTEMPTY).视图(), "Directory not empty");
  EXPECT_EQ(文件种类名(种::命名管道).视图(), "命名管道");
}

TEST_F(文件系统测试, 改名换掉已有的文件且失败时说明原因) {
  放文件(处("甲"), "甲的内容");
  放文件(处("乙"), "乙的内容");
  EXPECT_EQ(尝试改名(路("甲"), 路("乙")).first, 0);
  EXPECT_FALSE(std::filesystem::exists(处("甲")));
  EXPECT_EQ(文件内容(处("乙")), "甲的内容");
  std::filesystem::create_directories(处("满夹/里面"));
  std::filesystem::create_directory(处("空夹"));
  // Every row is meant to fail and leave the tree as it was, so 乙 can serve as the source twice
  // and is checked for its content afterwards.
  struct {
    std::string 旧, 新;
    整数 状态;
  } 失败[] = {
      {"没有", "丙", -ENOENT},
      {"乙", "没有的夹/丙", -ENOENT},
      {"空夹", "满夹", -ENOTEMPTY},
      {"乙", "空夹", -EISDIR},
  };
  for (const auto& 例 : 失败) {
    SCOPED_TRACE(例.旧 + " → " + 例.新);
    EXPECT_EQ(尝试改名(路(例.旧), 路(例.新)).first, 例.状态);
  }
  EXPECT_EQ(文件内容(处("乙")), "甲的内容");
}

TEST_F(文件系统测试, 复制文件的全部字节与权限) {
  std::string 内容(3 << 20, '\0');  // 比一块缓冲大得多，含零字节
  // The pattern repeats every 251 bytes, which does not divide any power of two, so lost or
  // swapped blocks of the usual sizes change the result.
  for (std::size_t 位 = 0; 位 < 内容.size(); ++位) 内容[位] = static_cast<char>(位 * 7 % 251);
  放文件(处("源"), 内容, 0640);
  // 5 MiB against a source of 3 MiB: if the target were not cut, 2 MiB of old bytes would remain
  // at its end.
  放文件(处("长的目标"), std::string(5 << 20, 'y'));
  for (const std::string 目标 : {"新的", "长的目标"}) {
    SCOPED_TRACE(目标);
    EXPECT_EQ(尝试复制文件(路("源"), 路(目标)), (std::pair<整数, 整数>{0, 整数(内容.size())}));
    EXPECT_EQ(文件内容(处(目标)), 内容);  // 原来更长的目标被截到源的长度
  }
  EXPECT_EQ(std::filesystem::status(处("新的")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  放文件(处("空"), "");
  EXPECT_EQ(尝试复制文件(路("空"), 路("空的副本")), (std::pair<整数, 整数>{0, 0}));
  EXPECT_EQ(文件内容(处("空的副本")), "");
  // 报大小为 0 而有内容的文件（/proc 里的）也复制到内容
  EXPECT_EQ(尝试复制文件(字符串::复制("/proc/self/status"), 路("状态")).first, 0);
  EXPECT_NE(文件内容(处("状态")).find("Name:"), std::string::npos);
}

TEST_F(文件系统测试, 复制失败时说明原因而不毁掉源) {
  放文件(处("源"), "源的内容");
  ASSERT_EQ(::link(处("源").c_str(), 处("硬链接").c_str()), 0);
  std::filesystem::create_directory(处("夹"));
  做管道("管道");
  // 硬链接 and 源 are two names of one inode. Opening the target with truncation before noticing this
  // would empty the source, so a comparison of paths alone is not enough.
  struct {
    std::string 源, 目标;
    整数 状态;
  } 失败[] = {
      {"没有", "副本", -ENOENT},     {"夹", "副本", -EISDIR},       {"管道", "副本", -EINVAL},
      {"源", "硬链接", -EINVAL},     {"源", "源", -EINVAL},         {"源", "没有的夹/副本", -ENOENT},
      {"源", "夹", -EISDIR},
  };
  for (const auto& 例 : 失败) {
    SCOPED_TRACE(例.源 + " → " + 例.目标);
    EXPECT_EQ(尝试复制文件(路(例.源), 路(例.目标)), (std::pair<整数, 整数>{例.状态, 0}));
  }
  EXPECT_EQ(文件内容(处("源")), "源的内容");  // 复制到自己的另一个名字上也没被截空
  // The rows with an unusable source must fail before the target is created.
  EXPECT_FALSE(std::filesystem::exists(处("副本")));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(尝试复制文件(路("源"), 字符串::复制("/dev/full")).first, -ENOSPC);
  }
}

TEST_F(文件系统测试, 建文件夹连同各级上级) {
  // The repeated first path shows that an existing folder counts as success, while an existing
  // regular file in the same position gives -ENOTDIR.
  struct {
    std::string 路径;
    整数 状态;
  } 用例[] = {
      {"甲/乙/丙", 0}, {"甲/乙/丙", 0}, {"甲/乙/丁/", 0}, {"甲//戊", 0},
      {"文件", -ENOTDIR}, {"文件/下面/更下", -ENOTDIR}, {"", -ENOENT},
  };
  放文件(处("文件"), "x");
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.路径);
    // An empty path is passed on as it is; joined to the root it would name an existing folder and
    // succeed.
    const std::string 路径 = 例.路径.empty() ? "" : 处(例.路径);
    EXPECT_EQ(尝试建文件夹(字符串::复制(路径)).first, 例.状态);
    if (例.状态 == 0) {
      EXPECT_TRUE(std::filesystem::is_directory(路径));
    }
  }
  EXPECT_EQ(尝试建文件夹("/").first, 0);
}

TEST_F(文件系统测试, 删文件或空文件夹而不中止) {
  放文件(处("文件"), "x");
  std::filesystem::create_directory(处("空夹"));
  std::filesystem::create_directories(处("满夹/里面"));
  做链接(处("满夹"), "到满夹");
  // Rows run in order on the same tree: 文件 is deleted by the first and therefore missing in the
  // last, and 到满夹 has to go without touching the folder it points to.
  struct {
    std::string 名;
    整数 状态;
  } 用例[] = {
      {"文件", 0}, {"空夹", 0}, {"到满夹", 0}, {"满夹", -ENOTEMPTY}, {"没有", -ENOENT}, {"文件", -ENOENT},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.名);
    EXPECT_EQ(尝试删文件(路(例.名)).first, 例.状态);
  }
  EXPECT_TRUE(std::filesystem::exists(处("满夹/里面")));  // 删链接只删链接本身
}

TEST_F(文件系统测试, 无权时建删列都说明原因) {
  if (::geteuid() == 0) GTEST_SKIP() << "root 不受权限位限制，测不出无权的情形";
  std::filesystem::create_directories(处("锁着/里面"));
  放文件(处("锁着/文件"), "x");
  // Mode 0500 still lets the owner list and enter the folder but not change its entries, so
  // creating and deleting fail.
  ASSERT_EQ(::chmod(处("锁着").c_str(), 0500), 0);
  EXPECT_EQ(尝试建文件夹(路("锁着/新的/更深")).first, -EACCES);
  EXPECT_EQ(尝试删文件(路("锁着/文件")).first, -EACCES);
  // With mode 0 listing and entering are refused as well, so even the information of a file inside
  // is out of reach.
  ASSERT_EQ(::chmod(处("锁着").c_str(), 0), 0);
  EXPECT_EQ(尝试列出文件夹(路("锁着")).first, -EACCES);
  EXPECT_EQ(尝试取文件信息(路("锁着/文件")).first, -EACCES);
}

// Converts the entries to standard types, so one comparison covers order, names and kinds
// together.
std::vector<std::pair<std::string, 文件种类>> 展开条目(const 列<文件夹条目>& 条目) {
  std::vector<std::pair<std::string, 文件种类>> 结果;
  for (const auto& 条 : 条目) 结果.emplace_back(条.名字.视图(), 条.种类);
  return 结果;
}

TEST_F(文件系统测试, 列出文件夹按名字的字节排好并带种类) {
  std::filesystem::create_directory(处("夹"));
  // The names separate byte order from dictionary order: B (0x42) comes before _ (0x5F) and a
  // (0x61), and the UTF-8 names follow all ASCII ones, é (0xC3) before 中 (0xE4).
  for (const char* 名 : {"b", "B", "é", "_", "中", "a.txt", "a"}) 放文件(处(std::string("夹/") + 名), "");
  std::filesystem::create_directory(处("夹/子"));
  做链接(处("夹/子"), "夹/到子");
  做管道("夹/管");
  做套接字("夹/套");
  using 种 = 文件种类;
  // Here a link is reported as a link, although 尝试取文件信息 would describe its target. "." and ".." do
  // not appear.
  EXPECT_EQ(展开条目(尝试列出文件夹(路("夹")).second),
            (std::vector<std::pair<std::string, 文件种类>>{
                {"B", 种::普通文件}, {"_", 种::普通文件}, {"a", 种::普通文件}, {"a.txt", 种::普通文件},
                {"b", 种::普通文件}, {"é", 种::普通文件}, {"中", 种::普通文件}, {"到子", 种::符号链接},
                {"套", 种::套接字}, {"子", 种::文件夹}, {"管", 种::命名管道}}));
  放文件(处("文件"), "x");
  struct {
    std::string 名;
    整数 状态;
  } 失败[] = {{"没有", -ENOENT}, {"文件", -ENOTDIR}};
  for (const auto& 例 : 失败) {
    SCOPED_TRACE(例.名);
    const auto [状态, 条目] = 尝试列出文件夹(路(例.名));
    EXPECT_EQ(状态, 例.状态);
    EXPECT_TRUE(条目.为空());
  }
}

TEST_F(文件系统测试, 列出十万个条目的文件夹) {
  constexpr int 个数 = 100000;
  std::filesystem::create_directory(处("大"));
  const int 夹 = ::open(处("大").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(夹, 0);
  // Each file is closed before the next is created, because 100000 open descriptors would exceed
  // the usual process limit.
  for (int 序 = 0; 序 < 个数; ++序) {
    const int 描述符 = ::openat(夹, ("条目" + std::to_string(序)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(描述符, 0);
    ::close(描述符);
  }
  ::close(夹);
  const auto [状态, 条目] = 尝试列出文件夹(路("大"));
  ASSERT_EQ(状态, 0);
  // The exact count also shows that "." and ".." are left out.
  EXPECT_EQ(条目.长度(), 个数);
  const 文件夹条目* 上一个 = nullptr;
  for (const auto& 条 : 条目) {
    // Strictly ascending neighbours prove both the order and the absence of duplicates. The order
    // is by bytes, so 条目10 comes before 条目2. The pointer stays valid because the list is not
    // changed during the loop.
    if (上一个) {
      ASSERT_LT(上一个->名字.视图(), 条.名字.视图());
    }
    上一个 = &条;
  }
}

}  // namespace
