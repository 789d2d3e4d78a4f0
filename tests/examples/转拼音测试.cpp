// 以子进程跑示例 转拼音：标准输入给几行，看它每行写出的拼音、制表符与首字母。
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Feeds text to the example through a temporary file and compares the complete output. Problems
// met by 运行, such as a nonzero exit, are put into the returned string, so they make the comparison
// fail. The fuller test is built only when ICU is available.
const std::string 程序 = std::string(TOVRA_BUILD_DIR) + "/examples/转拼音";

// 经 shell 跑：输入先写进临时文件当作标准输入；环境变量赋值写在命令前面。
std::string 运行(const std::string& 输入, const std::string& 环境 = "") {
  char 名[] = "/tmp/转拼音输入XXXXXX";
  const int 描述符 = ::mkstemp(名);
  if (描述符 < 0) return "（建不了临时文件）";
  ::close(描述符);
  std::ofstream(名, std::ios::binary) << 输入;
  std::string 输出;
  if (FILE* 管 = ::popen((环境 + " '" + 程序 + "' < '" + 名 + "'").c_str(), "r")) {
    char 块[4096];
    for (std::size_t n; (n = std::fread(块, 1, sizeof 块, 管)) > 0;) 输出.append(块, n);
    if (::pclose(管) != 0) 输出 += "（退出状态不是 0）";
  }
  ::unlink(名);
  return 输出;
}

}  // namespace

#ifdef TOVRA_HAVE_ICU
TEST(转拼音示例, 每行写出拼音制表符与首字母) {
  EXPECT_EQ(运行("你好世界\nHello World 42\n\n我爱 C++20 编程"),
            "nihaoshijie\tnhsj\nhelloworld42\thw4\n\t\nwoaic20biancheng\twac2bc\n");
}
#endif

TEST(转拼音示例, 只用后备时只留阿斯基字母与数字) {
  // The Chinese line leaves both columns empty, so only the tab remains. The second column repeats
  // the whole word here, where the ICU test expects hw4 for the same text.
  EXPECT_EQ(运行("你好世界\nHello World 42\n", "TOVRA_TRANSLIT_FALLBACK=1"),
            "\t\nhelloworld42\thelloworld42\n");
}
