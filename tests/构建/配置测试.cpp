// 顶层的 CMake 配置：别人照平常的写法配置我们时会怎样。只配置、不构建，看生成的构建文件里有哪些程序。
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/工具/临时文件夹.hpp"
#include "tests/工具/子进程.hpp"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, which makes the later searches for expected
// text fail.
std::string 读全(const fs::path& 路径) {
  std::ifstream 文件(路径, std::ios::binary);
  std::ostringstream 全;
  全 << 文件.rdbuf();
  return 全.str();
}

// Counts lines, not occurrences: a line holding 含 twice adds one.
int 行数(const std::string& 文字, const std::string& 含) {
  std::istringstream 流(文字);
  int 数 = 0;
  for (std::string 行; std::getline(流, 行);) 数 += 行.find(含) != std::string::npos;
  return 数;
}

// 用构建本测试的同一个编译器配置 源 到 构建，另加 额外 的参数。
测试工具::运行结果 配置(const fs::path& 源, const fs::path& 构建, std::vector<std::string> 额外 = {}) {
  // The generator is fixed to Ninja because 会做 searches the text of build.ninja.
  std::vector<std::string> 参数{TOVRA_CMAKE, "-S", 源.string(), "-B", 构建.string(), "-G", "Ninja",
                                "-DCMAKE_CXX_COMPILER=" TOVRA_CXX};
  // Extras go last, so a -D among them overrides an earlier one of the same name.
  参数.insert(参数.end(), 额外.begin(), 额外.end());
  return 测试工具::运行到底(参数, {}, -1, std::chrono::seconds(120));
}

// build.ninja 里有没有做出这个程序（或库）的那一步。
bool 会做(const std::string& 构建文件, const std::string& 程序) {
  // A Ninja build statement names its output just before a colon. Requiring a slash or space in
  // front keeps a longer name from matching: my_parent_app does not count as parent_app.
  return 构建文件.find("/" + 程序 + ": ") != std::string::npos || 构建文件.find(" " + 程序 + ": ") != std::string::npos;
}

}  // namespace

// 找不到 GoogleTest：一行说明，照样配置好库、两个服务器与示例；基准默认不构建。
TEST(配置, 没有GoogleTest时说一行而库服务器与示例照常) {
  测试工具::临时文件夹 临时("tovra-cfg");
  // With this variable CMake treats find_package(GTest) as not found, even where GoogleTest is
  // installed.
  const auto 跑 = 配置(TOVRA_SOURCE_DIR, 临时.路径(), {"-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"});
  ASSERT_EQ(跑.状态, 0) << 跑.输出 << 跑.错误;
  EXPECT_EQ(行数(跑.输出 + 跑.错误, "GoogleTest"), 1) << 跑.输出 << 跑.错误;
  const std::string 构建文件 = 读全(临时.路径() / "build.ninja");
  for (const char* 程序 : {"libtovra_native.a", "libtovra_std.a", "libtovra_entry.a", "tovra_简易网页服务器", "tovra_并发网页服务器",
                           "examples/回声服务器", "examples/取网页"}) {
    SCOPED_TRACE(程序);
    EXPECT_TRUE(会做(构建文件, 程序));
  }
  for (const char* 程序 : {"用户程序测试", "入口子程序", "连取网页"}) {
    SCOPED_TRACE(程序);
    EXPECT_FALSE(会做(构建文件, 程序));
  }
  const std::string 缓存 = 读全(临时.路径() / "CMakeCache.txt");
  EXPECT_NE(缓存.find("TOVRA_BENCH:BOOL=OFF"), std::string::npos);
}

// 作为别人的子项目：不带我们的测试与基准，不改上层的构建类型与 BUILD_TESTING，不替上层打包。
TEST(配置, 作为子项目时不带测试也不替上层打包) {
  测试工具::临时文件夹 临时("tovra-sub");
  const fs::path 上层 = 临时.路径() / "上层";
  fs::create_directories(上层);
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before CMake reads it.
  std::ofstream(上层 / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                            "project(parent LANGUAGES CXX)\n"
                                            "include(CTest)\n"
                                            "add_subdirectory(" TOVRA_SOURCE_DIR " tovra)\n"
                                            "add_executable(parent_app app.cpp)\n"
                                            "target_link_libraries(parent_app PRIVATE tovra_program)\n";
  // add_executable needs its source to exist when the build files are generated, though nothing is
  // compiled here.
  std::ofstream(上层 / "app.cpp") << "void 应用初始化() {}\n";
  const auto 跑 = 配置(上层, 临时.路径() / "构建");
  ASSERT_EQ(跑.状态, 0) << 跑.输出 << 跑.错误;
  const std::string 构建文件 = 读全(临时.路径() / "构建" / "build.ninja");
  EXPECT_TRUE(会做(构建文件, "parent_app"));
  EXPECT_TRUE(会做(构建文件, "tovra_简易网页服务器"));
  for (const char* 程序 : {"用户程序测试", "入口子程序", "连取网页"}) {
    SCOPED_TRACE(程序);
    EXPECT_FALSE(会做(构建文件, 程序));
  }
  const std::string 缓存 = 读全(临时.路径() / "构建" / "CMakeCache.txt");
  EXPECT_NE(缓存.find("BUILD_TESTING:BOOL=ON"), std::string::npos);
  // The newline right after the equals sign makes this match only an empty build type.
  EXPECT_NE(缓存.find("CMAKE_BUILD_TYPE:STRING=\n"), std::string::npos);
  // include(CPack) would write this file into the top build directory.
  EXPECT_FALSE(fs::exists(临时.路径() / "构建" / "CPackConfig.cmake"));
}
