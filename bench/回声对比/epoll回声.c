/* 单线程的裸 epoll 回声服务器（水平触发）：回声对比的上限。读到的字节原样写回；
 * 一次写不完的留在连接自己的缓冲里，改等可写，送完再等可读。用法：epoll回声 端口 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

/* Echoes bytes for many connections from one epoll loop. Each connection waits either for input or
   for room to send, not both: 可读 fills the buffer and tries to send it, and 可写 finishes what the
   socket did not take. The epoll data pointer carries the connection itself, with NULL for the
   listener. */
#define 块长 16384

typedef struct {
  int fd;
  /* Unsent bytes are 缓冲[待送起, 待送止); the two are equal when nothing is pending. */
  int 待送起, 待送止;  /* 缓冲里还没送出的一段 */
  char 缓冲[块长];
} 连接;

static int ep;

static void 关掉(连接* c) {
  close(c->fd);
  free(c);
}

static void 改关注(连接* c, unsigned 事件) {
  struct epoll_event ev = {.events = 事件, .data.ptr = c};
  epoll_ctl(ep, EPOLL_CTL_MOD, c->fd, &ev);
}

/* 送缓冲里剩下的；0 送完，1 还要等可写，-1 出错 */
static int 送剩下的(连接* c) {
  while (c->待送起 < c->待送止) {
    ssize_t n = send(c->fd, c->缓冲 + c->待送起, (size_t)(c->待送止 - c->待送起), MSG_NOSIGNAL);
    /* A short send advances the start: with 100 bytes pending and 60 taken, the next try sends
       bytes 60 to 99. */
    if (n > 0) { c->待送起 += (int)n; continue; }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 1;
    return -1;
  }
  return 0;
}

static void 可读(连接* c) {
  ssize_t n = recv(c->fd, c->缓冲, 块长, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  /* Zero means the peer closed its side; c is freed here and must not be used afterwards. */
  if (n <= 0) { 关掉(c); return; }
  /* Overwriting the buffer is fine because EPOLLIN is watched only once the previous bytes are all
     sent. */
  c->待送起 = 0;
  c->待送止 = (int)n;
  int r = 送剩下的(c);
  if (r < 0) 关掉(c);
  else if (r == 1) 改关注(c, EPOLLOUT);
}

static void 可写(连接* c) {
  int r = 送剩下的(c);
  if (r < 0) 关掉(c);
  else if (r == 0) 改关注(c, EPOLLIN);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int 听 = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int 开 = 1;
  setsockopt(听, SOL_SOCKET, SO_REUSEADDR, &开, sizeof 开);
  struct sockaddr_in 址 = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(argv[1]))};
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(听, (struct sockaddr*)&址, sizeof 址) != 0 || listen(听, 1024) != 0) {
    perror("监听失败");
    return 1;
  }
  ep = epoll_create1(EPOLL_CLOEXEC);
  struct epoll_event ev = {.events = EPOLLIN, .data.ptr = NULL};  /* NULL 代表监听的套接字 */
  epoll_ctl(ep, EPOLL_CTL_ADD, 听, &ev);
  printf("ready\n");
  fflush(stdout);
  struct epoll_event 事件[256];
  for (;;) {
    int n = epoll_wait(ep, 事件, 256, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { perror("epoll_wait"); return 1; }
    for (int k = 0; k < n; ++k) {
      连接* c = 事件[k].data.ptr;
      if (c == NULL) {
        /* Accepts until the queue is empty or accept4 fails; level triggering reports the listener
           again if connections remain. */
        for (int fd; (fd = accept4(听, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &开, sizeof 开);
          连接* 新 = malloc(sizeof *新);  /* 不清零：闲着的连接不碰缓冲的页 */
          新->fd = fd;
          新->待送起 = 新->待送止 = 0;
          struct epoll_event e = {.events = EPOLLIN, .data.ptr = 新};
          epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        }
      } else if (事件[k].events & EPOLLOUT) {
        /* epoll_wait reports a descriptor at most once per call, so freeing c leaves no later
           entry in this batch pointing to it. */
        可写(c);
      } else {
        可读(c);
      }
    }
  }
}
