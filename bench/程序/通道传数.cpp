// 通道对比基准（bench/通道对比.sh）里我们这一边：两个协程经有界的 通道<整数> 传 个数 个整数，
// 生产者送完就关通道，消费者收到关掉为止。用法：通道传数 个数 容量；标准输出一行“纳秒 和”。
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "标准库/控制/异步.hpp"
#include "标准库/操作系统/命令行参数.hpp"
#include "运行时支持库/原生/程序入口.hpp"

namespace {

namespace 异步 = 标准库::控制::异步;
using 异步::协程;
using 异步::通道;

协程<void> 生产(通道<整数> 通, 整数 个数) {
  for (整数 数 = 0; 数 < 个数; ++数) {
    const auto 送了 = co_await 通.发送(数);
    if (!送了.成功了吗()) break;
  }
  通.关闭();
}

协程<整数> 消费(通道<整数> 通) {
  整数 和 = 0;
  for (;;) {
    const auto 收到 = co_await 通.接收();
    if (!收到.成功了吗()) break;
    和 += 收到.值();
  }
  co_return 和;
}

协程<整数> 两端(整数 个数, 整数 容量) {
  const 通道<整数> 通(容量);
  (void)异步::派生协程(生产(通, 个数));
  co_return co_await 消费(通);
}

}  // namespace

void 应用初始化() {
  const auto 参数 = 标准库::操作系统::命令行参数::获取参数().转向量();
  if (参数.size() != 2) std::exit(2);
  const 整数 个数 = std::atoll(参数[0].数据());
  const 整数 容量 = std::atoll(参数[1].数据());
  const auto 起 = std::chrono::steady_clock::now();
  const 整数 和 = 异步::运行协程(两端(个数, 容量));
  const auto 纳秒 = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - 起).count();
  std::printf("%lld %lld\n", static_cast<long long>(纳秒), static_cast<long long>(和));
}
