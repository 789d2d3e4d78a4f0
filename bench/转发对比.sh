#!/usr/bin/env bash
# 端口转发对比：wrk 经转发打到本机的 nginx（一个小文件），保持连接与每个请求一个连接（Connection: close）两种。
# 比的是：我们的 examples/端口转发、haproxy（TCP 模式，nbthread 1）、socat（每个连接 fork 一个进程）。
# 三个转发都钉在 CPU 0（socat fork 出的也在那里），nginx 与 wrk 用别的核。各边轮流跑 ROUNDS 轮，
# 取每秒请求数的中位数，比值取逐轮之比的中位数；目标：我们 ≥ 1.0 倍 haproxy、≥ 1.0 倍 socat。
#
# 用法：bench/转发对比.sh
# 环境变量：ROUNDS 轮数（1 到 9，默认 3）；DURATION 每次量的秒数（1 到 30，默认 3）；
#           CONNS wrk 的连接数（1 到 1000，默认 50）；BENCH_NO_BUILD=1 不构建，用 build/ 里已有的
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 3 1 9
bounded DURATION 3 1 30
bounded CONNS 50 1 1000

bash scripts/deps.sh nginx-light haproxy socat wrk
build_for_bench
ours=$build/examples/端口转发
[ -x "$ours" ] || { echo "找不到 $ours" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)"
start_tmp forward

if [ "$(nproc)" -ge 6 ] && command -v taskset >/dev/null; then
  fwd_cpu=(taskset -c 0); web_cpu=(taskset -c 1-2); gen_cpu=(taskset -c 3-4); pin_note="转发钉在 CPU 0，nginx 在 1-2，wrk 在 3-4"
else
  fwd_cpu=(); web_cpu=(); gen_cpu=(); pin_note="不钉核"
fi

# 后端：nginx 送一个 1 KiB 的文件，不写日志
mkdir -p "$tmp/www" "$tmp/nginx"
head -c 1024 /dev/zero | tr '\0' 'a' >"$tmp/www/index.html"
chmod a+rx "$tmp" "$tmp/www" && chmod a+r "$tmp/www/index.html"  # 以 root 起时 nginx 的工作进程是 nobody
web_port=$(free_port)
cat >"$tmp/nginx.conf" <<CONF
worker_processes 2;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx; proxy_temp_path $tmp/nginx; fastcgi_temp_path $tmp/nginx;
  uwsgi_temp_path $tmp/nginx; scgi_temp_path $tmp/nginx;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$web_port; root $tmp/www; }
}
CONF
"${web_cpu[@]}" nginx -c "$tmp/nginx.conf" -g 'daemon off;' 2>"$tmp/nginx.err" &
pids+=($!)

wait_port() { # 端口：等它接得上连接
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done
  echo "127.0.0.1:$1 没有人听" >&2; exit 1
}
wait_port "$web_port"

names=(ours haproxy socat)
declare -A port=() label=(
  [ours]="我们的端口转发"
  [haproxy]="haproxy $(dpkg-query -W -f='${Version}' haproxy 2>/dev/null | cut -d- -f1)（nbthread 1）"
  [socat]="socat $(dpkg-query -W -f='${Version}' socat 2>/dev/null | cut -d- -f1)（每连接 fork）")
for n in "${names[@]}"; do port[$n]=$(free_port); done

"${fwd_cpu[@]}" "$ours" "${port[ours]}" 127.0.0.1 "$web_port" >"$tmp/ours.out" 2>/dev/null &
pids+=($!)
cat >"$tmp/haproxy.cfg" <<CONF
global
  nbthread 1
  maxconn 4096
defaults
  mode tcp
  timeout connect 5s
  timeout client 300s
  timeout server 300s
frontend f
  bind 127.0.0.1:${port[haproxy]}
  default_backend b
backend b
  server s 127.0.0.1:$web_port
CONF
"${fwd_cpu[@]}" haproxy -f "$tmp/haproxy.cfg" -db >"$tmp/haproxy.out" 2>&1 &
pids+=($!)
"${fwd_cpu[@]}" socat TCP-LISTEN:"${port[socat]}",bind=127.0.0.1,fork,reuseaddr,backlog=1024 TCP:127.0.0.1:"$web_port" 2>"$tmp/socat.err" &
pids+=($!)
for n in "${names[@]}"; do wait_port "${port[$n]}"; done

# 一次 wrk：打印每秒请求数；有非 2xx 或套接字错误时失败
run_wrk() { # 端口 头（可空）
  local out
  if [ -n "$2" ]; then
    out=$("${gen_cpu[@]}" wrk -t2 -c"$CONNS" -d"${DURATION}s" -H "$2" "http://127.0.0.1:$1/")
  else
    out=$("${gen_cpu[@]}" wrk -t2 -c"$CONNS" -d"${DURATION}s" "http://127.0.0.1:$1/")
  fi
  if grep -qE 'Non-2xx|Socket errors: connect [1-9]|read [1-9]|write [1-9]|timeout [1-9]' <<<"$out"; then
    echo "wrk 经 127.0.0.1:$1 有错：$out" >&2; return 1
  fi
  awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out"
}

modes=(keepalive close)
declare -A mode_label=([keepalive]="保持连接" [close]="Connection: close（每个请求一个连接）") mode_header=([keepalive]="" [close]="Connection: close")
declare -A rates=()
for m in "${modes[@]}"; do
  for r in $(seq "$ROUNDS"); do
    for n in "${names[@]}"; do
      rate=$(run_wrk "${port[$n]}" "${mode_header[$m]}") || exit 1
      rates[$m,$n]+="$rate "
      sleep 0.5
    done
  done
done
direct=$(run_wrk "$web_port" "")

verdict() { awk -v r="$1" -v g="$2" 'BEGIN {print (r >= g ? "达到" : "未达到")}'; }
echo "转发对比：wrk 2 个线程 $CONNS 个连接经转发打到 nginx（1 KiB 的文件），每轮每边 $DURATION 秒，$ROUNDS 轮取中位数；$pin_note"
echo "（nginx 直连，保持连接：$direct 次/秒）"
for m in "${modes[@]}"; do
  echo "${mode_label[$m]}"
  echo "$(pad 转发 32) $(pad 每秒请求 10)  各轮"
  for n in "${names[@]}"; do
    echo "$(pad "${label[$n]}" 32) $(pad "$(median <<<"${rates[$m,$n]}")" 10)  ${rates[$m,$n]}"
  done
  for peer in haproxy socat; do
    ratio=$(paired_median "${rates[$m,ours]}" "${rates[$m,$peer]}")
    echo "我们 / $(pad "${label[$peer]}" 30) = $ratio（目标 ≥ 1.0：$(verdict "$ratio" 1.0)）"
  done
  echo
done
