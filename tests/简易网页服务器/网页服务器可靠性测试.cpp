// 对着运行中的服务器的敌意与故障：越出根目录的各种目标、服务中途的文件系统变化、坏字节、
// 接受连接失败、很深的工作目录。每次之后一个正常请求都要在一秒内答好。
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tests/简易网页服务器/服务器可靠性夹具.hpp"
#include "tests/工具/进程状态.hpp"
#include "tests/终端测试工具.hpp"

using namespace 网页服务器测试;

namespace {

// 进程里最小的空着的描述符号：把描述符上限设成它，下一个 accept4 就得 EMFILE。
int 服务器描述符数(pid_t 号) {
  const fs::path 目录 = "/proc/" + std::to_string(号) + "/fd";
  // This counts the open descriptors, which differs from the lowest free number when there are
  // gaps: with 0, 1, 2 and 5 open it gives 4, while 最小空描述符 gives 3.
  return static_cast<int>(std::distance(fs::directory_iterator(目录), fs::directory_iterator()));
}

// 等服务器关完前面那些连接（并发的服务器从容地关：客户关了它才关）。不等的话，算好的上限底下
// 过会儿又空出一个号，接受就成功了。
void 等描述符落回(pid_t 号, int 个数) {
  // The wait is bounded. After two seconds it returns even if the count is still high, and the
  // caller's own checks decide.
  const auto 到 = std::chrono::steady_clock::now() + 2s;
  while (服务器描述符数(号) > 个数 && std::chrono::steady_clock::now() < 到) std::this_thread::sleep_for(5ms);
}

// Marks the open numbers in a table that grows on demand, then scans for the first gap. With 0, 1,
// 2 and 4 open the answer is 3; with 0, 1 and 2 the scan runs off the table and the answer is also
// 3.
int 最小空描述符(pid_t 号) {
  std::vector<bool> 占用;
  for (const auto& 项 : fs::directory_iterator("/proc/" + std::to_string(号) + "/fd")) {
    const auto 数 = static_cast<std::size_t>(std::stoi(项.path().filename().string()));
    if (数 >= 占用.size()) 占用.resize(数 + 1);
    占用[数] = true;
  }
  std::size_t 号码 = 0;
  while (号码 < 占用.size() && 占用[号码]) ++号码;
  return static_cast<int>(号码);
}

// 在 起点 下一层层建 层数 个名为 段 的文件夹（超过路径上限也行：每次只走一段），答最深一层的描述符。
int 一段段建下去(int 起点, const std::string& 段, int 层数) {
  // The duplicate lets the loop close each level as it moves down while 起点 stays open and remains
  // the caller's to close.
  int 层 = ::dup(起点);
  for (int 第 = 0; 第 < 层数 && 层 >= 0; ++第) {
    // If either call fails 下 is -1, the loop ends and the caller receives -1. On success the
    // caller owns the returned descriptor.
    const int 下 = ::mkdirat(层, 段.c_str(), 0755) == 0 ? ::openat(层, 段.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(层);
    层 = 下;
  }
  return 层;
}

// 在打开着的 文件夹 里写一个文件。
void 写在(int 文件夹, const char* 名, std::string_view 内容) {
  const int 文件 = ::openat(文件夹, 名, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(文件, 0);
  测试工具::写全(文件, 内容);
  ::close(文件);
}

// std::filesystem 按绝对路径删不了比路径上限还深的树；rm 一层一层走。
void 删深树(const fs::path& 夹) { EXPECT_EQ(std::system(("rm -rf '" + 夹.string() + "'").c_str()), 0); }

// Derives from 各服务器 directly, so no folder or server is set up beforehand; these tests choose the
// working directory and start their own process.
class 服务器工作目录 : public 各服务器 {};

}  // namespace

TEST_P(服务器可靠性, 敌意的目标拿不到根目录外的字节且各得规定的答复) {
  const std::string 无效 = 错("400 Bad Request", "无效请求目标");
  const std::string 非UTF8 = 错("400 Bad Request", "网址路径不是合法的 UTF-8");
  const std::string 零字节 = 错("400 Bad Request", "网址路径不可含有零字节");
  const std::string 坏编码 = 错("400 Bad Request", "网址中有无效的百分号编码");
  const std::string 没有 = 错("404 Not Found", "没有找到请求的资源");
  const std::string 好 = 答("200 OK", 纯文本, "hello\n");
  const std::string 假主机文件 = 答("200 OK", "application/octet-stream", "not the system one");
  auto 重复 = [](std::string_view 段, int 次) {
    std::string 出;
    for (int 序 = 0; 序 < 次; ++序) 出 += 段;
    return 出;
  };
  struct {
    // Targets holding a zero byte need the s suffix, or the text would end at that byte. The
    // 60000-byte names get an ordinary 404 and the 70000-byte one a 413, so the limit on the
    // request head is tested from both sides.
    std::string 目标, 期望;
  } 用例[] = {
      // 明写的上一级
      {"/../哨兵.txt", 无效}, {"/..", 无效}, {"/docs/../../哨兵.txt", 无效}, {"/docs/..", 无效},
      {"../哨兵.txt", 无效}, {"..", 无效}, {"/./../哨兵.txt", 无效}, {"/..a", 无效}, {"/a..", 无效},
      // 百分号编码的点与斜杠：先解码再查
      {"/%2e%2e/哨兵.txt", 无效}, {"/%2E%2E/哨兵.txt", 无效}, {"/%2e./哨兵.txt", 无效},
      {"/.%2E/哨兵.txt", 无效}, {"/%2e%2e%2f哨兵.txt", 无效}, {"/..%2f哨兵.txt", 无效},
      {"%2f..%2f哨兵.txt", 无效}, {"%2e%2e/哨兵.txt", 无效}, {"/docs/%2e%2e/%2e%2e/哨兵.txt", 无效},
      {"/%3F../哨兵.txt", 无效}, {"/.%2e", 无效},
      // 大小写混着的转义
      {"/%2E%2e/哨兵.txt", 无效}, {"/%2e%2E/", 无效}, {"/a%2Etxt", 好}, {"/%61%2E%74%78%74", 好},
      {"/A.TXT", 没有},
      // 编了两次：只解一次，剩下的 %2e 是名字里的字节
      {"/%252e%252e/哨兵.txt", 没有}, {"/%252E%252E%252F哨兵.txt", 没有},
      {"/%25%32%65%25%32%65/哨兵.txt", 没有}, {"/..%252f哨兵.txt", 无效}, {"/%%32%65%%32%65/x", 坏编码},
      {"/%u002e%u002e/哨兵.txt", 坏编码},
      // 过长形式的点与斜杠，编码的和原样的
      {"/%c0%ae%c0%ae/哨兵.txt", 非UTF8}, {"/%e0%80%ae%e0%80%ae/哨兵.txt", 非UTF8},
      {"/%f0%80%80%ae/哨兵.txt", 非UTF8}, {"/..%c0%af哨兵.txt", 非UTF8}, {"/%c1%9c哨兵.txt", 非UTF8},
      {"/\xc0\xae\xc0\xae/哨兵.txt", 非UTF8}, {"/%c0%2e", 非UTF8},
      // 反斜杠
      {"/..\\哨兵.txt", 无效}, {"/\\..\\哨兵.txt", 无效}, {"/docs\\..\\..\\哨兵.txt", 无效},
      {"/%5c..%5c哨兵.txt", 无效}, {"/%5C", 无效}, {"\\哨兵.txt", 无效}, {"/a.txt\\", 无效},
      // 零字节，原样的和编码的
      {"/a.txt\0"s, 零字节}, {"/%00", 零字节}, {"/a.txt%00.html", 零字节}, {"/..%00/哨兵.txt", 零字节},
      {"/\0../哨兵.txt"s, 零字节},
      // 两个、三个斜杠开头：仍在根目录里找
      {"//哨兵.txt", 没有}, {"///哨兵.txt", 没有}, {"//../哨兵.txt", 无效}, {"//%2e%2e/哨兵.txt", 无效},
      {"//etc/hosts", 假主机文件}, {"///etc/hosts", 假主机文件}, {"/%2f%2fetc/hosts", 假主机文件},
      {"//a.txt", 好}, {"////a.txt", 好}, {"/%2fetc%2fpasswd", 没有}, {"/etc/passwd", 没有},
      {"/proc/self/environ", 没有}, {"/~/哨兵.txt", 没有},
      // 查询与片段在解码前去掉
      {"/a.txt?../../哨兵.txt", 好}, {"/a.txt#/../../哨兵.txt", 好}, {"/./a.txt", 好},
      // 很长的目标
      {"/" + std::string(60000, 'a'), 没有}, {"/" + 重复("a/", 30000), 没有},
      {"/" + 重复("../", 20000), 无效}, {"/" + 重复("%2e", 20000), 无效},
      {"/" + std::string(70000, 'a'), 错("413 Content Too Large", "请求头过大")},
      // 绝对网址与星号
      {"http://127.0.0.1/a.txt", 无效}, {"http://127.0.0.1/../哨兵.txt", 无效},
      {"https://example.com/", 无效}, {"http:/a.txt", 无效}, {"file:///etc/passwd", 无效},
      {"*", 无效}, {"/*", 没有},
  };
  for (const auto& 例 : 用例) {
    // Some targets are tens of thousands of bytes long, so only the first 80 go into the failure
    // message.
    SCOPED_TRACE(testing::PrintToString(例.目标.substr(0, 80)));
    const std::string 收 = 取("GET", 例.目标);
    EXPECT_EQ(收, 例.期望);
    // Checked apart from the exact reply, so leaked sentinel bytes are reported as such and not
    // just as a mismatch.
    EXPECT_EQ(收.find(哨兵内容), std::string::npos);
  }
  const std::string 根页 = 取("GET", "/.");  // "/." 就是根目录
  // The target is carried into the title and the links as written: "/." does not end in a slash,
  // so a.txt is linked as "/./a.txt".
  EXPECT_EQ(根页, 答("200 OK", 网页, 期望目录页(根_, "/.")));
  EXPECT_EQ(根页.find("哨兵"), std::string::npos);
  一秒内照常();
}

TEST_P(服务器可靠性, 两个斜杠开头的目录页链接只有一个开头的斜杠且都取得到) {
  写文件(根_ / "列表/x.txt", "X");
  写文件(根_ / "列表/子/y", "Y");
  for (const std::string 目标 : {"//列表/", "///列表", "//%E5%88%97%E8%A1%A8/"}) {
    SCOPED_TRACE(目标);
    const std::string 页 = 取("GET", 目标);
    // A browser reads an href starting with "//" as a host name followed by a path, so such a link
    // would leave this server.
    EXPECT_EQ(页.find("href=\"//"), std::string::npos) << 页;
    EXPECT_NE(页.find("<a href=\"/列表/x.txt\">x.txt</a>"), std::string::npos) << 页;
    EXPECT_NE(页.find("<a href=\"/列表/子/\">子/</a>"), std::string::npos) << 页;
  }
  EXPECT_EQ(取("GET", "/列表/x.txt"), 答("200 OK", 纯文本, "X"));
  EXPECT_NE(取("GET", "/列表/子/").find("<a href=\"/列表/子/y\">y</a>"), std::string::npos);
}

TEST_P(服务器可靠性, 请求之间文件被删被截短被锁被换成管道而服务器照常) {
  const fs::path 文件 = 根_ / "变.txt";
  写文件(文件, "原来的内容");
  EXPECT_EQ(取("GET", "/变.txt"), 答("200 OK", 纯文本, "原来的内容"));
  fs::remove(文件);
  EXPECT_EQ(取("GET", "/变.txt"), 错("404 Not Found", "没有找到请求的资源"));
  一秒内照常();
  写文件(文件, "原来的内容");
  fs::resize_file(文件, 3);
  // 原 takes three bytes in UTF-8, so cutting the file to 3 leaves exactly that character, and the
  // length in the head must follow the new size.
  EXPECT_EQ(取("GET", "/变.txt"), 答("200 OK", 纯文本, "原"));
  fs::resize_file(文件, 0);
  EXPECT_EQ(取("GET", "/变.txt"), 答("200 OK", 纯文本, ""));
  一秒内照常();
  写文件(文件, "锁上");
  ::chmod(文件.c_str(), 0);
  EXPECT_EQ(取("GET", "/变.txt"), ::geteuid() == 0 ? 答("200 OK", 纯文本, "锁上")  // root 不受权限位拦
                                                   : 错("403 Forbidden", "没有权限读取请求的资源"));
  一秒内照常();
  // Removing a file depends on the rights of its folder, so mode 0 on the file itself does not get
  // in the way.
  fs::remove(文件);
  ASSERT_EQ(::mkfifo(文件.c_str(), 0644), 0);
  // Nobody opens this pipe for writing, so an ordinary blocking open for reading would hang. The
  // reply must come without waiting for a writer.
  EXPECT_EQ(取("GET", "/变.txt"), 错("404 Not Found", "没有找到请求的资源"));
  一秒内照常();
  fs::remove(文件);
  fs::create_directory(文件);
  // The path still ends in .txt but is now a folder, so it gets a directory page: what lies there
  // counts, not the extension.
  EXPECT_EQ(取("GET", "/变.txt"), 答("200 OK", 网页, 期望目录页(文件, "/变.txt")));
  一秒内照常();
}

TEST_P(服务器可靠性, 提供的文件夹被删掉重建或挪走换上新的时提供原处新放的) {
  // 构建工具就这样重新生成输出文件夹：整个删掉，再建一个同名的
  fs::remove_all(根_);
  // 写文件 creates the missing parent, so this one call brings 根_ back as a new folder under the old
  // path. The server was started inside the folder that is gone, so it can only find this file by
  // looking the path up again.
  写文件(根_ / "a.txt", "two\n");
  EXPECT_EQ(取("GET", "/a.txt"), 答("200 OK", 纯文本, "two\n"));
  EXPECT_EQ(取("GET", "/"), 答("200 OK", 网页, 期望目录页(根_, "/")));
  EXPECT_EQ(取("GET", "/docs/"), 错("404 Not Found", "没有找到请求的资源"));
  // 挪走，原处放上另一个
  const fs::path 别处 = 夹_ / "挪走的根";
  // The old folder lives on under another name and still holds a.txt. The 404 for a.txt below
  // therefore shows that the server follows the path and not the folder it was started in.
  fs::rename(根_, 别处);
  写文件(根_ / "只在新的里.txt", "新");
  EXPECT_EQ(取("GET", "/只在新的里.txt"), 答("200 OK", 纯文本, "新"));
  EXPECT_EQ(取("GET", "/a.txt"), 错("404 Not Found", "没有找到请求的资源"));
  // 原处什么也没有：没有找到，服务器照常
  fs::remove_all(根_);
  EXPECT_EQ(取("GET", "/a.txt"), 错("404 Not Found", "没有找到请求的资源"));
  EXPECT_EQ(取("GET", "/"), 错("404 Not Found", "没有找到请求的资源"));
  fs::rename(别处, 根_);
  // The a.txt in the returned folder says "two"; the health check expects "hello", so it is put
  // back first.
  写文件(根_ / "a.txt", "hello\n");
  一秒内照常();
}

TEST_P(服务器可靠性, 地址空间受限时放不下的目录页只这一个请求答错误而服务器照常) {
#if defined(TOVRA_SANITIZE_BUILD)
  GTEST_SKIP() << "地址消毒器要保留大片虚拟内存，限制地址空间后它自己就动不了";
#else
  // 两万个 240 字节长的名字：条目约 7 MiB，页约 10 MiB
  const fs::path 多 = 根_ / "many";
  fs::create_directory(多);
  const int 夹 = ::open(多.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(夹, 0);
  for (int 序 = 0; 序 < 20000; ++序) {
    // The leading number makes the names unique. They come to 241 to 245 bytes, below the 255 that
    // common Linux file systems allow.
    const std::string 名 = std::to_string(序) + std::string(240, 'n');
    const int 文件 = ::openat(夹, 名.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(文件, 0);
    ::close(文件);
  }
  ::close(夹);
  const pid_t 号 = 服务器_.进程号();
  rlimit 原来{};
  // A null new limit only reads the present one, which is kept so that it can be put back later.
  ASSERT_EQ(::prlimit(号, RLIMIT_AS, nullptr, &原来), 0);
  const std::uint64_t 现在 = 测试工具::状态千字节("VmSize", 号) * 1024;
  // 余下 12 MiB：条目读得进来，页放不下；余下 4 MiB：连条目也读不进来
  for (const std::uint64_t 余地 : {12ull << 20, 4ull << 20}) {
    SCOPED_TRACE(余地);
    // Only the soft limit is lowered. The hard limit stays, so the soft one can be raised again
    // without extra privilege. It is the size now plus the margin, because the limit covers the
    // whole address space and not just new allocations.
    const rlimit 紧{现在 + 余地, 原来.rlim_max};
    ASSERT_EQ(::prlimit(号, RLIMIT_AS, &紧, nullptr), 0);
    EXPECT_EQ(取("GET", "/many/"), 错("500 Internal Server Error", "列出请求的目录失败"));
    EXPECT_TRUE(服务器_.还活着()) << 服务器_.标准错误();
    仍然正常();
    // Still under the tight limit: a small directory page must succeed, so the failure stays with
    // the one request that was too big.
    EXPECT_EQ(取("GET", "/empty/"), 答("200 OK", 网页, 期望目录页(根_ / "empty", "/empty/")));
    ASSERT_EQ(::prlimit(号, RLIMIT_AS, &原来, nullptr), 0);
  }
  // 内存够了又照常列出
  EXPECT_EQ(取("GET", "/many/"), 答("200 OK", 网页, 期望目录页(多, "/many/")));
#endif
}

TEST_P(服务器可靠性, 乱码与TLS握手各得一个四百) {
  // The fixed seed yields the same bytes on each run, so a failure can be repeated.
  std::mt19937 随机(12345);
  for (std::size_t 长 : {1u, 7u, 100u, 4096u, 4097u, 20000u}) {
    std::string 字节(长, '\0');
    for (char& 符 : 字节) 符 = static_cast<char>(随机());
    // Bytes that happen to contain the end of a request head would be parsed as a request and get
    // a different answer, so that length is skipped.
    if (字节.find("\r\n\r\n") != std::string::npos) continue;
    SCOPED_TRACE(长);
    EXPECT_EQ(送完就关(字节), 错("400 Bad Request", "连接提前关闭"));
    一秒内照常();
  }
  // TLS 1.2 的 ClientHello：记录头、握手头、版本、32 字节随机数、两个密码套件、不压缩
  std::string 握手 = "\x16\x03\x01\x00\x2f\x01\x00\x00\x2b\x03\x03"s + std::string(32, '\x5a') +
                     "\x00\x00\x04\x13\x01\x00\x2f\x01\x00"s;
  // 11 bytes, 32 random bytes and 9 more make 52. This agrees with the lengths written inside:
  // 0x2f is 47, all but the 5-byte record header, and 0x2b is 43, without the 4-byte handshake
  // header as well.
  ASSERT_EQ(握手.size(), 52u);
  EXPECT_EQ(送完就关(握手), 错("400 Bad Request", "连接提前关闭"));
  一秒内照常();
  // 带着请求头结尾的乱码走到请求行：答一个四百或四零五
  EXPECT_EQ(送完就关("\x16\x03\x01 \xff\xfe HTTP/\x00\x01\r\n\r\n"s), 错("405 Method Not Allowed", "仅支持 GET 与 HEAD"));
  EXPECT_EQ(送完就关("\x16\x03\x01\r\n\r\n"), 错("400 Bad Request", "无效请求行"));
  一秒内照常();
}

TEST_P(服务器可靠性, 描述符用完时接受失败只报一行歇一会儿再试不停服务) {
#if defined(TOVRA_SANITIZE_BUILD)
  // UBSan 查虚表指针时要开一对管道看那块内存读不读得了：描述符用完时它开不了，就把好好的对象报成
  // “invalid vptr”。协程的调度器一路都是虚函数，这一例在消毒构建里只对一次一个的服务器跑。
  if (!GetParam().一次一个) GTEST_SKIP() << "描述符用完时消毒器自己的检查会误报";
#endif
  const pid_t 号 = 服务器_.进程号();
  rlimit 原来{};
  ASSERT_EQ(::prlimit(号, RLIMIT_NOFILE, nullptr, &原来), 0);
  const std::string 一行 = "接受连接失败："s + std::strerror(EMFILE) + "\n";
  const int 起初 = 服务器描述符数(号);
  for (int 阵 = 1; 阵 <= 2; ++阵) {
    SCOPED_TRACE(阵);
    等描述符落回(号, 起初);
    // The limit is one above the highest number allowed. With 0 to 6 open it becomes 7, so the
    // next descriptor is refused while those already open go on working.
    const rlimit 紧{static_cast<rlim_t>(最小空描述符(号)), 原来.rlim_max};
    ASSERT_EQ(::prlimit(号, RLIMIT_NOFILE, &紧, nullptr), 0);
    // The connection succeeds although the server cannot accept it: the kernel completes the
    // handshake and leaves it in the listen queue.
    int 套 = 连到(端口_);
    ASSERT_GE(套, 0);
    全送(套, "GET /a.txt HTTP/1.1\r\n\r\n");
    std::this_thread::sleep_for(500ms);  // 这期间服务器试了好几次
    EXPECT_TRUE(服务器_.还活着());
    std::string 期望错误;
    // Standard error keeps growing over both rounds, so one line is expected after the first and
    // two after the second. The second line also shows that a success in between makes the next
    // failure worth reporting again.
    for (int 序 = 0; 序 < 阵; ++序) 期望错误 += 一行;  // 每阵只报一行
    EXPECT_EQ(服务器_.标准错误(), 期望错误);
    // The limit is raised while the client is still waiting, so its answer shows that the server
    // retries by itself without a new connection.
    ASSERT_EQ(::prlimit(号, RLIMIT_NOFILE, &原来, nullptr), 0);
    const auto 起 = std::chrono::steady_clock::now();
    EXPECT_EQ(读到关闭(套, 2s), 答("200 OK", 纯文本, "hello\n"));  // 留在队列里的连接照样答复
    EXPECT_LT(std::chrono::steady_clock::now() - 起, 1s);
    ::close(套);
    一秒内照常();
  }
}

TEST_P(服务器可靠性, 监听套接字坏了时报一行并以状态一结束) {
  // 从外面拿到服务器的监听套接字的副本，关掉它的两个方向：之后的 accept4 得 EINVAL
  const pid_t 号 = 服务器_.进程号();
  const int 进程描述符 = static_cast<int>(::syscall(SYS_pidfd_open, 号, 0));
  if (进程描述符 < 0) GTEST_SKIP() << "这里用不了 pidfd_open：" << std::strerror(errno);
  int 监听 = -1;
  for (const auto& 项 : fs::directory_iterator("/proc/" + std::to_string(号) + "/fd")) {
    const int 数 = std::stoi(项.path().filename().string());
    const int 副本 = static_cast<int>(::syscall(SYS_pidfd_getfd, 进程描述符, 数, 0));
    if (副本 < 0) {
      // These two errors mean the system does not permit or offer the call, so the test cannot
      // run. Others, such as a number closed since the listing, only rule out this entry.
      if (errno == EPERM || errno == ENOSYS) GTEST_SKIP() << "这里用不了 pidfd_getfd：" << std::strerror(errno);
      continue;
    }
    int 在听 = 0;
    socklen_t 长 = sizeof 在听;
    // SO_ACCEPTCONN is set only on a listening socket. For a file or pipe getsockopt fails, and
    // the copy is closed again.
    if (::getsockopt(副本, SOL_SOCKET, SO_ACCEPTCONN, &在听, &长) == 0 && 在听) {
      监听 = 副本;
      break;
    }
    ::close(副本);
  }
  ::close(进程描述符);
  ASSERT_GE(监听, 0);
  // shutdown acts on the socket that both processes share, so the server's accept is affected.
  // Closing the copy alone would change nothing for the server.
  ASSERT_EQ(::shutdown(监听, SHUT_RDWR), 0);
  ::close(监听);
  int 原始 = 0;
  // Waits up to 300 × 10 ms, three seconds. If the server is still running then, 原始 stays 0, which
  // reads as a normal exit with status 0, and the check for status 1 fails.
  for (int 次 = 0; 次 < 300 && ::waitpid(号, &原始, WNOHANG) == 0; ++次) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(WIFEXITED(原始)) << 服务器_.标准错误();
  EXPECT_EQ(WEXITSTATUS(原始), 1);
  EXPECT_EQ(服务器_.标准错误(), "接受连接失败："s + std::strerror(EINVAL) + "\n");
}

TEST_P(服务器工作目录, 很深的工作目录照样提供而取不到的以原来的消息结束) {
  const fs::path 夹 = 新临时文件夹();
  // 超过 1024 字节、不到 4096 字节的绝对路径：每段 200 个字节
  fs::path 深处 = fs::canonical(夹);
  while (深处.string().size() < 3000) 深处 /= std::string(200, 'd');
  // The loop adds 201 bytes a step and stops at 3000 or just above, so this path can still be
  // opened whole.
  写文件(深处 / "f.txt", "深处的文件");
  {
    // The inner block ends the server through its destructor before the tree is deleted.
    服务器进程 服务器;
    const int 端口 = 空闲端口();
    ASSERT_TRUE(服务器.启动(深处, {"--本机", std::to_string(端口)}, 夹, {}, 程序().路径)) << 服务器.标准错误();
    EXPECT_EQ(服务器.标准输出(), "正在提供目录：" + 深处.string() + "\n请访问：http://127.0.0.1:" +
                                     std::to_string(端口) + "/\n");
    EXPECT_EQ(请求(端口, "GET /f.txt HTTP/1.1\r\n\r\n"), 答("200 OK", 纯文本, "深处的文件"));
    // 根目录本身放得下路径上限，接上目标之后放不下：从根目录的描述符起找
    const std::string 段(200, 'e');
    std::string 更深;
    while (深处.string().size() + 更深.size() < 4200) 更深 += "/" + 段;
    const int 起点 = ::open(深处.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each level adds a slash and 200 bytes, so dividing by 201 gives the depth: 1206 bytes are 6
    // levels.
    const int 层 = 一段段建下去(起点, 段, static_cast<int>(更深.size() / (段.size() + 1)));
    ::close(起点);
    ASSERT_GE(层, 0);
    写在(层, "g.txt", "更深处的文件");
    写在(层, "index.html", "<p>更深</p>");
    ::close(层);
    EXPECT_EQ(请求(端口, "GET " + 更深 + "/g.txt HTTP/1.1\r\n\r\n"), 答("200 OK", 纯文本, "更深处的文件"));
    EXPECT_EQ(请求(端口, "GET " + 更深 + "/ HTTP/1.1\r\n\r\n"), 答("200 OK", 网页, "<p>更深</p>"));
  }
  // 工作目录已被删掉：真的取不到，照旧以“无法获取当前工作目录”结束
  const fs::path 没了 = 夹 / "没了";
  fs::create_directory(没了);
  // The preparation runs in the child once it is inside 没了, so the folder is removed from under it
  // and looking up the working directory fails from then on.
  const pid_t 号 = 启动子进程(没了, {"--本机", std::to_string(空闲端口())}, 夹 / "出", 夹 / "错",
                             [&] { return ::rmdir(没了.c_str()) == 0; }, 程序().路径);
  EXPECT_EQ(测试工具::等结束(号).状态, 1);
  EXPECT_EQ(读全文件(夹 / "错"), "无法获取当前工作目录\n");
  EXPECT_EQ(读全文件(夹 / "出"), "");
  删深树(夹);
}

TEST_P(服务器工作目录, 比路径长度上限还深的工作目录里文件与目录页照样提供) {
  // 绝对路径长过 PATH_MAX（4096）：按绝对路径打开的都会 ENAMETOOLONG，只能一段一段往下走
  const fs::path 夹 = fs::canonical(新临时文件夹());
  const std::string 段(200, 'd');
  std::string 深处 = 夹.string();
  int 层数 = 0;
  while (深处.size() < 5047) 深处 += "/" + 段, ++层数;
  const int 起点 = ::open(夹.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int 层 = 一段段建下去(起点, 段, 层数);
  ::close(起点);
  ASSERT_GE(层, 0);
  写在(层, "f.txt", "深处的文件");
  ASSERT_EQ(::mkdirat(层, "子", 0755), 0);
  写在(层, "子/index.html", "<p>子</p>");
  ::close(层);
  {
    服务器进程 服务器;
    const int 端口 = 空闲端口();
    // The full path is too long for a single chdir. The child starts in 夹 and goes down one level
    // at a time in the preparation step; if a level cannot be entered, the server is not started.
    const bool 起来了 = 服务器.启动(夹, {"--本机", std::to_string(端口)}, 夹, [&] {
      for (int 第 = 0; 第 < 层数; ++第)
        if (::chdir(段.c_str()) != 0) return false;
      return true;
    }, 程序().路径);
    ASSERT_TRUE(起来了) << 服务器.标准错误();
    EXPECT_EQ(服务器.标准输出(), "正在提供目录：" + 深处 + "\n请访问：http://127.0.0.1:" +
                                     std::to_string(端口) + "/\n");
    EXPECT_EQ(请求(端口, "GET /f.txt HTTP/1.1\r\n\r\n"), 答("200 OK", 纯文本, "深处的文件"));
    EXPECT_EQ(请求(端口, "GET /子 HTTP/1.1\r\n\r\n"), 答("200 OK", 网页, "<p>子</p>"));
    EXPECT_EQ(请求(端口, "GET /没有 HTTP/1.1\r\n\r\n"), 错("404 Not Found", "没有找到请求的资源"));
    // 期望目录页 would have to list the folder by its absolute path, which is too long here, so only
    // the status and the two expected entries are checked.
    const std::string 目录页 = 请求(端口, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(目录页.starts_with("HTTP/1.1 200 OK\r\n")) << 目录页;
    EXPECT_NE(目录页.find("<li><a href=\"/f.txt\">f.txt</a></li>"), std::string::npos) << 目录页;
    EXPECT_NE(目录页.find("<li><a href=\"/子/\">子/</a></li>"), std::string::npos) << 目录页;
  }
  删深树(夹);
}

对每个服务器(服务器可靠性);
对每个服务器(服务器工作目录);
