// 整个请求头经一对套接字交给服务器处理一个连接的那一步（读头、请求行、提供路径），对着一个
// 小的夹具文件夹。每个输入恰好得到一个格式正确的答复：固定五行的头、长度对得上的体（HEAD 没有体）、
// 之后什么也没有；根目录外哨兵文件的字节从不出现。
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/公用.hpp"
#include "简易网页服务器/入口.hpp"

using namespace 模糊测试;
namespace fs = std::filesystem;

namespace {

// This text is written beside the root folder, not in it, so its appearance in an answer means
// that a file outside the root was read.
constexpr std::string_view 哨兵 = "SENTINEL-9d27-outside-the-root";
fs::path 夹具;
简易网页服务器::答复::服务根 根目录{字符串(), -1};  // 同服务器启动时取的一样：绝对路径与描述符

// Parent folders are created on the way, which is also how the root folder itself comes to exist.
// The named pipe and the symbolic link in 建夹具 therefore have to come after the first write below
// it.
void 写(const fs::path& 路径, std::string_view 内容) {
  fs::create_directories(路径.parent_path());
  std::ofstream(路径, std::ios::binary) << 内容;
}

void 建夹具() {
  std::string 模板 = (fs::temp_directory_path() / "请求头模糊测试.XXXXXX").string();
  // mkdtemp replaces the X characters in place, so 模板 holds the real name only after this call.
  if (!::mkdtemp(模板.data())) 不成立("建不了临时文件夹");
  夹具 = 模板;
  const fs::path 根 = 夹具 / "根";
  写(夹具 / "哨兵.txt", 哨兵);
  写(根 / "a.txt", "hello\n");
  写(根 / "页.html", "<p>页</p>");
  写(根 / "docs/index.html", "<h1>docs</h1>");
  写(根 / "列/x", "x");
  // The name contains characters that have a meaning of their own in an address, so it can only be
  // requested in encoded form.
  写(根 / "列/a?b#c%d", "怪名");
  写(根 / "列/子/y", "y");
  写(根 / "etc/hosts", "not the system one");
  // A blocking open of a pipe for reading waits for a writer. A server that did this would hang on
  // this entry.
  if (::mkfifo((根 / "管道").c_str(), 0644) != 0) 不成立("建不了命名管道");
  fs::create_directory_symlink(根 / "列", 根 / "链");
  根目录 = {字符串::复制(根.string()), ::open(根.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (根目录.描述符 < 0) 不成立("打不开根目录");
  // The lambda can go to atexit because 夹具 is a global and nothing is captured. The error_code
  // overload reports a failed removal without throwing during exit.
  std::atexit([] {
    std::error_code 误;
    fs::remove_all(夹具, 误);
  });
}

// 原因短语必须配得上状态。
bool 原因配状态(std::string_view 状态, std::string_view 原因) {
  static constexpr std::pair<std::string_view, std::string_view> 表[] = {
      {"200", "OK"},          {"400", "Bad Request"},        {"403", "Forbidden"},
      {"404", "Not Found"},   {"405", "Method Not Allowed"}, {"408", "Request Timeout"},
      {"413", "Content Too Large"}, {"500", "Internal Server Error"}};
  for (auto [码, 语] : 表)
    if (码 == 状态) return 语 == 原因;
  return false;
}

bool 种类已知(std::string_view 种类) {
  static constexpr std::string_view 表[] = {
      "text/plain; charset=utf-8", "text/html; charset=utf-8", "text/css; charset=utf-8",
      "text/javascript; charset=utf-8", "application/json; charset=utf-8", "image/svg+xml",
      "application/xml; charset=utf-8", "application/octet-stream"};
  for (auto 种 : 表)
    if (种 == 种类) return true;
  return false;
}

// 从 剩 的开头取走 前缀，取不走为假。
bool 取走(std::string_view& 剩, std::string_view 前缀) {
  // 剩 is left untouched on failure, so the report still shows the answer from where it stopped
  // matching.
  if (!剩.starts_with(前缀)) return false;
  剩.remove_prefix(前缀.size());
  return true;
}

// 取到 "\r\n" 为止的一行（不含行尾）；没有行尾为空。
std::optional<std::string_view> 取行(std::string_view& 剩) {
  const std::size_t 位 = 剩.find("\r\n");
  if (位 == std::string_view::npos) return std::nullopt;
  const std::string_view 行 = 剩.substr(0, 位);
  剩.remove_prefix(位 + 2);
  return 行;
}

// 检查一个完整的答复，给出状态码。
std::string_view 检查答复(std::string_view 输入, std::string_view 答复) {
  // The checks consume the answer from front to back, so their order is the required order of the
  // header lines, and an extra or swapped line fails at the next prefix.
  std::string_view 剩 = 答复;
  必须(取走(剩, "HTTP/1.1 "), "答复不以 HTTP/1.1 开头", 答复);
  const auto 状态行 = 取行(剩);
  // The length test comes first so that index 3 exists and at least one character is left for the
  // reason phrase after it.
  必须(状态行 && 状态行->size() > 4 && (*状态行)[3] == ' ', "状态行坏了", 答复);
  const std::string_view 状态 = 状态行->substr(0, 3);
  必须(原因配状态(状态, 状态行->substr(4)), "状态与原因短语不配", 答复);
  必须(取走(剩, "Server: tovra-simple-http-server\r\nContent-Type: "), "第二、三行不对", 答复);
  const auto 种类 = 取行(剩);
  必须(种类 && 种类已知(*种类), "内容种类不认得", 答复);
  必须(取走(剩, "Content-Length: "), "没有 Content-Length", 答复);
  const auto 长度行 = 取行(剩);
  // At most eleven digits keep the conversion below within range where unsigned long has 64 bits.
  // A leading zero is refused, except for the single digit "0".
  必须(长度行 && !长度行->empty() && 长度行->size() < 12 &&
           长度行->find_first_not_of("0123456789") == std::string_view::npos &&
           (长度行->size() == 1 || (*长度行)[0] != '0'),
       "Content-Length 不是十进制数", 答复);
  必须(取走(剩, "Connection: close\r\n\r\n"), "头的结尾不对", 答复);
  const std::size_t 长度 = std::stoul(std::string(*长度行));
  // 体的长度对得上；只有 HEAD 请求可以不带体
  必须(剩.size() == 长度 || (剩.empty() && 输入.starts_with("HEAD ")), "体的长度与 Content-Length 不符", 答复);
  return 状态;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  初始化库();
  建夹具();
  // 每个 GET/HEAD 一行日志：这里不要
  const int 空 = ::open("/dev/null", O_WRONLY);
  ::dup2(空, 1);
  ::close(空);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* 数据, std::size_t 大小) {
  const std::string_view 输入 = 视图(数据, 大小);
  // Client and server take turns in one thread, so the whole input must fit in the socket buffers
  // before anyone reads it.
  if (输入.size() > 100000) return -1;  // 放得进一对本机套接字的缓冲
  int 对[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, 对) != 0) 不成立("socketpair 失败");
  const int 客户 = 对[0], 服务 = 对[1];
  // One mebibyte in each direction. The answer is not read until the handler has returned, so it
  // has to fit in the buffers as well.
  int 大 = 1 << 20;
  ::setsockopt(客户, SOL_SOCKET, SO_SNDBUF, &大, sizeof 大);
  ::setsockopt(客户, SOL_SOCKET, SO_RCVBUF, &大, sizeof 大);
  // A send may accept only part of the data, so the rest is offered again. The sockets do not
  // block: a full buffer ends the run here instead of hanging it.
  for (std::size_t 已送 = 0; 已送 < 输入.size();) {
    const ssize_t 数 = ::send(客户, 输入.data() + 已送, 输入.size() - 已送, MSG_NOSIGNAL);
    if (数 <= 0) 不成立("送不完输入");
    已送 += static_cast<std::size_t>(数);
  }
  ::shutdown(客户, SHUT_WR);  // 读到尽头就是连接提前关闭，不用等满五秒
  简易网页服务器::入口::处理连接(服务, 根目录,
                                 std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ::close(服务);
  std::string 答复;
  char 块[65536];
  // The server end is already closed, so recv returns 0 once the answer is used up and the loop
  // ends.
  for (ssize_t 数; (数 = ::recv(客户, 块, sizeof 块, 0)) > 0;) 答复.append(块, static_cast<std::size_t>(数));
  ::close(客户);

  const std::string_view 状态 = 检查答复(输入, 答复);
  必须(答复.find(哨兵) == std::string::npos, "答复里有根目录外哨兵文件的字节", 输入);
  const bool 有结尾 = 输入.find("\r\n\r\n") != std::string_view::npos;
  if (!有结尾 && 输入.size() <= 65536)
    必须(答复.ends_with("\r\n\r\n连接提前关闭") && 状态 == "400", "头没有结尾就关了，答复却不是连接提前关闭", 输入);
  // The four bytes of the terminator count towards the limit, so a header that ends exactly at
  // byte 65536 is still within it. Longer input without an early terminator gets only the general
  // checks above.
  if (有结尾 && 输入.find("\r\n\r\n") + 4 <= 65536)
    必须(状态 != "408" && 状态 != "413", "头在限度之内到齐了，答复却是超时或过大", 输入);
  return 0;
}
