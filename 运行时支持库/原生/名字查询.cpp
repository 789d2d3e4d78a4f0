/*
 * Turns a host and port into TCP addresses, either in the calling thread or on a small pool of
 * detached threads. A background query is one shared object, held by the caller's handle and by
 * the queue or worker. The worker stores the answer, sets the done flag and then writes the
 * eventfd, so whoever sees the flag also sees the answer. Dropping the handle only marks the query
 * as abandoned; literal addresses bypass the resolver.
 */
#include "运行时支持库/原生/名字查询.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>

#include "运行时支持库/原生/内部/名字查询.hpp"

namespace 运行时 {

namespace {

// A resolver code of −2 is reported as −20002, which keeps it apart from −errno values.
constexpr 整数 解析器偏移 = 20000;  // 同开始连接：解析器代码 − 20000
constexpr int 后台线程上限 = 16;

bool 端口可用(整数 端口) { return 端口 >= 0 && 端口 <= 65535; }

名字答案 用getaddrinfo查(const std::string& 主机, 整数 端口) {
  char 服务[8];
  std::snprintf(服务, sizeof 服务, "%d", static_cast<int>(端口));
  addrinfo 提示{};
  提示.ai_family = AF_UNSPEC;
  提示.ai_socktype = SOCK_STREAM;
  提示.ai_protocol = IPPROTO_TCP;
  addrinfo* 地址表 = nullptr;
  const int 代码 = ::getaddrinfo(主机.c_str(), 服务, &提示, &地址表);
  if (代码 != 0) return {代码 - 解析器偏移, {}};
  名字答案 答案;
  for (const addrinfo* 项 = 地址表; 项; 项 = 项->ai_next) {
    // A longer address would overrun the copy below. If skipping leaves the list empty, the status
    // turns into EAI_NONAME, so status 0 always comes with at least one address.
    if (项->ai_addrlen > sizeof(sockaddr_storage)) continue;
    套接字地址 一个;
    std::memcpy(&一个.地址, 项->ai_addr, 项->ai_addrlen);
    一个.长度 = 项->ai_addrlen;
    答案.地址们.push_back(一个);
  }
  ::freeaddrinfo(地址表);
  if (答案.地址们.empty()) 答案.状态 = EAI_NONAME - 解析器偏移;
  return 答案;
}

std::atomic<内部::查名字函数> 换上的查法{nullptr};

名字答案 后台那一步(const std::string& 主机, 整数 端口) {
  // Read anew for each lookup, so a swap affects only lookups that start after it.
  const 内部::查名字函数 换上的 = 换上的查法.load(std::memory_order_acquire);
  return 换上的 ? 换上的(主机, 端口) : 用getaddrinfo查(主机, 端口);
}

}  // namespace

// 一次查询：两边（调用者的把手与后台线程）各持一份，最后放掉的一方关 eventfd。
struct 后台查名字::查询 {
  std::string 主机;
  整数 端口 = 0;
  int 事件 = -1;                     // eventfd：答案到了时写 1
  std::atomic<bool> 完成{false};     // 答案写好之后才置位（release），读答案之前先看它（acquire）
  std::atomic<bool> 放弃了{false};   // 调用者不要了：还在排队的不再查
  名字答案 答案;
  ~查询() {
    if (事件 >= 0) ::close(事件);
  }
  // The order matters: answer, flag, then eventfd. A waiter woken by the eventfd must already find
  // 完成 set, and the answer must not be touched here once the flag is up.
  void 交出答案(名字答案 新) {
    答案 = std::move(新);
    完成.store(true, std::memory_order_release);
    const std::uint64_t 一 = 1;
    ssize_t 写了;
    do 写了 = ::write(事件, &一, sizeof 一);
    while (写了 < 0 && errno == EINTR);
  }
};

namespace {

// 后台线程：按需起，至多 后台线程上限 个，起了就一直在（进程结束时随之结束）。
// 池本身放在堆上、永不析构：进程退出时线程可能还在等活，析构了的锁与条件变量不能再碰。
class 查询池 {
 public:
  static 查询池& 唯一() {
    static 查询池* 池 = new 查询池;
    return *池;
  }

  // 交给后台；一个线程也起不来时答假，由调用者就地查。
  bool 交(std::shared_ptr<后台查名字::查询> 查) {
    std::unique_lock 锁(锁_);
    队_.push_back(std::move(查));
    // The queue already includes the new query. A notified thread still counts as idle until it
    // gets the lock back, so comparing with the queue length matters: with one idle thread and two
    // quick submissions, the second sees 1 < 2 and starts another thread.
    if (空闲_ >= static_cast<int>(队_.size())) {  // 闲着的线程够取走排着的每一个
      锁.unlock();
      有活_.notify_one();
      return true;
    }
    // A new thread needs no notification, because its wait tests the queue before sleeping.
    if (线程数_ < 后台线程上限 && 起一个线程()) return true;
    if (线程数_ > 0) return true;  // 都忙着：排队等
    // The lock has been held since the push, so the last entry is still this query. It is removed
    // because the caller will do the lookup itself.
    队_.pop_back();
    return false;
  }

  int 线程数() {
    std::lock_guard 锁(锁_);
    return 线程数_;
  }

