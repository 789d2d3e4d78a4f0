// 服务器可靠性测试共用的夹具：服务中的文件夹外面放一个哨兵文件；每次故障之后，
// 一个正常请求要在一秒内答好。
#pragma once

#include "tests/简易网页服务器/网页服务器测试工具.hpp"

namespace 网页服务器测试 {

// Extends the base fixture with a file beside the served folder, a timed health check and a
// raw-bytes exchange. Tests disturb the server, then call 一秒内照常, which times 仍然正常. Descriptor
// counts come from the server's /proc entry, so a test compares one count with an earlier one.
inline constexpr std::string_view 哨兵内容 = "SENTINEL-4f1c9e-根目录之外的秘密";

// 进程打开着的描述符个数。
inline std::size_t 打开的描述符数(pid_t 号) {
  std::size_t 数 = 0;
  for ([[maybe_unused]] const auto& 项 : fs::directory_iterator("/proc/" + std::to_string(号) + "/fd")) ++数;
  return 数;
}

class 服务器可靠性 : public 网页服务器 {
 protected:
  void SetUp() override {
    网页服务器::SetUp();
    写文件(夹_ / "哨兵.txt", 哨兵内容);  // 就在根目录外面
  }
  // 正常请求在一秒内得到正常答复。
  void 一秒内照常() {
    const auto 起 = std::chrono::steady_clock::now();
    仍然正常();
    EXPECT_LT(std::chrono::steady_clock::now() - 起, 1s);
  }
  // 送出 字节 后关掉写端，读回整个答复。
  std::string 送完就关(std::string_view 字节) {
    int 套 = 连到(端口_);
    if (套 < 0) return "连接失败";
    全送(套, 字节);
    ::shutdown(套, SHUT_WR);
    std::string 收 = 读到关闭(套);
    ::close(套);
    return 收;
  }
};

}  // namespace 网页服务器测试
