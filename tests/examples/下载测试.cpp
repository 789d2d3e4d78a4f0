// 把构建好的示例 下载 当子进程，对着测试里的小服务器跑：文件里的字节、标准错误上的总结，
// 以及标准错误是终端（伪终端）时的进度行。
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/工具/临时文件夹.hpp"
#include "tests/工具/子进程.hpp"
#include "tests/标准库/网络/造答服务器.hpp"

namespace {

using namespace std::chrono_literals;

const std::string 示例程序 = std::string(TOVRA_BUILD_DIR) + "/examples/下载";

using 测试工具::运行结果;

// 标准错误不是终端：跑到底，收下它写的。
运行结果 跑(const std::vector<std::string>& 参数) {
  // The program's own path goes first, as the argument at index zero.
  std::vector<std::string> 全{示例程序};
  全.insert(全.end(), 参数.begin(), 参数.end());
  return 测试工具::运行到底(全);
}

// 标准错误接到一个伪终端的从端，从主端读到子进程关掉它为止。开不了伪终端时状态为 −2。
运行结果 在终端上跑(const std::vector<std::string>& 参数) {
  const int 主端 = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The other end cannot be opened until access has been granted and the lock removed, so these
  // calls come before the open below.
  if (主端 < 0 || ::grantpt(主端) != 0 || ::unlockpt(主端) != 0) return {-2, {}, "开不了伪终端"};
  const int 从端 = ::open(::ptsname(主端), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::vector<std::string> 全{示例程序};
  全.insert(全.end(), 参数.begin(), 参数.end());
  // The parent closes its copy of 从端 right after the start. While it stayed open, the reading loop
  // would not see the end when the child exits.
  const pid_t 号 = 测试工具::启动子进程(全, {.错 = 从端});
  ::close(从端);
  std::string 错误;
  char 块[4096];
  for (;;) {
    pollfd 项{主端, POLLIN, 0};
    // Ten seconds without output also end the loop, so a silent child does not keep it reading
    // forever.
    if (::poll(&项, 1, 10000) <= 0) break;
    const ssize_t 读到 = ::read(主端, 块, sizeof 块);
    if (读到 <= 0) break;  // 从端都关了时读给 EIO
    错误.append(块, static_cast<std::size_t>(读到));
  }
  ::close(主端);
  // Reading finishes before the wait. A child that fills the terminal's buffer would otherwise
  // block in its write while the parent waits for it.
  return {测试工具::等结束(号).状态.value_or(-1), {}, 错误};
}

class 下载示例 : public testing::Test {
 protected:
  std::string 路径(const char* 名) const { return 文件夹_.里的(名); }
  static std::string 读出(const std::string& 路径) {
    std::ifstream 文件(路径, std::ios::binary);
    return {std::istreambuf_iterator<char>(文件), {}};
  }
  // googletest builds a new fixture for each test, so each one gets its own folder object.
  测试工具::临时文件夹 文件夹_{"下载示例"};
};

TEST_F(下载示例, 不是终端时只写总结) {
  const std::string 正文(5000, '\0');
  // 5000 / 1024 is 4.88, and the expected text is 4.8, so the size is cut and not rounded.
  测试::造答服务器 服务器(测试::照发("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + 正文));
  const 运行结果 结果 = 跑({服务器.网址("/x"), 路径("x.bin")});
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  EXPECT_TRUE(std::regex_match(结果.错误, std::regex("已存 4\\.8 KiB 到 .*x\\.bin，用时 \\d+\\.\\d 秒，"
                                                       "[0-9.]+ [A-Za-z字节 ]+/s（200 OK）\n")))
      << 结果.错误;
  // EXPECT_TRUE is used on the comparison so that a failure does not print thousands of bytes.
  EXPECT_TRUE(读出(路径("x.bin")) == 正文);

}

// 原来的文件只在整个 2xx 的正文到齐时才换掉：404、中途复位、超过限制都不动它，也不留下半截。
TEST_F(下载示例, 不是整个2xx的正文就不动原来的文件) {
  // Five bytes arrive one second apart although 100 are announced. With a limit of 300
  // milliseconds, the total time has to end the request even though data is still coming.
  const auto 一秒一个字节 = [](int 连接, const std::string&) {
    测试::全送(连接, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    for (int 次 = 0; 次 < 5; ++次) {
      // Once the client has given up the send fails, and the server thread stops early instead of
      // sleeping through the rest.
      if (::send(连接, "x", 1, MSG_NOSIGNAL) <= 0) return;
      std::this_thread::sleep_for(1s);
    }
  };
  // Each row pairs a server behaviour with the exact error line. In the 404 row the escape byte
  // must come out as visible text, so a reason phrase cannot control the terminal. The last row
  // has no Content-Length, so the size limit must act while the body is being read.
  struct {
    std::string_view 说明;
    测试::造答服务器::答法 答;
    std::vector<std::string> 选项;
    std::string 错误;  // 路径 换成文件的路径
  } 用例[] = {
      {"404", 测试::照发("HTTP/1.1 404 Not \x1b[31mFound\r\n\r\n没有"), {},
       "下载：服务器答 404 Not \\x1b[31mFound，路径 没有改动\n"},
      {"中途复位", 测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"), {},
       "下载：读取失败：Connection reset by peer\n"},
      {"一秒一个字节", 一秒一个字节, {"--时限", "300"}, "下载：请求超过总时间限制\n"},
      {"没完的正文", 测试::照发("HTTP/1.1 200 OK\r\n\r\n" + std::string(100000, 'x')), {"--字节上限", "5000"},
       "下载：响应超过字节数限制\n"},
  };
  for (const auto& 例 : 用例) {
    SCOPED_TRACE(std::string(例.说明));
    { std::ofstream(路径("旧")) << "旧的内容"; }
    测试::造答服务器 服务器(例.答);
    std::vector<std::string> 参数 = 例.选项;
    参数.insert(参数.end(), {服务器.网址(), 路径("旧")});
    const 运行结果 结果 = 跑(参数);
    EXPECT_EQ(结果.状态, 1);
    std::string 错误 = 例.错误;
    // The 6 is a byte count: the placeholder is two characters of three bytes each in UTF-8.
    if (const auto 处 = 错误.find("路径"); 处 != std::string::npos) 错误.replace(处, 6, 路径("旧"));
    EXPECT_EQ(结果.错误, 错误);
    EXPECT_EQ(读出(路径("旧")), "旧的内容");
    // The old file is the single entry allowed in the folder, so a temporary file left behind
    // fails here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(文件夹_.路径()), {}), 1);
  }
  const 运行结果 帮助 = 跑({"--help"});
  EXPECT_NE(帮助.输出.find("--时限 毫秒"), std::string::npos) << 帮助.输出;
  EXPECT_NE(帮助.输出.find("--字节上限 字节数"), std::string::npos) << 帮助.输出;
  EXPECT_NE(帮助.输出.find("原来的 文件 不动"), std::string::npos) << 帮助.输出;
}

// 几对网址与文件同时下载：每个一行总结或原因，有一个没成功状态就是 1；不成功的那些文件不动。
TEST_F(下载示例, 一批里各个文件各报各的) {
  const std::string 正文(70000, 'a');
  测试::造答服务器 好的(测试::照发("HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n" + 正文));
  测试::造答服务器 没有的(测试::照发("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
  测试::造答服务器 断的(测试::发一半就复位("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"));
  for (const char* 名 : {"b", "c"}) std::ofstream(路径(名)) << "旧的";
  const 运行结果 结果 = 跑({"--并发", "3", 好的.网址("/a"), 路径("a"), 没有的.网址(), 路径("b"), 断的.网址(), 路径("c")});
  EXPECT_EQ(结果.状态, 1);
  // The three downloads run at once and may report in any order, so the line is searched for at
  // the start or after a line break. 70000 / 1024 is 68.36, shown as 68.3.
  EXPECT_TRUE(std::regex_search(结果.错误, std::regex("(^|\n)已存 68\\.3 KiB 到 " + 路径("a") + "，用时 [^\n]*（200 OK）\n")))
      << 结果.错误;
  EXPECT_NE(结果.错误.find("下载：服务器答 404 Not Found，" + 路径("b") + " 没有改动\n"), std::string::npos) << 结果.错误;
  EXPECT_NE(结果.错误.find("下载：" + 路径("c") + "：读取失败：Connection reset by peer\n"), std::string::npos)
      << 结果.错误;
  // Three line breaks for three files: nothing else may be written when the output is not a
  // terminal.
  EXPECT_EQ(std::count(结果.错误.begin(), 结果.错误.end(), '\n'), 3);
  EXPECT_TRUE(读出(路径("a")) == 正文);
  EXPECT_EQ(读出(路径("b")), "旧的");
  EXPECT_EQ(读出(路径("c")), "旧的");

  const 运行结果 都好 = 跑({好的.网址("/x"), 路径("x"), 好的.网址("/y"), 路径("y")});
  EXPECT_EQ(都好.状态, 0) << 都好.错误;
  EXPECT_TRUE(读出(路径("x")) == 正文 && 读出(路径("y")) == 正文);
  // The first list has an address without a file, the second a concurrency of 0. Both are usage
  // errors with status 2, which sets them apart from a failed download with status 1.
  for (const auto& 参数 : {std::vector<std::string>{好的.网址(), 路径("x"), 好的.网址()},
                           std::vector<std::string>{"--并发", "0", 好的.网址(), 路径("x")}}) {
    SCOPED_TRACE(参数.size());
    EXPECT_EQ(跑(参数).状态, 2);
  }
}

// 终端上一批只有一行进度：已收的合计、总数与完成了几个。
TEST_F(下载示例, 终端上一批只有一行进度) {
  const std::string 答复 = "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n" + std::string(1048576, 'p');
  // Each answer is 16 full pieces and a short one, 30 milliseconds apart, so it takes about half a
  // second and leaves time for several progress updates.
  测试::造答服务器 甲(测试::分段发(答复, 65536, 30ms)), 乙(测试::分段发(答复, 65536, 30ms));
  const 运行结果 结果 = 在终端上跑({甲.网址(), 路径("甲"), 乙.网址(), 路径("乙")});
  if (结果.状态 == -2) GTEST_SKIP() << 结果.错误;
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  // A progress line starts with a carriage return and ends with the sequence that erases the rest
  // of the line, so a shorter text leaves no remains. The total is the sum of both bodies, 2 ×
  // 1048576 bytes or 2.0 MiB.
  const std::regex 进度("\r已收 [0-9.]+ (KiB|MiB|字节) / 2\\.0 MiB（\\d+%），完成 [01]/2，[^\r]*/s\x1b\\[K");
  EXPECT_GE(std::distance(std::sregex_iterator(结果.错误.begin(), 结果.错误.end(), 进度), {}), 2) << 结果.错误;
  // Progress overwrites itself in place and adds no line breaks.
  EXPECT_EQ(std::count(结果.错误.begin(), 结果.错误.end(), '\n'), 2) << 结果.错误;  // 两行总结
  EXPECT_TRUE(结果.错误.ends_with("（200 OK）\r\n")) << 结果.错误;
}

// 慢慢到的正文：终端上有几次进度（回车开头，带总数与百分比），最后清掉进度行写总结。
TEST_F(下载示例, 终端上显示进度) {
  std::string 答复 = "HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n" + std::string(2097152, 'p');
  测试::造答服务器 服务器(测试::分段发(答复, 65536, 30ms));  // 约一秒
  const 运行结果 结果 = 在终端上跑({服务器.网址(), 路径("p")});
  if (结果.状态 == -2) GTEST_SKIP() << 结果.错误;
  EXPECT_EQ(结果.状态, 0) << 结果.错误;
  const std::regex 进度("\r已收 [0-9.]+ (KiB|MiB|字节) / 2\\.0 MiB（\\d+%），[^\r]*/s\x1b\\[K");
  const auto 次数 = std::distance(std::sregex_iterator(结果.错误.begin(), 结果.错误.end(), 进度), {});
  // Two matches show that the line was updated and not written just once; the exact number depends
  // on timing.
  EXPECT_GE(次数, 2) << 结果.错误;
  // The erase sequence must stand directly before the summary, or the end of a longer progress
  // line could remain behind it.
  EXPECT_NE(结果.错误.find("\r\x1b[K已存 2.0 MiB 到 "), std::string::npos) << 结果.错误;
  EXPECT_TRUE(结果.错误.ends_with("（200 OK）\r\n")) << 结果.错误;  // 终端把换行写成回车换行
  EXPECT_EQ(std::filesystem::file_size(路径("p")), 2097152u);

  // 中途断了：进度行先擦掉，失败的一行从行首起
  测试::造答服务器 断的(测试::分段发(答复.substr(0, 答复.size() - 1048576), 65536, 30ms));
  // The header still promises 2097152 bytes, but the last 1048576 were cut off, so 1048576 arrive
  // before the connection ends.
  const 运行结果 断了 = 在终端上跑({断的.网址(), 路径("q")});
  EXPECT_EQ(断了.状态, 1);
  EXPECT_TRUE(断了.错误.ends_with("\r\x1b[K下载：响应正文不完整：收到 1048576 字节，应为 2097152 字节\r\n"))
      << 断了.错误;
}

}  // namespace
