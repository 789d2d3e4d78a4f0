// 把构建好的示例 下载 当子进程，对着测试里的小服务器跑：文件里的字节、标准错误上的总结，
// 以及标准错误是终端（伪终端）时的进度行。
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/工具/子进程.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace std::chrono_literals;

const std::string 示例程序 = std::string(TOVRA_BUILD_DIR) + "/examples/下载";

struct 运行结果 {
  int 状态;
  std::string 错误;
};

// 运行 下载；标准错误接到 错误端（管道或伪终端的从端），读到子进程结束为止。
运行结果 跑(const std::vector<std::string>& 参数, bool 用终端) {
  int 读端, 写端;
  if (用终端) {
    读端 = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (读端 < 0 || ::grantpt(读端) != 0 || ::unlockpt(读端) != 0) return {-2, "开不了伪终端"};
    写端 = ::open(::ptsname(读端), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } else {
    int 管[2];
    if (::pipe2(管, O_CLOEXEC) != 0) return {-2, "开不了管道"};
    读端 = 管[0];
    写端 = 管[1];
  }
  std::vector<std::string> 全部{示例程序};
  全部.insert(全部.end(), 参数.begin(), 参数.end());
  const pid_t 号 = 测试工具::启动子进程(全部, {-1, -1, 写端});
  ::close(写端);
  std::string 错误;
  char 块[4096];
  for (;;) {
    pollfd 项{读端, POLLIN, 0};
    if (::poll(&项, 1, 10000) <= 0) break;
    const ssize_t 读到 = ::read(读端, 块, sizeof 块);
    if (读到 <= 0) break;  // 伪终端的从端都关了时读给 EIO
    错误.append(块, static_cast<std::size_t>(读到));
  }
  ::close(读端);
  return {测试工具::等结束(号).状态.value_or(-1), 错误};
}

class 下载示例 : public testing::Test {
 protected:
  void SetUp() override {
    std::string 模板 = (std::filesystem::temp_directory_path() / "下载示例.XXXXXX").string();
    ASSERT_NE(::mkdtemp(模板.data()), nullptr);
    文件夹_ = 模板;
  }
  void TearDown() override { std::filesystem::remove_all(文件夹_); }
  std::string 路径(const char* 名) const { return (文件夹_ / 名).string(); }
  static std::string 读出(const std::string& 路径) {
    std::ifstream 文件(路径, std::ios::binary);
    return {std::istreambuf_iterator<char>(文件), {}};
  }
  std::filesystem::path 文件夹_;
};

TEST_F(下载示例, 不是终端时只写总结) {
  const std::string 正文(5000, '\0');
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + 正文));
  const 运行结果 结果 = 跑({服务器.网址("/x"), 路径("x.bin")}, false);
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_TRUE(std::regex_match(结果.错误, std::regex("已存 4\\.8 KiB 到 .*x\\.bin，用时 \\d+\\.\\d 秒，"
                                                       "[0-9.]+ [A-Za-z字节 ]+/s（200 OK）\n")))
      << 结果.错误;
  EXPECT_TRUE(读出(路径("x.bin")) == 正文);

  测试::造答服务器 没有的(测试::照发("HTTP/1.1 404 Not Found\r\n\r\n没有"));
  const 运行结果 没有 = 跑({没有的.网址(), 路径("y")}, false);
  EXPECT_EQ(没有.状态, 1);
  EXPECT_EQ(没有.错误, "下载：服务器答 404 Not Found（正文已存入 " + 路径("y") + "）\n");
  EXPECT_EQ(读出(路径("y")), "没有");
}

// 慢慢到的正文：终端上有几次进度（回车开头，带总数与百分比），最后清掉进度行写总结。
TEST_F(下载示例, 终端上显示进度) {
  std::string 答复 = "HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n" + std::string(2097152, 'p');
  测试::造答服务器 服务器(测试::分段发(答复, 65536, 30ms));  // 约一秒
  const 运行结果 结果 = 跑({服务器.网址(), 路径("p")}, true);
  if (结果.状态 == -2) GTEST_SKIP() << 结果.错误;
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  const std::regex 进度("\r已收 [0-9.]+ (KiB|MiB|字节) / 2\\.0 MiB（\\d+%），[^\r]*/s\x1b\\[K");
  const auto 次数 = std::distance(std::sregex_iterator(结果.错误.begin(), 结果.错误.end(), 进度), {});
  EXPECT_GE(次数, 2) << 结果.错误;
  EXPECT_NE(结果.错误.find("\r\x1b[K已存 2.0 MiB 到 "), std::string::npos) << 结果.错误;
  EXPECT_TRUE(结果.错误.ends_with("（200 OK）\r\n")) << 结果.错误;  // 终端把换行写成回车换行
  EXPECT_EQ(std::filesystem::file_size(路径("p")), 2097152u);
}

}  // namespace
