/* libuv 上最简单的回声服务器：每次读到的字节原样写回。用法：libuv回声 端口 */
#include <stdio.h>
#include <stdlib.h>
#include <uv.h>

/* Echoes bytes through libuv callbacks on the default loop. 来了 accepts a client and starts
   reading, 分配 supplies a heap buffer, and 读到 passes that buffer to a write request, which 写完 frees
   together with the data. */
typedef struct {
  uv_write_t 请求;
  uv_buf_t 块;
} 写请求;

static void 关了(uv_handle_t* h) { free(h); }

static void 分配(uv_handle_t* h, size_t 建议, uv_buf_t* 块) {
  (void)h;
  块->base = malloc(建议);
  块->len = 建议;
}

static void 写完(uv_write_t* 请求, int 状态) {
  (void)状态;
  /* The cast works because 请求 is the first member; keep it there. */
  写请求* w = (写请求*)请求;
  free(w->块.base);
  free(w);
}

static void 读到(uv_stream_t* 客, ssize_t n, const uv_buf_t* 块) {
  if (n > 0) {
    写请求* w = malloc(sizeof *w);
    /* Wraps the same memory with the n bytes read as its length, so nothing is copied. */
    w->块 = uv_buf_init(块->base, (unsigned)n);
    uv_write(&w->请求, 客, &w->块, 1, 写完);
    return;
  }
  /* Zero means nothing to read just now, so the connection stays open and just the buffer is
     released. */
  if (n < 0) uv_close((uv_handle_t*)客, 关了);
  free(块->base);
}

static void 来了(uv_stream_t* 听, int 状态) {
  if (状态 < 0) return;
  uv_tcp_t* 客 = malloc(sizeof *客);
  uv_tcp_init(uv_default_loop(), 客);
  if (uv_accept(听, (uv_stream_t*)客) == 0) {
    uv_tcp_nodelay(客, 1);
    uv_read_start((uv_stream_t*)客, 分配, 读到);
  } else {
    /* An initialised handle must be closed before its memory is freed, hence the free in 关了. */
    uv_close((uv_handle_t*)客, 关了);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  uv_tcp_t 听;
  struct sockaddr_in 址;
  uv_tcp_init(uv_default_loop(), &听);
  uv_ip4_addr("127.0.0.1", atoi(argv[1]), &址);
  if (uv_tcp_bind(&听, (const struct sockaddr*)&址, 0) != 0 ||
      uv_listen((uv_stream_t*)&听, 1024, 来了) != 0) {
    fprintf(stderr, "监听失败\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  return uv_run(uv_default_loop(), UV_RUN_DEFAULT);
}
