// 浸泡测试的客户：几个线程各开一条条新连接，轮着送文件、目录页、404、坏目标、坏请求行、HEAD 等请求，
// 每个答复逐字节对照按测试树算出的期望。开始前、送到一半时、结束后各量一次服务器进程的打开描述符数
// 与常驻内存。由 bench/浸泡测试.sh 启动。
//
// 用法：浸泡客户 端口 服务器进程号 测试树 请求总数 客户数
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

struct 样本 {
  long 描述符 = -1;
  long 常驻千字节 = -1;
};

样本 量(pid_t 号) {
  样本 结果;
  const std::string 处 = "/proc/" + std::to_string(号);
  if (DIR* 夹 = ::opendir((处 + "/fd").c_str())) {
    结果.描述符 = 0;
    while (const dirent* 项 = ::readdir(夹))
      if (项->d_name[0] != '.') ++结果.描述符;
    ::closedir(夹);
  }
  std::ifstream 状态(处 + "/status");
  for (std::string 行; std::getline(状态, 行);)
    if (行.starts_with("VmRSS:")) 结果.常驻千字节 = std::strtol(行.c_str() + 6, nullptr, 10);
  return 结果;
}

std::string 读文件(const std::string& 路径) {
  std::ifstream 入(路径, std::ios::binary);
  std::ostringstream 出;
  出 << 入.rdbuf();
  return 出.str();
}

std::string 头(std::string_view 状态行, std::string_view 种类, std::size_t 长度) {
  return "HTTP/1.1 "s + std::string(状态行) + "\r\nServer: tovra-simple-http-server\r\nContent-Type: " +
         std::string(种类) + "\r\nContent-Length: " + std::to_string(长度) + "\r\nConnection: close\r\n\r\n";
}
std::string 答(std::string_view 状态行, std::string_view 种类, std::string_view 体) {
  return 头(状态行, 种类, 体.size()) + std::string(体);
}
constexpr std::string_view 纯文本 = "text/plain; charset=utf-8";
constexpr std::string_view 网页 = "text/html; charset=utf-8";

// 目录页：条目照 readdir 的顺序（服务器读到的也是这个顺序）；测试树里的名字都不用转义。
std::string 目录页(const std::string& 夹, const std::string& 目标) {
  std::string 页 = "<!doctype html><html><head><meta charset=\"utf-8\"><title>目录 " + 目标 +
                  "</title></head><body><h1>目录 " + 目标 + "</h1><ul>";
  DIR* 目录 = ::opendir(夹.c_str());
  while (const dirent* 项 = ::readdir(目录)) {
    const std::string 名 = 项->d_name;
    if (名 == "." || 名 == "..") continue;
    struct stat 状态;
    const bool 是夹 = ::stat((夹 + "/" + 名).c_str(), &状态) == 0 && S_ISDIR(状态.st_mode);
    const std::string 显示 = 名 + (是夹 ? "/" : "");
    页 += "<li><a href=\"" + 目标 + 显示 + "\">" + 显示 + "</a></li>";
  }
  ::closedir(目录);
  return 页 + "</ul></body></html>";
}

struct 种类 {
  std::string 名, 请求, 期望;
};

std::vector<种类> 各种请求(const std::string& 树) {
  auto 取 = [](std::string_view 方法, std::string_view 目标) {
    return std::string(方法) + " " + std::string(目标) + " HTTP/1.1\r\nHost: soak\r\n\r\n";
  };
  auto 错 = [](std::string_view 状态行, std::string_view 体) { return 答(状态行, 纯文本, 体); };
  const std::string 小 = 读文件(树 + "/a.txt"), 页 = 读文件(树 + "/page.html");
  const std::string 中 = 读文件(树 + "/64k.bin"), 大 = 读文件(树 + "/200k.bin");
  const std::string 列表 = 目录页(树 + "/列表", "/列表/");
  return {
      {"文件", 取("GET", "/a.txt"), 答("200 OK", 纯文本, 小)},
      {"网页", 取("GET", "/page.html"), 答("200 OK", 网页, 页)},
      {"64 KiB", 取("GET", "/64k.bin"), 答("200 OK", "application/octet-stream", 中)},
      {"200 KiB", 取("GET", "/200k.bin"), 答("200 OK", "application/octet-stream", 大)},
      {"目录页", 取("GET", "/列表/"), 答("200 OK", 网页, 列表)},
      {"index.html", 取("GET", "/docs/"), 答("200 OK", 网页, 读文件(树 + "/docs/index.html"))},
      {"查询与片段", 取("GET", "/a.txt?x=1#y"), 答("200 OK", 纯文本, 小)},
      {"404", 取("GET", "/没有这个"), 错("404 Not Found", "没有找到请求的资源")},
      {"越出根目录", 取("GET", "/../secret"), 错("400 Bad Request", "无效请求目标")},
      {"坏编码", 取("GET", "/%zz"), 错("400 Bad Request", "网址中有无效的百分号编码")},
      {"非 UTF-8", 取("GET", "/%C0%AF"), 错("400 Bad Request", "网址路径不是合法的 UTF-8")},
      {"坏请求行", "GET  / HTTP/1.1\r\n\r\n", 错("400 Bad Request", "无效请求行")},
      {"坏版本", "GET / HTCPCP/1.0\r\n\r\n", 错("400 Bad Request", "无效协议版本")},
      {"别的方法", "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", 错("405 Method Not Allowed", "仅支持 GET 与 HEAD")},
      {"HEAD 文件", 取("HEAD", "/a.txt"), 头("200 OK", 纯文本, 小.size())},
      {"HEAD 目录页", 取("HEAD", "/列表/"), 头("200 OK", 网页, 列表.size())},
  };
}

