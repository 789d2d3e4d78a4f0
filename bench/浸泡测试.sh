#!/usr/bin/env bash
# 浸泡测试：在一棵临时测试树上启动服务器，用 bench/浸泡客户 从几个并发客户送二十万个混着的请求
# （文件、目录页、index.html、404、坏目标、坏请求行、别的方法、HEAD），逐字节核对每个答复，
# 打印发出、答复、答错的个数，以及服务器进程开始前、一半时、结束后的打开描述符数与常驻内存。
#
# 用法：bench/浸泡测试.sh
# 环境变量：BUILD_DIR        构建目录（默认 build，用 scripts/build.sh 构建）
#           BENCH_NO_BUILD=1 不构建，直接用 BUILD_DIR 里已有的程序
#           REQUESTS         请求总数（1000 到 2000000，默认 200000）
#           CLIENTS          并发客户数（1 到 64，默认 8）
# 达到目标（答错 0、全部有答复、描述符不变、后一半常驻内存至多涨 1 MiB）时以 0 结束，否则以 1。
source "$(dirname "$0")/公用.sh"
bounded REQUESTS 200000 1000 2000000
bounded CLIENTS 8 1 64

build_for_bench
bin=$build/tovra_简易网页服务器
client=$build/bench/浸泡客户
[ -x "$bin" ] || { echo "找不到服务器程序：$bin" >&2; exit 1; }
[ -x "$client" ] || { echo "找不到浸泡客户：$client（构建时要带上基准，TOVRA_BENCH=ON）" >&2; exit 1; }

start_tmp soak

# ---- 测试树；根目录外放一个不该被送出去的文件 ----
tree=$tmp/tree
mkdir -p "$tree/docs" "$tree/列表/子文件夹"
echo secret >"$tmp/secret"
printf 'hello\n' >"$tree/a.txt"
head -c 16384 /dev/urandom | base64 >"$tree/page.html"
head -c 65536 /dev/urandom >"$tree/64k.bin"
head -c 204800 /dev/urandom >"$tree/200k.bin"
printf '<h1>docs</h1>' >"$tree/docs/index.html"
(cd "$tree/列表" && touch 条目-{00..19}.txt)

port=$(free_port)
# 日志照常写标准输出，这里进文件（没人读的管道会让服务器停在写日志上）
(cd "$tree" && exec "$bin" --本机 "$port") >"$tmp/server.log" 2>"$tmp/server.err" &
pid=$!
pids+=("$pid")
for i in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { echo "服务器没有启动起来：" >&2; cat "$tmp/server.err" >&2; exit 1; }
  grep -q '^请访问' "$tmp/server.log" 2>/dev/null && break
  sleep 0.1
done

status=0
"$client" "$port" "$pid" "$tree" "$REQUESTS" "$CLIENTS" || status=$?
logged=$(($(wc -l <"$tmp/server.log") - 2))
echo "服务器的日志行：$logged（每个请求行合格的 GET、HEAD 一行）；标准错误：$(wc -c <"$tmp/server.err") 字节"
kill -0 "$pid" 2>/dev/null || { echo "服务器已经不在了" >&2; status=1; }
exit "$status"
