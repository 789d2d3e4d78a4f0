// scripts/serve.sh 真去构建（只构建服务器，第一次要十几秒，所以标着 slow）并启动：文件夹放在
// 哪个位置、给不给都行，别的参数原样交给服务器；已经构建好时标准错误上什么也没有。
#include "tests/scripts/serve测试工具.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace serve测试;

// Starts the real script from different working folders with its arguments in different orders,
// waits until the server prints its address, and then fetches a file over HTTP. The cases share
// one temporary folder and ask for a new port for each run, and a server is killed and waited for
// before the next case starts.
TEST(serve脚本, 文件夹在哪个位置或者不给都照样构建并提供它) {
  const fs::path 夹 = 新临时文件夹();
  // The path is resolved first because it is compared with the one the server prints, which would
  // differ if the temporary folder lay behind a symbolic link. The space in the name shows whether
  // the script quotes its paths.
  const fs::path 站点 = fs::canonical(夹) / "站 点";
  写文件(站点 / "a.txt", "站点里的文件\n");
  struct {
    fs::path 工作目录;
    std::vector<std::string> 参数;  // "端口" 换成一个空闲端口
  } 用例[] = {
      {站点, {"端口"}},
      {站点, {"--本机", "端口"}},
      {"/", {"--本机", "端口", 站点.string()}},
      {"/", {站点.string(), "端口"}},
  };
  for (const auto& 例 : 用例) {
    const int 端口 = 空闲端口();
    std::vector<std::string> 参数;
    for (const auto& 参 : 例.参数) 参数.push_back(参 == "端口" ? std::to_string(端口) : 参);
    SCOPED_TRACE(例.工作目录.string() + " " + 参数.front());
    pid_t 号 = 启动脚本(例.工作目录, 参数, 夹 / "出", 夹 / "错");
    bool 起来了 = false;
    for (int 次 = 0; 次 < 3000 && !起来了; ++次) {  // 第一次要构建，最多等五分钟
      起来了 = 读全文件(夹 / "出").find("请访问：") != std::string::npos;
      if (!起来了) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // If the script has already ended, for example because the build failed, the wait stops at
      // once and the assertion below prints its errors.
      int 原始;
      if (!起来了 && ::waitpid(号, &原始, WNOHANG) == 号) break;
    }
    ASSERT_TRUE(起来了) << 读全文件(夹 / "错");
    if (&例 != &用例[0]) {
      EXPECT_EQ(读全文件(夹 / "错"), "") << "已经构建好了，不该有构建的话";
    }
    EXPECT_EQ(读全文件(夹 / "出"), "正在提供目录：" + 站点.string() + "\n请访问：http://127.0.0.1:" +
                                     std::to_string(端口) + "/\n");
    EXPECT_EQ(请求(端口, "GET /a.txt HTTP/1.1\r\n\r\n"), 答("200 OK", 纯文本, "站点里的文件\n"));
    ::kill(号, SIGKILL);  // 脚本 exec 了服务器，同一个进程
    ::waitpid(号, nullptr, 0);
  }
  fs::remove_all(夹);
}
