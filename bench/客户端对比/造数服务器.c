// 客户端对比用的小服务器：在 127.0.0.1 的给定端口上一次一个连接，读完请求头后按目标答复，再关闭连接。
//   /len/N      Content-Length: N，正文 N 个字节（一段固定的花样反复）
//   /chunked/N  Transfer-Encoding: chunked，正文 N 个字节，每块 16 KiB（最后一块可以短些）
// 正文不从磁盘读，客户端量到的只是它自己与回环。用法：造数服务器 端口
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Serves generated HTTP bodies of a requested length to one client at a time. main fills the
// pattern once and passes each accepted connection to 答, which reads the request head, picks the
// reply form from the path and sends through 全发. The connection is closed after every reply, as
// the headers announce.
#define 花样长 (1 << 20)
#define 块长 16384

static char 花样[花样长];

static int 全发(int 连接, const char *数据, size_t 长) {
  while (长 > 0) {
    // send may take fewer bytes than offered, so pointer and length move on until nothing is left.
    ssize_t 发了 = send(连接, 数据, 长, MSG_NOSIGNAL);
    if (发了 <= 0) return -1;
    数据 += 发了;
    长 -= (size_t)发了;
  }
  return 0;
}

static int 发正文(int 连接, unsigned long long 长) {
  while (长 > 0) {
    // Bodies above 1 MiB send the pattern again from its start: 2.5 MiB takes two full passes and
    // one half.
    size_t 这次 = 长 < 花样长 ? (size_t)长 : 花样长;
    if (全发(连接, 花样, 这次) != 0) return -1;
    长 -= 这次;
  }
  return 0;
}

static void 答(int 连接) {
  char 请求[8192];
  size_t 已 = 0;
  // One byte stays free for the terminator that strstr and sscanf need. Reading stops at the blank
  // line or after 8191 bytes.
  while (已 < sizeof 请求 - 1) {
    ssize_t 收 = recv(连接, 请求 + 已, sizeof 请求 - 1 - 已, 0);
    if (收 <= 0) return;
    已 += (size_t)收;
    请求[已] = 0;
    if (strstr(请求, "\r\n\r\n")) break;
  }
  char 头[256];
  unsigned long long 长;
  if (sscanf(请求, "GET /len/%llu ", &长) == 1) {
    int n = snprintf(头, sizeof 头, "HTTP/1.1 200 OK\r\nContent-Length: %llu\r\nConnection: close\r\n\r\n", 长);
    if (全发(连接, 头, (size_t)n) == 0) 发正文(连接, 长);
  } else if (sscanf(请求, "GET /chunked/%llu ", &长) == 1) {
    const char *h = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    if (全发(连接, h, strlen(h)) != 0) return;
    // 每块连同框架拼成一次发送，免得框架的小段各成一个包
    static char 块[块长 + 32];
    unsigned long long 位 = 0;
    while (长 > 0) {
      // For 40000 bytes the chunks are 16384, 16384 and 7232, announced in hexadecimal as 4000,
      // 4000 and 1c40.
      size_t 这块 = 长 < 块长 ? (size_t)长 : 块长;
      // The size line and the closing CRLF fit in the 32 bytes that 块 has beyond 块长: "4000\r\n"
      // plus CRLF takes 8.
      int n = snprintf(块, 32, "%zx\r\n", 这块);
      memcpy(块 + n, 花样 + 位 % 花样长, 这块);  // 花样长是块长的整数倍：一块不会跨过花样的末尾
      memcpy(块 + n + 这块, "\r\n", 2);
      if (全发(连接, 块, (size_t)n + 这块 + 2) != 0) return;
      长 -= 这块;
      位 += 这块;
    }
    // A chunk of length zero marks the end of the body; without it the client would see a
    // truncated reply.
    全发(连接, "0\r\n\r\n", 5);
  } else {
    const char *h = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    全发(连接, h, strlen(h));
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "用法：造数服务器 端口\n");
    return 2;
  }
  // The product alone repeats every 256 bytes; i / 4096 shifts it by one per 4 KiB, so byte 0 is 0
  // and byte 4096 is 1.
  for (size_t i = 0; i < 花样长; ++i) 花样[i] = (char)((i * 131 + i / 4096) & 0xFF);
  signal(SIGPIPE, SIG_IGN);
  int 听 = socket(AF_INET, SOCK_STREAM, 0);
  int 一 = 1;
  setsockopt(听, SOL_SOCKET, SO_REUSEADDR, &一, sizeof 一);
  struct sockaddr_in 址;
  memset(&址, 0, sizeof 址);
  址.sin_family = AF_INET;
  址.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  址.sin_port = htons((unsigned short)atoi(argv[1]));
  if (bind(听, (struct sockaddr *)&址, sizeof 址) != 0 || listen(听, 128) != 0) {
    perror("造数服务器");
    return 1;
  }
  for (;;) {
    int 连接 = accept(听, NULL, NULL);
    if (连接 < 0) continue;
    答(连接);
    close(连接);
  }
}
