// 每个示例都像一个命令行工具：--help / -h 写用法、状态 0；参数不对时标准错误上一行用法、状态 2；
// 出了事时标准错误上一行“程序名：原因”、状态 1。以子进程运行 build/examples/ 里的程序。
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "标准库/数据结构/整数操作.hpp"
#include "标准库/操作系统/子进程.hpp"
#include "标准库/网络/传输控制协议.hpp"

namespace {

// Runs the built example programs through sh and checks their two output streams and exit status
// against one table. 运行 turns a program name and an argument list into a 结果. The second test walks
// 各示例 with it, takes the usage line from the help output, and then expects that same line on
// standard error for the wrong arguments. The first test compares the table with the .cpp files in
// the examples folder, so an example without a row fails there.
struct 结果 {
  std::string 输出, 错误输出;
  int 状态;
};

// 经壳运行，标准输出之后再写一行“|状态”；标准输入是 /dev/null。
结果 运行(const std::string& 程序, const std::vector<std::string>& 参数) {
  // With sh -c, the first word after the script becomes $0 and the rest become "$@", so arguments
  // holding spaces or nothing at all reach the program unchanged. The program's status travels in
  // the text, because sh itself ends with the status of echo.
  std::vector<字符串> 各段{"-c", "\"$0\" \"$@\"; echo \"|$?\"",
                          字符串::复制(std::string(TOVRA_BUILD_DIR "/examples/") + 程序)};
  for (const auto& 一个 : 参数) 各段.push_back(字符串::复制(一个));
  auto [成功, 输出, 错误输出] =
      标准库::操作系统::子进程::获取输出("sh", 列<字符串>::从向量(各段));
  std::string 出(输出.视图());
  // The last bar is the one echo wrote, so bars in the program's own output do no harm:
  // "a|b\n|2\n" gives the output "a|b\n" and the status 2.
  const auto 竖 = 出.rfind('|');
  if (!成功 || 竖 == std::string::npos) return {出, std::string(错误输出.视图()), -1};
  return {出.substr(0, 竖), std::string(错误输出.视图()), std::stoi(出.substr(竖 + 1))};
}

struct 示例 {
  const char* 程序;
  std::vector<std::string> 错的参数;                // 一组不对的参数
  std::vector<std::string> 失败的参数{};            // 让它失败的参数；空的表示它没有会失败的路。
                                                    // "占用的端口" 换成测试正监听着的一个端口
  const char* 失败行 = "";                          // 那时标准错误上的一行（不含换行）
};

const 示例 各示例[] = {
    {"转拼音", {"多余的参数"}},
    {"回声客户端", {"7000", "0", "1"}, {"1", "1", "1"}, "回声客户端：1 个连接连不上：Connection refused"},
    {"运行命令", {}, {"没有这个程序-示例测试"},
     "运行命令：派生子进程失败： 没有这个程序-示例测试: No such file or directory"},
    {"按键", {"多余的参数"}},
    {"回声服务器", {"65536"}, {"占用的端口"}, "回声服务器：监听失败：Address already in use"},
    {"端口转发", {"1", "127.0.0.1"}, {"占用的端口", "127.0.0.1", "1"},
     "端口转发：监听失败：Address already in use"},
    {"取网页", {}, {"ftp://h/"}, "取网页：目前只支持以 http:// 开头的明文网址"},
    {"下载", {"只有网址"}, {"http://:1/", "x"}, "下载：网址缺少主机"},
    {"词频", {}, {"/没有这个文件"}, "词频：读不了 /没有这个文件：No such file or directory"},
    {"列目录", {"a", "b"}, {"/没有这个文件夹"}, "列目录：列不出 /没有这个文件夹：No such file or directory"},
    {"备份", {}, {"/没有这个文件", "/tmp"}, "备份：复制不了 /没有这个文件：No such file or directory"},
    {"抽签", {"--种子", "x", "甲"}},
    {"并行运行", {"-j", "0"}},
};

// 新加的示例也要在上面的表里有它的几行。
TEST(示例命令行, 每个示例都在表里) {
  for (const auto& 项 : std::filesystem::directory_iterator(TOVRA_SOURCE_DIR "/examples")) {
    if (项.path().extension() != ".cpp") continue;
    const std::string 名 = 项.path().stem().string();
    bool 在 = false;
    for (const auto& 例 : 各示例) 在 = 在 || 名 == 例.程序;
    EXPECT_TRUE(在) << 名 << " 不在表里";
  }
}

TEST(示例命令行, 帮助错参数与失败) {
  namespace 网 = 标准库::网络::传输控制协议;
  // Port 0 lets the system choose. The listener stays open until the loop is over, because the
  // rows with 占用的端口 must find the port still taken.
  const 网::传输连接 占着 = 网::监听("127.0.0.1", 0, 1).值();
  const std::string 占用的端口(标准库::数据结构::整数操作::表示(网::获取本地端口(占着).值()).视图());
  for (const auto& 例 : 各示例) {
    SCOPED_TRACE(例.程序);
    const std::string 开头 = std::string("用法：") + 例.程序;

    std::string 用法行;
    for (const char* 要帮助 : {"--help", "-h"}) {
      SCOPED_TRACE(要帮助);
      const 结果 帮助 = 运行(例.程序, {要帮助});
      EXPECT_EQ(帮助.状态, 0);
      EXPECT_EQ(帮助.错误输出, "");
      // Searching backwards from position 0 can only match at position 0, so this is a test for
      // the prefix.
      EXPECT_EQ(帮助.输出.rfind(开头, 0), 0u) << 帮助.输出;
      // Kept without its newline; the pass for -h runs last, so its line is the one compared with
      // standard error below.
      用法行 = 帮助.输出.substr(0, 帮助.输出.find('\n'));
    }
    EXPECT_EQ(用法行.find("【"), std::string::npos) << "可省的部分写成 [可选]：" << 用法行;

    const 结果 错 = 运行(例.程序, 例.错的参数);
    EXPECT_EQ(错.状态, 2);
    EXPECT_EQ(错.输出, "");
    EXPECT_EQ(错.错误输出, 用法行 + "\n");

    if (例.失败的参数.empty()) continue;
    std::vector<std::string> 参数 = 例.失败的参数;
    // The port number is known only at run time, so it is put into a copy and the table stays
    // constant.
    for (auto& 一个 : 参数) 一个 = 一个 == "占用的端口" ? 占用的端口 : 一个;
    const 结果 败 = 运行(例.程序, 参数);
    EXPECT_EQ(败.状态, 1);
    EXPECT_EQ(败.错误输出, std::string(例.失败行) + "\n");
  }
  (void)网::关闭(占着);
}

}  // namespace
