/* 回声压测：对 127.0.0.1:端口 开 连接数 个连接，每个连接送一条 64 字节的消息、等回声到齐（逐字节核对）
 * 再送下一条。几个线程各管一份连接（epoll）。先热身 1 秒，再量 秒数 秒：
 * 标准输出一行 “结果 往返总数 每秒往返 单个连接最少 单个连接最多 不符数”。
 * 用法：压测 端口 连接数 秒数 线程数 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* Measures echo round trips per second over many connections. main connects the sockets, splits
   them into contiguous ranges and gives each range to a thread running 跑, which keeps one message
   in flight per connection. main samples the threads' counters before and after the window, then
   sets 阶段 to 2 and joins them. */
#define 消息长 64

typedef struct {
  int fd;
  /* Echo bytes received for the current message; 送 resets it to 0. */
  int 已收;
  uint64_t 次数;  /* 完成的往返 */
  uint64_t 量起;  /* 量的窗口开始时的次数 */
  unsigned char 消息[消息长];
} 连接;

static atomic_int 阶段;  /* 0 热身，1 量，2 停 */
static atomic_ullong 不符;

typedef struct {
  连接* 连接们;
  int 个数;
} 份;

static void 填消息(连接* c) {
  /* The content depends on round, position and descriptor, so a stale or crossed echo shows up.
     With fd 5, round 0 starts 5, 12, 19 and round 1 starts 36, 43, 50. */
  for (int i = 0; i < 消息长; ++i) c->消息[i] = (unsigned char)(c->次数 * 31 + (uint64_t)i * 7 + (uint64_t)c->fd);
}

static int 送(连接* c) {
  填消息(c);
  int 已 = 0;
  while (已 < 消息长) {
    ssize_t n = send(c->fd, c->消息 + 已, 消息长 - 已, MSG_NOSIGNAL);
    if (n > 0) { 已 += (int)n; continue; }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;  /* 空的发送缓冲装得下 64 字节，几乎不会走到这里 */
    return -1;
  }
  c->已收 = 0;
  return 0;
}

static void* 跑(void* 参) {
  份* p = 参;
  int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int i = 0; i < p->个数; ++i) {
    struct epoll_event ev = {.events = EPOLLIN, .data.ptr = &p->连接们[i]};
    epoll_ctl(ep, EPOLL_CTL_ADD, p->连接们[i].fd, &ev);
    /* The first message starts the cycle; later sends happen when an echo is complete. */
    if (送(&p->连接们[i]) != 0) { perror("send"); exit(1); }
  }
  struct epoll_event 事件[256];
  unsigned char 收[消息长];
  while (atomic_load(&阶段) != 2) {
    /* The 100 ms timeout lets the thread notice the stop phase even when no echo arrives. */
    int n = epoll_wait(ep, 事件, 256, 100);
    for (int k = 0; k < n; ++k) {
      连接* c = 事件[k].data.ptr;
      /* Asking for no more than the missing bytes keeps 已收 within 消息长. */
      ssize_t r = recv(c->fd, 收, 消息长 - c->已收, 0);
      if (r <= 0) {
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        fprintf(stderr, "连接断了\n");
        exit(1);
      }
      /* An echo may come in pieces: after 40 bytes, the next 24 are compared from offset 40. Each
         differing piece counts once, warm-up included. */
      if (memcmp(收, c->消息 + c->已收, (size_t)r) != 0) atomic_fetch_add(&不符, 1);
      c->已收 += (int)r;
      if (c->已收 == 消息长) {
        /* Must precede 送, which builds the next message from the new count. */
        ++c->次数;
        if (送(c) != 0) { perror("send"); exit(1); }
      }
    }
  }
  close(ep);
  return NULL;
}

static double 现在(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 5) { fprintf(stderr, "用法：压测 端口 连接数 秒数 线程数\n"); return 2; }
  int 端口 = atoi(argv[1]), 连接数 = atoi(argv[2]), 线程数 = atoi(argv[4]);
  double 秒数 = atof(argv[3]);
  /* The limit of 64 threads matches the fixed arrays 线程 and 份们 below. */
  if (端口 <= 0 || 连接数 <= 0 || 秒数 <= 0 || 秒数 > 60 || 线程数 <= 0 || 线程数 > 64) return 2;
  连接* 全部 = calloc((size_t)连接数, sizeof(连接));
  struct sockaddr_in 址 = {.sin_family = AF_INET, .sin_port = htons((uint16_t)端口)};
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 连接数; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&址, sizeof 址) != 0) { perror("connect"); return 1; }
    int 开 = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &开, sizeof 开);
    /* 关时发复位而不是 FIN：压测这边不留 TIME_WAIT，一轮轮上万个连接不耗尽本机的临时端口 */
    struct linger 不等 = {.l_onoff = 1, .l_linger = 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &不等, sizeof 不等);
    全部[i].fd = fd;
  }
  pthread_t 线程[64];
  份 份们[64];
  for (int t = 0; t < 线程数; ++t) {
    /* Neighbouring ranges share their boundary, so no connection is lost or doubled: 10
       connections on 3 threads give 0–3, 3–6 and 6–10, end excluded. */
    int 起 = 连接数 * t / 线程数, 止 = 连接数 * (t + 1) / 线程数;
    份们[t] = (份){全部 + 起, 止 - 起};
    pthread_create(&线程[t], NULL, 跑, &份们[t]);
  }
  usleep(1000000);  /* 热身 */
  /* 读别的线程正在加的计数：只作统计，差一两次无妨 */
  for (int i = 0; i < 连接数; ++i) 全部[i].量起 = __atomic_load_n(&全部[i].次数, __ATOMIC_RELAXED);
  double 起时 = 现在();
  usleep((useconds_t)(秒数 * 1e6));
  uint64_t 总 = 0, 最少 = UINT64_MAX, 最多 = 0;
  for (int i = 0; i < 连接数; ++i) {
    /* Subtracting the starting count leaves out the warm-up rounds. */
    uint64_t d = __atomic_load_n(&全部[i].次数, __ATOMIC_RELAXED) - 全部[i].量起;
    总 += d;
    if (d < 最少) 最少 = d;
    if (d > 最多) 最多 = d;
  }
  /* Taken after the counters are read, so the rate divides by the time that really passed, not by
     秒数. */
  double 用时 = 现在() - 起时;
  atomic_store(&阶段, 2);
  for (int t = 0; t < 线程数; ++t) pthread_join(线程[t], NULL);
  /* Safe to close only after the joins, as the threads use these descriptors until they end. */
  for (int i = 0; i < 连接数; ++i) close(全部[i].fd);
  printf("结果 %llu %.0f %llu %llu %llu\n", (unsigned long long)总, (double)总 / 用时,
         (unsigned long long)最少, (unsigned long long)最多, (unsigned long long)atomic_load(&不符));
  free(全部);
  return 0;
}
