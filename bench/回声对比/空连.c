/* 闲连接：对 127.0.0.1:端口 开 连接数 个连接，每个送一条 64 字节的消息、收齐回声（服务器确实接了、
 * 每个连接都走到了等下一次读），然后在标准输出写 “就绪 连接数”，连接闲着不动，
 * 过 秒数 秒（或被停掉）才关掉。回声对比据此量服务器每个闲连接占的内存。
 * 用法：空连 端口 连接数 秒数 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Holds many idle connections open after proving that each was served. It connects and sends on
   all of them first, then collects the echoes, reports readiness and sleeps. The echoed bytes are
   counted but not compared. */
#define 消息长 64

int main(int argc, char** argv) {
  if (argc != 4) { fprintf(stderr, "用法：空连 端口 连接数 秒数\n"); return 2; }
  int 端口 = atoi(argv[1]), 连接数 = atoi(argv[2]), 秒数 = atoi(argv[3]);
  if (端口 <= 0 || 连接数 <= 0 || 秒数 <= 0 || 秒数 > 600) return 2;
  int* fd = calloc((size_t)连接数, sizeof *fd);
  struct sockaddr_in 址 = {.sin_family = AF_INET, .sin_port = htons((uint16_t)端口)};
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char 消息[消息长], 收[消息长];
  memset(消息, 'x', sizeof 消息);
  for (int i = 0; i < 连接数; ++i) {
    fd[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd[i] < 0 || connect(fd[i], (struct sockaddr*)&址, sizeof 址) != 0) { perror("connect"); return 1; }
    /* 关时（或被停掉时）发复位：不留 TIME_WAIT，一轮轮上万个连接不耗尽本机的临时端口 */
    struct linger 不等 = {.l_onoff = 1, .l_linger = 0};
    setsockopt(fd[i], SOL_SOCKET, SO_LINGER, &不等, sizeof 不等);
    /* A receive that waits 10 seconds fails, so a server that stops answering ends the run instead
       of hanging it. */
    struct timeval 限 = {.tv_sec = 10};
    setsockopt(fd[i], SOL_SOCKET, SO_RCVTIMEO, &限, sizeof 限);
    if (send(fd[i], 消息, sizeof 消息, MSG_NOSIGNAL) != (ssize_t)sizeof 消息) { perror("send"); return 1; }
  }
  /* 先全送再逐个收：服务器同时接着这么多连接 */
  for (int i = 0; i < 连接数; ++i) {
    for (int 已 = 0; 已 < 消息长;) {
      /* TCP may deliver the echo in pieces, so reading continues at offset 已 until 64 bytes are
         in. */
      ssize_t n = recv(fd[i], 收 + 已, (size_t)(消息长 - 已), 0);
      if (n <= 0) { fprintf(stderr, "第 %d 个连接没收齐回声\n", i); return 1; }
      已 += (int)n;
    }
  }
  printf("就绪 %d\n", 连接数);
  /* Without the flush, a reader on a pipe would not see the line until the program ends. */
  fflush(stdout);
  sleep((unsigned)秒数);
  for (int i = 0; i < 连接数; ++i) close(fd[i]);
  free(fd);
  return 0;
}
