// 词频、列目录、备份、抽签四个示例：以子进程在临时文件夹里运行，看它写出的字节与退出状态。
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/工具/临时文件夹.hpp"
#include "标准库/操作系统/子进程.hpp"

namespace {

// 运行 starts an example through sh and splits what comes back into output, error text and exit
// status, which the tests compare with exact texts or patterns. The input files live in a
// temporary folder made by each test, and 条目名 lists a folder in a fixed order for comparison. A 状态
// of -1 means that no status could be read.
struct 结果 {
  std::string 输出, 错误输出;
  int 状态 = -1;
};

// 在壳里运行 build/examples/ 里的 程序：前缀 是放在它前面的环境设定（如 "TZ=UTC"），标准输出之后再写一行“|状态”。
结果 运行(const std::string& 程序, const std::vector<std::string>& 参数, const std::string& 前缀 = "") {
  // The shell receives the program path as $0 and the arguments as $@; the quotes keep spaces and
  // special characters in them intact. 前缀 is pasted in as shell text, so "unset HOME;" works as
  // well as an assignment.
  std::vector<字符串> 各段{"-c", 字符串::复制(前缀 + " \"$0\" \"$@\"; echo \"|$?\""),
                          字符串::复制(std::string(TOVRA_BUILD_DIR "/examples/") + 程序)};
  for (const auto& 一个 : 参数) 各段.push_back(字符串::复制(一个));
  auto [成功, 输出, 错误输出] = 标准库::操作系统::子进程::获取输出("sh", 列<字符串>::从向量(各段));
  std::string 出(输出.视图());
  // The search runs from the end because the program may print a bar itself; the last one belongs
  // to echo. From "a|b\n|0\n" this gives the output "a|b\n" and status 0.
  const auto 竖 = 出.rfind('|');
  if (成功 != 阳 || 竖 == std::string::npos) return {出, std::string(错误输出.视图())};
  return {出.substr(0, 竖), std::string(错误输出.视图()), std::stoi(出.substr(竖 + 1))};
}

// The temporary stream is closed at the end of the statement, so the bytes are written out before
// an example opens the file.
void 放文件(const std::string& 路径, const std::string& 内容) { std::ofstream(路径, std::ios::binary) << 内容; }

std::vector<std::string> 条目名(const std::string& 文件夹) {
  std::vector<std::string> 名字;
  for (const auto& 项 : std::filesystem::directory_iterator(文件夹)) 名字.push_back(项.path().filename().string());
  // Directory iteration has no promised order, so the names are sorted before they are compared.
  std::sort(名字.begin(), 名字.end());
  return 名字;
}

}  // namespace

TEST(工具示例, 词频按次数排而次数相同的按词排) {
  const 测试工具::临时文件夹 夹("词频");
  // The eight words are the, cat, the, dog, The, cat, 猫 and 猫. Case counts, which leaves five
  // different ones.
  放文件(夹.里的("文"), "the cat, the dog.\nThe cat! 猫 猫\n");
  const 结果 前三 = 运行("词频", {夹.里的("文"), "3"});
  EXPECT_EQ(前三.状态, 0) << 前三.错误输出;
  // The limit of 3 shortens the list but not the totals.
  EXPECT_EQ(前三.输出, "2 cat\n2 the\n2 猫\n共 8 个词，5 个不同的\n");
  // Equal counts follow byte order, so the capital T of The comes before dog.
  EXPECT_EQ(运行("词频", {夹.里的("文")}).输出, "2 cat\n2 the\n2 猫\n1 The\n1 dog\n共 8 个词，5 个不同的\n");
  放文件(夹.里的("空"), "");
  EXPECT_EQ(运行("词频", {夹.里的("空")}).输出, "共 0 个词，0 个不同的\n");
  const 结果 夹子 = 运行("词频", {夹.路径().string()});
  EXPECT_EQ(夹子.状态, 1);
  EXPECT_EQ(夹子.错误输出, "词频：读不了 " + 夹.路径().string() + "：不是普通文件\n");
}

TEST(工具示例, 列目录按名字写出种类大小与本地时间) {
  const 测试工具::临时文件夹 夹("列目录");
  放文件(夹.里的("b.txt"), "12345");
  const timespec 时间[2] = {{1797878478, 250000000}, {1797878478, 250000000}};  // 2026-12-21T18:41:18.250Z
  // A fixed modification time makes the printed time predictable: 18:41:18 UTC plus 5:30 is
  // 00:11:18 on the next day.
  ASSERT_EQ(::utimensat(AT_FDCWD, 夹.里的("b.txt").c_str(), 时间, 0), 0);
  std::filesystem::create_directory(夹.里的("a"));
  std::filesystem::create_symlink("b.txt", 夹.里的("c"));
  // This link points to nothing, so its size and time are expected as dashes.
  std::filesystem::create_symlink("没有", 夹.里的("d"));
  const 结果 列 = 运行("列目录", {夹.路径().string()}, "TZ=Asia/Kolkata");
  EXPECT_EQ(列.状态, 0) << 列.错误输出;
  // The link c must show the time of b.txt, which proves that it was followed; its size alone
  // would not, because the target name is also five bytes long. Size and time of the folder vary
  // and are matched loosely.
  EXPECT_TRUE(std::regex_match(列.输出, std::regex("文件夹 \\d+ \\S+\\+05:30 a\n"
                                                 "普通文件 5 2026-12-22T00:11:18.250\\+05:30 b.txt\n"
                                                 "符号链接 5 2026-12-22T00:11:18.250\\+05:30 c\n"
                                                 "符号链接 - - d\n")))
      << 列.输出;
  const 结果 没有 = 运行("列目录", {夹.里的("没有")});
  EXPECT_EQ(没有.状态, 1);
  EXPECT_EQ(没有.错误输出, "列目录：列不出 " + 夹.里的("没有") + "：No such file or directory\n");
}

