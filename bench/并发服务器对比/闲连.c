/* 闲着的连接：对 127.0.0.1:端口 开 连接数 个连接，每个送出一个没写完的请求头（请求行和半个头行），
 * 之后每 2 秒给每个连接再送一个字节，不把头写完：像浏览器预先开着的连接、或慢慢送头的客户，一直占着连接，
 * 服务器的每次等待（5 秒）也不会到。都连上、送出第一段之后在标准输出写“就绪 连接数”，过 秒数 秒
 * （或被停掉）以复位关掉，不留 TIME_WAIT。
 * 用法：闲连 端口 连接数 秒数 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t 停 = 0;
static void 叫停(int 号) { (void)号; 停 = 1; }

int main(int argc, char** argv) {
  if (argc != 4) { fprintf(stderr, "用法：闲连 端口 连接数 秒数\n"); return 2; }
  int 端口 = atoi(argv[1]), 连接数 = atoi(argv[2]), 秒数 = atoi(argv[3]);
  if (端口 <= 0 || 连接数 <= 0 || 秒数 <= 0 || 秒数 > 600) return 2;
  signal(SIGTERM, 叫停);
  signal(SIGINT, 叫停);
  int* fd = calloc((size_t)连接数, sizeof *fd);
  struct sockaddr_in 址 = {.sin_family = AF_INET, .sin_port = htons((uint16_t)端口)};
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  static const char 开头[] = "GET /1k.txt HTTP/1.1\r\nHost: x\r\nX-Wait: ";
  for (int i = 0; i < 连接数; ++i) {
    fd[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd[i] < 0 || connect(fd[i], (struct sockaddr*)&址, sizeof 址) != 0) { perror("connect"); return 1; }
    struct linger 不等 = {.l_onoff = 1, .l_linger = 0};
    setsockopt(fd[i], SOL_SOCKET, SO_LINGER, &不等, sizeof 不等);
    if (send(fd[i], 开头, sizeof 开头 - 1, MSG_NOSIGNAL) != (ssize_t)(sizeof 开头 - 1)) { perror("send"); return 1; }
  }
  printf("就绪 %d\n", 连接数);
  fflush(stdout);
  const time_t 起 = time(NULL);
  while (!停 && time(NULL) - 起 < 秒数) {
    sleep(2);
    for (int i = 0; i < 连接数 && !停; ++i) (void)send(fd[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  for (int i = 0; i < 连接数; ++i) close(fd[i]);
  free(fd);
  return 0;
}
