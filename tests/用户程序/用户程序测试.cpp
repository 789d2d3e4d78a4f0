// 照使用者的写法用装好的库：把构建目录装到一个临时前缀，用 pkg-config（g++ 程序.cpp $(pkg-config …)）
// 和 find_package(tovra) 编这里的几个小程序，运行它们，核对输出、错误输出与退出状态。
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// 消毒构建装出的库要同样的消毒器：程序也带上它们。
#ifdef TOVRA_SANITIZE_BUILD
constexpr const char* 消毒 = " -fsanitize=address,undefined";
#else
constexpr const char* 消毒 = "";
#endif

struct 结果 {
  int 状态;
  std::string 输出, 错误;
};

// Binary mode keeps the bytes as the program wrote them, since the tests compare whole outputs.
std::string 读全(const fs::path& 路径) {
  std::ifstream 文件(路径, std::ios::binary);
  std::ostringstream 全;
  全 << 文件.rdbuf();
  return 全.str();
}

class 用户程序 : public testing::Test {
 protected:
  // 每个测试进程装一次：ctest 把各个测试分在各自的进程里并行跑。前缀的路径只用阿斯基字符：
  // pkg-config 把 ${pcfiledir} 里别的字节写成转义，编译器就找不到头文件。
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char 模板[] = "/tmp/tovra-user-XXXXXX";
    ASSERT_NE(::mkdtemp(模板), nullptr);
    目录_ = 模板;
    ASSERT_EQ(执行("cmake --install '" TOVRA_BUILD_DIR "' --prefix '" + (目录_ / "prefix").string() + "'").状态, 0);
    // The library directory's name depends on the platform, so the installed tovra.pc is searched
    // for instead of assuming a path.
    for (const auto& 项 : fs::recursive_directory_iterator(目录_ / "prefix"))
      if (项.path().filename() == "tovra.pc") 包配置目录_ = 项.path().parent_path();
    ASSERT_FALSE(包配置目录_.empty()) << "装好的前缀里没有 tovra.pc";
  }
  static void TearDownTestSuite() { fs::remove_all(目录_); }

  // 经 sh 跑一条命令，标准输出与标准错误各进一个文件。
  static 结果 执行(const std::string& 命令) {
    // Every call reuses these two files, so the contents are read into the result before returning
    // and calls must not overlap.
    const fs::path 出 = 目录_ / "出", 错 = 目录_ / "错";
    // The redirections are appended to the text, so they cover only the last command of a
    // sequence; pass a single command.
    const int 原始 = std::system((命令 + " >'" + 出.string() + "' 2>'" + 错.string() + "'").c_str());
    // std::system gives a wait status, not an exit code. A normal exit 1 becomes 1, while death by
    // signal 6 becomes 134, so the two cannot be confused when a test expects status 1.
    return {WIFEXITED(原始) ? WEXITSTATUS(原始) : 128 + WTERMSIG(原始), 读全(出), 读全(错)};
  }

  // 照 g++ 程序.cpp $(pkg-config --cflags --libs tovra) 编这个文件夹里的一个程序，给出可执行文件。
  static fs::path 用包配置编(const std::string& 名) {
    const fs::path 程序 = 目录_ / 名;
    // The shell expands $(...), and PKG_CONFIG_PATH is set for that one pkg-config call, so it
    // finds the package in the temporary prefix. With -Werror a warning fails the build.
    const 结果 编 = 执行(std::string(TOVRA_CXX) + 消毒 + " -Wall -Wextra -Werror -o '" + 程序.string() + "' '" +
                          TOVRA_SOURCE_DIR "/tests/用户程序/" + 名 + ".cpp' $(PKG_CONFIG_PATH='" +
                          包配置目录_.string() + "' pkg-config --cflags --libs tovra)");
    // A failed build is recorded without stopping, and the path is returned all the same; the
    // caller's run then fails as well.
    EXPECT_EQ(编.状态, 0) << 编.错误;
    return 程序;
  }

  static inline fs::path 目录_, 包配置目录_;
};

}  // namespace

TEST_F(用户程序, 自己写main的程序用包配置编) {
  const fs::path 程序 = 用包配置编("自己的main");
  const 结果 跑 = 执行("'" + 程序.string() + "' 世界 @Tovra:启用性能分析=1");
  EXPECT_EQ(跑.状态, 0) << 跑.错误;
  EXPECT_EQ(跑.输出, "你好，世界\n阳 甲+乙\n8\n");
  EXPECT_EQ(执行("'" + 程序.string() + "'").状态, 2);  // 没有参数：Tovra_启动 登记的是真的参数
}