// 一条新连接上送 请求，读到对端关闭。连不上或出错为假。
bool 问一次(int 端口, const std::string& 请求, std::string& 收) {
  收.clear();
  const int 套 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval 限{10, 0};
  ::setsockopt(套, SOL_SOCKET, SO_RCVTIMEO, &限, sizeof 限);
  ::setsockopt(套, SOL_SOCKET, SO_SNDTIMEO, &限, sizeof 限);
  sockaddr_in 址{};
  址.sin_family = AF_INET;
  址.sin_port = htons(static_cast<uint16_t>(端口));
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool 好 = ::connect(套, reinterpret_cast<sockaddr*>(&址), sizeof 址) == 0;
  for (std::size_t 已送 = 0; 好 && 已送 < 请求.size();) {
    const ssize_t 数 = ::send(套, 请求.data() + 已送, 请求.size() - 已送, MSG_NOSIGNAL);
    好 = 数 > 0;
    if (好) 已送 += static_cast<std::size_t>(数);
  }
  char 块[65536];
  while (好) {
    const ssize_t 数 = ::recv(套, 块, sizeof 块, 0);
    if (数 == 0) break;
    好 = 数 > 0;
    if (好) 收.append(块, static_cast<std::size_t>(数));
  }
  ::close(套);
  return 好;
}

void 打印样本(const char* 时候, const 样本& 样) {
  std::printf("  %-8s %8ld %12.1f MiB\n", 时候, 样.描述符, static_cast<double>(样.常驻千字节) / 1024.0);
}

}  // namespace

int main(int 个数, char** 参数) {
  if (个数 != 6) {
    std::fprintf(stderr, "用法：浸泡客户 端口 服务器进程号 测试树 请求总数 客户数\n");
    return 2;
  }
  const int 端口 = std::atoi(参数[1]);
  const pid_t 号 = static_cast<pid_t>(std::atol(参数[2]));
  const std::string 树 = 参数[3];
  const long 总数 = std::atol(参数[4]);
  const int 客户数 = std::atoi(参数[5]);
  const std::vector<种类> 种类表 = 各种请求(树);

  std::atomic<long> 下一个{0}, 答复数{0}, 答错数{0};
  std::vector<std::atomic<long>> 各种答错(种类表.size());
  std::mutex 锁;
  std::string 第一处错;
  // 分两半跑：每半跑完、服务器闲下来再量，量到的不含正在处理的连接和文件
  auto 跑到 = [&](long 止) {
    std::vector<std::thread> 线程;
    for (int 客 = 0; 客 < 客户数; ++客)
      线程.emplace_back([&] {
        std::string 收;
        for (long 序; (序 = 下一个.fetch_add(1)) < 止;) {
          const std::size_t 种 = static_cast<std::size_t>(序) % 种类表.size();
          if (!问一次(端口, 种类表[种].请求, 收)) continue;
          ++答复数;
          if (收 == 种类表[种].期望) continue;
          ++答错数;
          ++各种答错[种];
          std::lock_guard 守(锁);
          if (第一处错.empty()) 第一处错 = 种类表[种].名 + "：收到 " + 收.substr(0, 200);
        }
      });
    for (auto& 线 : 线程) 线.join();
    下一个 = 止;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // 最后一个连接关完
  };
  const 样本 开始前 = 量(号);
  const auto 起 = std::chrono::steady_clock::now();
  跑到(总数 / 2);
  const 样本 一半时 = 量(号);
  跑到(总数);
  const double 秒 = std::chrono::duration<double>(std::chrono::steady_clock::now() - 起).count() - 0.4;
  const 样本 结束后 = 量(号);

  std::printf("请求 %ld 个（%zu 种轮流，%d 个客户并发），%.1f 秒，每秒 %.0f 个\n", 总数, 种类表.size(), 客户数,
              秒, static_cast<double>(总数) / 秒);
  std::printf("发出 %ld，答复 %ld，答错 %ld，没有答复 %ld\n", 总数, 答复数.load(), 答错数.load(),
              总数 - 答复数.load());
  for (std::size_t 种 = 0; 种 < 种类表.size(); ++种)
    if (各种答错[种] > 0) std::printf("  答错的：%s %ld 个\n", 种类表[种].名.c_str(), 各种答错[种].load());
  if (!第一处错.empty()) std::printf("  第一处：%s\n", 第一处错.c_str());
  std::printf("服务器进程：      描述符     常驻内存\n");
  打印样本("开始前", 开始前);
  打印样本("一半时", 一半时);
  打印样本("结束后", 结束后);
  // 目标：没有答错、没有漏答；后一半描述符不变、常驻内存至多涨 1 MiB（前一半里有缓冲长到工作大小）
  const bool 描述符稳 = 结束后.描述符 == 一半时.描述符 && 一半时.描述符 == 开始前.描述符;
  const bool 内存稳 = 结束后.常驻千字节 - 一半时.常驻千字节 <= 1024;
  const bool 达到 = 答错数 == 0 && 答复数 == 总数 && 描述符稳 && 内存稳;
  std::printf("目标：答错 0、全部有答复、描述符不变、后一半常驻内存涨幅不超过 1 MiB —— %s\n",
              达到 ? "达到" : "没有达到");
  return 达到 ? 0 : 1;
}