 private:
  // 锁着时调用。新线程挡着全部信号：信号只交给程序自己的线程（处理函数、signalfd 都指望这样）。
  bool 起一个线程() {
    sigset_t 全部, 原屏蔽;
    // A new thread inherits its creator's mask, so the block has to be in place before
    // pthread_create and is undone afterwards.
    sigfillset(&全部);
    ::pthread_sigmask(SIG_SETMASK, &全部, &原屏蔽);
    pthread_attr_t 属性;
    bool 起了 = ::pthread_attr_init(&属性) == 0;
    if (起了) {
      ::pthread_attr_setdetachstate(&属性, PTHREAD_CREATE_DETACHED);
      ::pthread_attr_setstacksize(&属性, 256 * 1024);  // getaddrinfo 用不了多少栈
      pthread_t 线程;
      起了 = ::pthread_create(&线程, &属性, &查询池::线程入口, this) == 0;
      ::pthread_attr_destroy(&属性);
    }
    ::pthread_sigmask(SIG_SETMASK, &原屏蔽, nullptr);
    if (起了) ++线程数_;
    return 起了;
  }

  static void* 线程入口(void* 池) {
    static_cast<查询池*>(池)->干活();
    return nullptr;
  }

  [[noreturn]] void 干活() {
    for (;;) {
      // Declared inside the loop so the worker drops its share before waiting again; if the handle
      // is already gone, that closes the eventfd.
      std::shared_ptr<后台查名字::查询> 查;
      {
        std::unique_lock 锁(锁_);
        ++空闲_;
        有活_.wait(锁, [&] { return !队_.empty(); });
        --空闲_;
        查 = std::move(队_.front());
        队_.pop_front();
      }
      // The lock is released by now, so a slow lookup holds up neither submitters nor other
      // workers.
      if (查->放弃了.load(std::memory_order_relaxed)) continue;
      查->交出答案(后台那一步(查->主机, 查->端口));
    }
  }

  std::mutex 锁_;
  std::condition_variable 有活_;
  std::deque<std::shared_ptr<后台查名字::查询>> 队_;
  int 线程数_ = 0;
  int 空闲_ = 0;
};

}  // namespace

namespace {

// 把 文字 当 族 的字面地址读进 址（sockaddr_in 或 sockaddr_in6），配上端口，成一个 套接字地址。
template <class 址类, class 字节类>
std::optional<套接字地址> 读字面(int 族, const char* 文字, 址类 址, 字节类 址类::*地址段, 整数 端口) {
  if (::inet_pton(族, 文字, &(址.*地址段)) != 1) return std::nullopt;
  if constexpr (std::is_same_v<址类, sockaddr_in>) {
    址.sin_family = AF_INET;
    址.sin_port = htons(static_cast<std::uint16_t>(端口));
  } else {
    址.sin6_family = AF_INET6;
    址.sin6_port = htons(static_cast<std::uint16_t>(端口));
  }
  套接字地址 一个;
  std::memcpy(&一个.地址, &址, sizeof 址);
  一个.长度 = sizeof 址;
  return 一个;
}

}  // namespace

std::optional<套接字地址> 字面地址(const 字符串& 主机, 整数 端口) {
  if (!端口可用(端口) || 主机.为空()) return std::nullopt;
  if (auto 四 = 读字面(AF_INET, 主机.数据(), sockaddr_in{}, &sockaddr_in::sin_addr, 端口)) return 四;
  return 读字面(AF_INET6, 主机.数据(), sockaddr_in6{}, &sockaddr_in6::sin6_addr, 端口);
}

名字答案 查名字(const 字符串& 主机, 整数 端口) {
  if (主机.为空() || !端口可用(端口)) return {-EINVAL, {}};
  return 用getaddrinfo查(std::string(主机.视图()), 端口);
}

后台查名字::后台查名字(const 字符串& 主机, 整数 端口) : 查_(std::make_shared<查询>()) {
  查_->主机.assign(主机.视图());
  查_->端口 = 端口;
  查_->事件 = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Checked only after the eventfd exists, so bad arguments also produce a readable descriptor and
  // the caller waits in the same way.
  if (主机.为空() || !端口可用(端口)) {
    查_->交出答案({-EINVAL, {}});
    return;
  }
  if (查_->事件 < 0) {
    查_->答案 = {-errno, {}};  // 没有描述符可等：当场就有答案
    查_->完成.store(true, std::memory_order_release);
    return;
  }
  if (!查询池::唯一().交(查_)) 查_->交出答案(后台那一步(查_->主机, 端口));
}

后台查名字::后台查名字(后台查名字&&) noexcept = default;
后台查名字& 后台查名字::operator=(后台查名字&& 另) noexcept {
  if (查_) 查_->放弃了.store(true, std::memory_order_relaxed);
  查_ = std::move(另.查_);
  return *this;
}

后台查名字::~后台查名字() {
  if (查_) 查_->放弃了.store(true, std::memory_order_relaxed);
}

std::pair<整数, int> 后台查名字::复制描述符() const {
  if (!查_ || 查_->事件 < 0) return {-EBADF, -1};
  // The lower bound 3 keeps the copy off the standard stream numbers.
  const int 副本 = ::fcntl(查_->事件, F_DUPFD_CLOEXEC, 3);
  if (副本 < 0) return {-errno, -1};
  return {0, 副本};
}

bool 后台查名字::有答案吗() const noexcept { return 查_ && 查_->完成.load(std::memory_order_acquire); }

名字答案 后台查名字::取答案() {
  if (!有答案吗()) return {-EAGAIN, {}};
  // 完成 stays set after the move, so 有答案吗 remains true even though the answer has been taken.
  return std::move(查_->答案);
}

namespace 内部 {

// Returns the previous function so the caller can put it back; a null pointer restores
// getaddrinfo.
查名字函数 换查名字(查名字函数 新) noexcept { return 换上的查法.exchange(新, std::memory_order_acq_rel); }

int 后台线程数() { return 查询池::唯一().线程数(); }

}  // namespace 内部

}  // namespace 运行时
