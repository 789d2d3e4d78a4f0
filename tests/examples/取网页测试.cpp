// 把构建好的示例 取网页 当子进程，对着测试里的小服务器跑，逐字节比它的标准输出和标准错误。
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace std::string_literals;

const std::string 示例程序 = std::string(TOVRA_BUILD_DIR) + "/examples/取网页";

struct 运行结果 {
  int 状态;
  std::string 输出, 错误;
};

std::string 读出(std::FILE* 文件) {
  std::rewind(文件);
  std::string 内容;
  char 块[4096];
  for (std::size_t 读到; (读到 = std::fread(块, 1, sizeof 块, 文件)) > 0;) 内容.append(块, 读到);
  std::fclose(文件);
  return 内容;
}

运行结果 跑(const std::vector<std::string>& 参数) {
  std::FILE* 出 = std::tmpfile();
  std::FILE* 错 = std::tmpfile();
  std::vector<char*> 表{const_cast<char*>(示例程序.c_str())};
  for (const std::string& 一个 : 参数) 表.push_back(const_cast<char*>(一个.c_str()));
  表.push_back(nullptr);
  const pid_t 号 = ::fork();
  if (号 == 0) {
    ::dup2(::fileno(出), 1);
    ::dup2(::fileno(错), 2);
    ::execv(表[0], 表.data());
    ::_exit(127);
  }
  int 状态 = -1;
  ::waitpid(号, &状态, 0);
  return {WIFEXITED(状态) ? WEXITSTATUS(状态) : -1, 读出(出), 读出(错)};
}

TEST(取网页, 打印状态行各标头空行与原样的正文) {
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-B:  二\r\n\r\n正\0文\r\n"s));
  const 运行结果 结果 = 跑({服务器.网址("/页")});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_EQ(结果.输出, "200 OK\nX-A: 1\nX-B: 二\n\n正\0文\r\n"s);
  EXPECT_EQ(结果.错误, "");
}

TEST(取网页, 给了正文就提交) {
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 201 Created\r\n\r\n"));
  const 运行结果 结果 = 跑({服务器.网址("/收"), "要交的正文"});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_EQ(结果.输出, "201 Created\n\n");
  ASSERT_EQ(服务器.请求们().size(), 1u);
  const std::string 请求 = 服务器.请求们()[0];
  EXPECT_TRUE(请求.starts_with("POST /收 HTTP/1.1\r\n")) << 请求;
  EXPECT_TRUE(请求.ends_with("\r\nContent-Length: 15\r\n\r\n要交的正文")) << 请求;
}

TEST(取网页, 失败时一行原因而参数不对时写用法) {
  const 运行结果 坏网址 = 跑({"https://example.com/"});
  EXPECT_EQ(坏网址.状态, 1);
  EXPECT_EQ(坏网址.输出, "");
  EXPECT_EQ(坏网址.错误, "取网页：目前只支持以 http:// 开头的明文网址\n");

  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\n"));
  const 运行结果 没有空行 = 跑({服务器.网址()});
  EXPECT_EQ(没有空行.状态, 1);
  EXPECT_EQ(没有空行.错误, "取网页：响应中没有标头结束标记\n");

  for (const auto& 参数 : {std::vector<std::string>{}, std::vector<std::string>{"a", "b", "c"}}) {
    SCOPED_TRACE(参数.size());
    const 运行结果 用法 = 跑(参数);
    EXPECT_EQ(用法.状态, 2);
    EXPECT_EQ(用法.错误, "用法：取网页 网址 [正文]\n");
  }
}

}  // namespace
