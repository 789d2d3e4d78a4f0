# 对比基准共用的开头与几个 bash 函数，由 bench/ 下的脚本第一件事 source 进来：
#   source "$(dirname "$0")/公用.sh"
# 之后在仓库根目录，repo 是它的绝对路径，BUILD_DIR 有了默认值。
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
BUILD_DIR=${BUILD_DIR:-build}

# 退出时（正常、出错或被打断）停掉 pids 里登记的自己起的进程，删掉 start_tmp 建的临时文件夹。
pids=()
tmp=
cleanup() {
  local pid
  for pid in "${pids[@]}"; do stop "$pid"; done
  if [ -n "$tmp" ]; then rm -rf "$tmp"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_tmp() { # 名字：建 /tmp/tovra-名字.XXXXXX，放在 tmp 里
  tmp=$(mktemp -d "/tmp/tovra-$1.XXXXXX")
}

stop() { # 先请它退出，等一会儿，不走再强杀；只动自己起的进程
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# 有界的整数设置：bounded 变量名 默认 下限 上限。没设时取默认；不是这范围里的整数就说明一句，以 2 结束。
# 负载必须有界：轮数、时长、次数都经它。
bounded() {
  local name=$1 val=${!1:-$2}
  [[ $val =~ ^[0-9]+$ ]] && ((val >= $3 && val <= $4)) || { echo "$name 须在 $3 到 $4 之间" >&2; exit 2; }
  printf -v "$name" '%s' "$val"
}

# 构建要用的程序：BUILD_DIR 为 build 时用 scripts/build.sh，别的目录直接用 cmake（可只建给出的目标）；
# BENCH_NO_BUILD=1 时不构建。之后 build 是构建目录的绝对路径。
build_for_bench() {
  if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
    if [ "$BUILD_DIR" = build ]; then
      bash scripts/build.sh
    else
      cmake -S . -B "$BUILD_DIR" -G Ninja -DTOVRA_BENCH=ON >/dev/null
      cmake --build "$BUILD_DIR" ${1:+--target "$@"}
    fi
  fi
  case $BUILD_DIR in /*) build=$BUILD_DIR ;; *) build=$repo/$BUILD_DIR ;; esac
}

free_port() { # 回环上没人听的端口（低于临时端口区）
  local p i
  for i in $(seq 200); do
    p=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "找不到空闲端口" >&2; exit 1
}

# 标准输入上空格分开的数的中位数。
median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.10g\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# 两串逐轮数值（空格分开）之比的中位数，两位小数：同一轮里两边紧挨着跑，受机器忽快忽慢的影响小些。
paired_median() {
  local m
  m=$(awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, " "); split(b, y, " ")
    for (k = 1; k <= n; k++) printf "%.4f ", (y[k] > 0 ? x[k] / y[k] : 0) }' | median)
  awk -v p="$m" 'BEGIN { printf "%.2f", p }'
}

pad() { # 按显示宽度补空格（汉字算两列）
  local s=$1 w=$2 chars bytes width
  chars=${#s}
  bytes=$(printf %s "$s" | wc -c)
  width=$((chars + (bytes - chars) / 2))
  printf '%s%*s' "$s" $((w > width ? w - width : 0)) ''
}

# 跑一条命令（标准输出与标准错误都丢掉），给出所用的秒数；GNU time 把峰值常驻内存（KiB）写进 $tmp/rss。
# 比的各家都包在 time 里，开销一样。
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null 2>/dev/null
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

# 在 127.0.0.1:端口 上起一个送 根 的 nginx，配置、pid、日志与各临时目录都在 $tmp/nginx 里，进程号登记进 pids；
# 等到它答 根 下的 试的文件 才返回（最多 10 秒）。不记访问日志，长连接上的请求数不限。
# 每个工作进程至多 连接数 个连接（默认 4096）；别的配置 是 server { } 里再加的几行（如 autoindex on;）。
# start_nginx 端口 根 工作进程数 试的文件 [连接数] [别的配置]
start_nginx() {
  local port=$1 root=$2 workers=$3 probe=$4 conns=${5:-4096} extra=${6:-} ngx=$tmp/nginx bin i
  bin=$(command -v nginx || echo /usr/sbin/nginx)
  mkdir -p "$ngx"
  cat >"$ngx/nginx.conf" <<CONF
worker_processes $workers;
worker_rlimit_nofile $((2 * conns + 64));
daemon off;
pid $ngx/nginx.pid;
error_log $ngx/error.log;
events { worker_connections $conns; }
http {
    default_type application/octet-stream;
    sendfile on;
    access_log off;
    keepalive_requests 1000000;
    keepalive_timeout 300s;
    client_body_temp_path $ngx/body;
    proxy_temp_path $ngx/proxy;
    fastcgi_temp_path $ngx/fastcgi;
    uwsgi_temp_path $ngx/uwsgi;
    scgi_temp_path $ngx/scgi;
    server {
        listen 127.0.0.1:$port backlog=4096;
        root $root;
        $extra
    }
}
CONF
  "$bin" -p "$ngx/" -e "$ngx/error.log" -c "$ngx/nginx.conf" >"$ngx/stdout.log" 2>&1 &
  pids+=("$!")
  for i in $(seq 100); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/$probe" && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "nginx 没有启动起来：" >&2; cat "$ngx/error.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "nginx 10 秒内没有应答" >&2
  exit 1
}
