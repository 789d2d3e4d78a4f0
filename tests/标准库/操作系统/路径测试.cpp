/*
 * Checks Linux path handling through tables of inputs and exact expected results: joining two
 * parts, splitting off the last segment and telling absolute paths from relative ones. The joins
 * are textual, so ".." is kept and never resolved. Several rows hold a "/" followed by a
 * continuation byte, which makes it part of a longer character instead of a separator.
 */
#include "标准库/操作系统/路径.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "标准库/操作系统/系统名称.hpp"

using namespace 标准库::操作系统::路径;
namespace 系统名称 = 标准库::操作系统::系统名称;

namespace {

TEST(系统名称, 本构建只认Linux) {
  EXPECT_TRUE(系统名称::当前系统是Linux());
  EXPECT_FALSE(系统名称::当前系统是苹果MacOS());
  EXPECT_FALSE(系统名称::当前系统是微软Windows());
  EXPECT_EQ(路径分隔符.视图(), "/");
}

TEST(路径, 合并) {
  struct {
    std::string_view 甲, 乙, 期望;
  } 用例[] = {
      {"/srv/www", "docs/a.txt", "/srv/www/docs/a.txt"},
      {"/srv/www/", "docs", "/srv/www/docs"},
      {"/srv/www/", "/docs", "/srv/www/docs"},
      {"/srv/www", "/docs", "/srv/www/docs"},
      {"/srv/www", ".", "/srv/www"},
      {"/srv/www", "./docs", "/srv/www/docs"},
      {"/srv/www", "././docs", "/srv/www/docs"},
      {"/srv/www", "", "/srv/www/"},
      {"", "docs", "/docs"},
      {"/srv/www", "/tmp/x", "/srv/www/tmp/x"},
      {"/srv/www", "../x", "/srv/www/../x"},
      {"/srv/www/", "//x", "/srv/www//x"},
      // 去掉开头的 "./" 之后剩下的照常处理
      {"/srv/www", "./", "/srv/www/"},
      {"/srv/www", "./.", "/srv/www"},
      {"/srv/www/", ".//x", "/srv/www/x"},
      {"", "", "/"},
      {"", "/a", "/a"},
      {"/", "/", "/"},
      // 只认整段的 "./"：".." 与 ".x" 都不动
      {"a", "..", "a/.."},
      {"a", ".x/y", "a/.x/y"},
      {"a", "x/./y", "a/x/./y"},
      // 多字节字符原样保留；"/" 后跟续字节就不是分隔符
      {"/根/目录", "文件.txt", "/根/目录/文件.txt"},
      {"a", "/\x80x", "a//\x80x"},
      {"a/", "./\x80", "a/./\x80"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.甲) + " + " + std::string(例.乙));
    字符串 结果 = 路径合并(字符串::复制(例.甲), 字符串::复制(例.乙));
    EXPECT_EQ(结果.视图(), 例.期望);
    // The byte just past the content must be zero, so a joined path can be handed to calls that
    // expect a C string.
    EXPECT_EQ(结果.数据()[结果.字节长度()], '\0');
  }
}

// The cut is at the last separator, which goes to neither side: "a//b" gives "a/" and "b". A
// separator at position 0 does not cut, so "/abc" has an empty folder and keeps its slash in the
// file name.
TEST(路径, 文件夹名与文件名) {
  struct {
    std::string_view 路径, 文件夹, 文件;
  } 用例[] = {
      {"a/b/c", "a/b", "c"},
      {"a/b/", "a/b", ""},
      {"abc", "", "abc"},
      {"/abc", "", "/abc"},
      {"", "", ""},
      {"/", "", "/"},
      {"//x", "/", "x"},
      {"a//b", "a/", "b"},
      {"甲/乙/丙.txt", "甲/乙", "丙.txt"},
      {"/srv/www/index.html", "/srv/www", "index.html"},
      // 后跟续字节的 "/" 不算分隔符
      {"a/b/\x80" "c", "a", "b/\x80" "c"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.路径);
    字符串 路径 = 字符串::复制(例.路径);
    EXPECT_EQ(获取文件夹名(路径).视图(), 例.文件夹);
    EXPECT_EQ(获取文件名(路径).视图(), 例.文件);
  }
}

TEST(路径, 是否绝对路径) {
  struct {
    std::string_view 路径;
    bool 绝对;
  } 用例[] = {
      {"/x", true},         {"C:/x", true},      {"x:/", true},      {"file:///x", true},
      {"file://", true},    {"/", true},         {"é:/x", true},     {"", false},
      {"x", false},         {"C:x", false},      {"C:\\x", false},   {"file:/x", false},
      {"x:", false},        {"./a", false},      {"C::/", false},    {"/\x80", false},
      {"C:/\x80", false},   {"file://\x80", false},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(例.路径);
    EXPECT_EQ(bool(路径名是绝对路径(字符串::复制(例.路径))), 例.绝对);
  }
}

}  // namespace