TEST(工具示例, 备份只留最新的三个且不留半截的) {
  const 测试工具::临时文件夹 夹("备份");
  放文件(夹.里的("笔记.txt"), std::string(100000, 'x'));
  const std::string 去处 = 夹.里的("备/份/夹");  // 缺的各级都建好
  std::vector<std::string> 备份名;
  for (int 次 = 0; 次 < 5; ++次) {
    const 结果 一次 = 运行("备份", {夹.里的("笔记.txt"), 去处});
    ASSERT_EQ(一次.状态, 0) << 一次.错误输出;
    std::smatch 配;
    ASSERT_TRUE(std::regex_search(一次.输出, 配, std::regex("^已备份到 .*/(笔记\\.txt\\.\\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z)"
                                                           "（100000 字节）\n")))
        << 一次.输出;
    备份名.push_back(配[1]);
    // The first three runs delete nothing. From the fourth on, the deletion notice must begin
    // right after the first newline, as the second line.
    EXPECT_EQ(一次.输出.find("删掉旧的 "), 次 < 3 ? std::string::npos : 一次.输出.find('\n') + 1) << 一次.输出;
    ::usleep(2000);  // 两次备份的修改时间与名字都不同
  }
  // Of the five backups, numbers 2, 3 and 4 remain. Comparing the whole listing also rules out
  // leftover temporary files.
  EXPECT_EQ(条目名(去处), (std::vector<std::string>{备份名[2], 备份名[3], 备份名[4]}));
  std::ifstream 读(去处 + "/" + 备份名[4], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(读), {}), std::string(100000, 'x'));
  // 没给文件夹：在 $HOME/.备份 里
  const 结果 家里 = 运行("备份", {夹.里的("笔记.txt")}, "HOME=" + 夹.里的("家"));
  EXPECT_EQ(家里.状态, 0) << 家里.错误输出;
  EXPECT_EQ(条目名(夹.里的("家/.备份")).size(), 1u);
  const 结果 没有 = 运行("备份", {夹.里的("没有"), 去处});
  EXPECT_EQ(没有.状态, 1);
  EXPECT_EQ(没有.错误输出, "备份：复制不了 " + 夹.里的("没有") + "：No such file or directory\n");
  EXPECT_EQ(条目名(去处).size(), 3u);  // 复制失败不留临时文件
  const 结果 没有家 = 运行("备份", {夹.里的("笔记.txt")}, "unset HOME;");
  EXPECT_EQ(没有家.错误输出, "备份：没有设 HOME：请给出备份文件夹\n");
}

TEST(工具示例, 抽签给了种子次序就定下而签号每次不同) {
  const std::vector<std::string> 名字{"--种子", "42", "甲", "乙", "丙", "丁", "戊"};
  const 结果 一 = 运行("抽签", 名字), 二 = 运行("抽签", 名字);
  ASSERT_EQ(一.状态, 0) << 一.错误输出;
  const std::regex 样子("1\\. (\\S+)\n2\\. (\\S+)\n3\\. (\\S+)\n4\\. (\\S+)\n5\\. (\\S+)\n签号：([0-9a-f]{16})\n");
  std::smatch 配一, 配二;
  ASSERT_TRUE(std::regex_match(一.输出, 配一, 样子)) << 一.输出;
  ASSERT_TRUE(std::regex_match(二.输出, 配二, 样子)) << 二.输出;
  std::vector<std::string> 次序;
  for (int 第 = 1; 第 <= 5; ++第) {
    // Groups 1 to 5 are the drawn names and must repeat with the same seed; group 6 is the 签号 and
    // must differ.
    EXPECT_EQ(配一[第], 配二[第]);
    次序.push_back(配一[第]);
  }
  EXPECT_NE(配一[6], 配二[6]);
  std::sort(次序.begin(), 次序.end());
  EXPECT_EQ(次序, (std::vector<std::string>{"丁", "丙", "乙", "戊", "甲"}));  // 还是那五个名字
  const 结果 别的种子 = 运行("抽签", {"--种子", "7", "甲", "乙", "丙", "丁", "戊"});
  // The comparison stops before 签号, since that part changes on each run and would hide an
  // unchanged order.
  EXPECT_NE(别的种子.输出.substr(0, 别的种子.输出.find("签号")), 一.输出.substr(0, 一.输出.find("签号")));
}