TEST_F(用户程序, 自己写main的程序用CMake包编) {
  const fs::path 源 = 目录_ / "项目", 构建 = 目录_ / "项目构建";
  fs::create_directories(源);
  fs::copy_file(TOVRA_SOURCE_DIR "/tests/用户程序/自己的main.cpp", 源 / "自己的main.cpp");
  // The temporary stream closes at the end of this statement, so the file is complete before cmake
  // reads it.
  std::ofstream(源 / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                          "project(自己的main LANGUAGES CXX)\n"
                                          "find_package(tovra CONFIG REQUIRED)\n"
                                          "add_executable(own_main 自己的main.cpp)\n"
                                          "target_link_libraries(own_main PRIVATE tovra::program)\n";
  const 结果 配 = 执行("cmake -S '" + 源.string() + "' -B '" + 构建.string() + "' -G Ninja -DCMAKE_CXX_COMPILER='" +
                       TOVRA_CXX + "' -DCMAKE_CXX_FLAGS='" + 消毒 + "' -DCMAKE_PREFIX_PATH='" +
                       (目录_ / "prefix").string() + "'");
  ASSERT_EQ(配.状态, 0) << 配.输出 << 配.错误;
  const 结果 编 = 执行("cmake --build '" + 构建.string() + "'");
  ASSERT_EQ(编.状态, 0) << 编.输出 << 编.错误;
  const 结果 跑 = 执行("'" + (构建 / "own_main").string() + "' 库");
  EXPECT_EQ(跑.状态, 0) << 跑.错误;
  EXPECT_EQ(跑.输出, "你好，库\n阳 甲+乙\n8\n");
}

// 没调用 Tovra_启动：派生、等待照常；取参数时一行说明该调用什么，状态 1，不是信号。
TEST_F(用户程序, 自己写main却没启动时取参数以一行说明中止) {
  const 结果 跑 = 执行("'" + 用包配置编("忘了启动").string() + "' x");
  EXPECT_EQ(跑.状态, 1);
  // Only the awaited value is printed; the program's last line must not appear.
  EXPECT_EQ(跑.输出, "42\n");
  EXPECT_EQ(跑.错误, "命令行参数还没有登记：自己写 main 的程序先在 main 里调用 Tovra_启动(参数个数, 参数表)\n");
}

TEST_F(用户程序, 定义应用初始化的程序) {
  // The quotes make b c a single argument, which the second output line confirms.
  const 结果 跑 = 执行("'" + 用包配置编("应用初始化").string() + "' 甲 'b c'");
  EXPECT_EQ(跑.状态, 0) << 跑.错误;
  EXPECT_EQ(跑.输出, "1：甲\n2：b c\n甲+b c 阳\n");
}

// 程序自己的全局 operator new 与库并存：链接得上，库的分配也经它。
TEST_F(用户程序, 有自己的operatornew的程序) {
  std::ofstream(目录_ / "问候.txt") << "你好，世界";
  const 结果 跑 = 执行("'" + 用包配置编("自己的分配函数").string() + "' '" + (目录_ / "问候.txt").string() + "'");
  EXPECT_EQ(跑.状态, 0) << 跑.错误;
  EXPECT_EQ(跑.输出, "你好，世界\n用的是自己的分配函数\n");
}

// 要不到内存时怎么办是程序的选择：默认一行中止；清掉或先装自己的处理函数、不调用 Tovra_启动 时，
// 程序自己的 catch 接得到 std::bad_alloc。
TEST_F(用户程序, 分配失败由程序决定) {
#ifdef TOVRA_SANITIZE_BUILD
  GTEST_SKIP() << "地址消毒器自己管 new：要得太多时它报错结束（或给空指针），不经 new 处理函数";
#endif
  const fs::path 程序 = 用包配置编("接住分配失败");
  struct {
    const char* 做法;
    int 状态;
    std::string 输出, 错误;
  } 用例[] = {
      {"照默认", 1, "库照常用\n", "内存不足：无法分配内存\n"},
      {"清掉", 0, "库照常用\n接住了 std::bad_alloc\n", ""},
      {"先装自己的", 0, "库照常用\n自己的处理函数\n接住了 std::bad_alloc\n", ""},
      {"不启动", 0, "库照常用\n接住了 std::bad_alloc\n", ""},
  };
  for (const auto& 例 : 用例) {
    // Each row runs in a new process, so a new-handler set by one row cannot affect the next.
    SCOPED_TRACE(例.做法);
    const 结果 跑 = 执行("'" + 程序.string() + "' " + 例.做法);
    EXPECT_EQ(跑.状态, 例.状态);
    EXPECT_EQ(跑.输出, 例.输出);
    EXPECT_EQ(跑.错误, 例.错误);
  }
  const 结果 入口 = 执行("'" + 用包配置编("入口的分配失败").string() + "'");
  EXPECT_EQ(入口.状态, 1);
  // Both the success line and the catch line of that program go to standard output, so empty
  // output shows that neither was reached.
  EXPECT_EQ(入口.输出, "");
  EXPECT_EQ(入口.错误, "内存不足：无法分配内存\n");
}
