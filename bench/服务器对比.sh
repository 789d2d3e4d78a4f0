#!/usr/bin/env bash
# 我们的服务器与 Debian 包里的 nginx 对比：同一棵测试树，同在本机回环上，
# wrk 每个请求一条连接（Connection: close），两边轮流跑若干轮取中位数。
# 打印每秒请求数、大文件的 MiB/s、我们/nginx 的比值与目标，以及我们进程的峰值常驻内存。
#
# 用法：bench/服务器对比.sh
# 环境变量：BUILD_DIR   构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1  不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS      轮数（3 到 9，默认 5）
#           DURATION    每次 wrk 的秒数（1 到 30，默认 2）
#           PIN=1       （至少 6 核时）把两个服务器钉在同一个核上、wrk 钉在另外四个核上
#           CASES       只跑这几种情形（表里的行号，从 1 起，空格分开；默认全跑）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 5 3 9
bounded DURATION 2 1 30

# 情形：名称|路径|连接数|wrk 线程数|单位（rps 或 mibs）|目标比值（- 为只作参考）
cases=(
  "1 KiB 文件|/1k.txt|1|1|rps|1.2"
  "1 KiB 文件|/1k.txt|32|4|rps|1.4"
  "404|/nope.txt|1|1|rps|1.0"
  "404|/nope.txt|32|4|rps|1.1"
  "1000 条目列表|/list1000/|1|1|rps|2.0"
  "1000 条目列表|/list1000/|32|4|rps|2.0"
  "16 KiB 网页|/page.html|32|4|rps|-"
  "1 MiB 文件|/1m.bin|1|1|mibs|-"
  "100 MiB 文件|/100m.bin|1|1|mibs|0.8"
)

# 只跑选中的情形
if [ -n "${CASES:-}" ]; then
  chosen=()
  for n in $CASES; do
    [[ $n =~ ^[0-9]+$ ]] && ((n >= 1 && n <= ${#cases[@]})) || { echo "CASES 里的 $n 不是 1 到 ${#cases[@]} 之间的行号" >&2; exit 2; }
    chosen+=("${cases[n - 1]}")
  done
  cases=("${chosen[@]}")
fi

bash scripts/deps.sh wrk nginx
build_for_bench web_server
bin=$build/tovra_简易网页服务器
[ -x "$bin" ] || { echo "找不到服务器程序：$bin" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

# 钉核：两个服务器轮流用同一个核，wrk 不和它们抢；调度器来回搬进程的抖动也少了
if [ "${PIN:-0}" = 1 ] && [ "$(nproc)" -ge 6 ] && command -v taskset >/dev/null; then
  server_cpus=(taskset -c 1)
  wrk_cpus=(taskset -c 2-5)
  pin_note="两个服务器都钉在 CPU 1，wrk 钉在 CPU 2-5"
else
  pin_note=不钉核
  server_cpus=()
  wrk_cpus=()
fi

start_tmp bench
# nginx 的工作进程以 nobody 身份读文件，临时目录要让它进得去
chmod 755 "$tmp"

# ---- 测试树 ----
tree=$tmp/tree
mkdir -p "$tree/list1000"
head -c 1024 /dev/urandom >"$tree/1k.txt"
head -c 16384 /dev/urandom >"$tree/page.html"
head -c 1048576 /dev/urandom >"$tree/1m.bin"
head -c 104857600 /dev/urandom >"$tree/100m.bin"
truncate -s 1G "$tree/1g.bin"  # 稀疏文件：只在最后取一次，看送过之后常驻内存有多少
(cd "$tree/list1000" && touch entry-{000..999}.txt)

ours_port=$(free_port)
nginx_port=$(free_port)
while [ "$nginx_port" = "$ours_port" ]; do nginx_port=$(free_port); done

(cd "$tree" && exec "${server_cpus[@]}" "$bin" --本机 "$ours_port") >"$tmp/ours.log" 2>"$tmp/ours.err" &
ours_pid=$!
pids+=("$ours_pid")

url_ours=http://127.0.0.1:$ours_port
url_nginx=http://127.0.0.1:$nginx_port

wait_ready() { # 最多等 10 秒
  local name=$1 url=$2 pid=$3 log=$4 i
  for i in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then echo "$name 没有启动起来：" >&2; cat "$log" >&2; exit 1; fi
    curl -s -o /dev/null --max-time 1 "$url/1k.txt" && return 0
    sleep 0.1
  done
  echo "$name 10 秒内没有应答" >&2; exit 1
}
wait_ready 我们的服务器 "$url_ours" "$ours_pid" "$tmp/ours.err"
# nginx：一个工作进程（钉核时与我们的同一个核），配置、pid、临时目录与错误日志都在临时目录里
start_nginx "$nginx_port" "$tree" 1 1k.txt 1024 "autoindex on; log_not_found off;"
nginx_pid=${pids[-1]}
if ((${#server_cpus[@]})); then  # 主进程与它的工作进程都钉过去
  for p in "$nginx_pid" $(pgrep -P "$nginx_pid"); do taskset -c -p 1 "$p" >/dev/null; done
fi

# ---- 先核对两边的回答，答错的服务器测速没有意义 ----
check() { # 服务器名 地址 路径 期望状态 期望长度（- 表示不查）
  local name=$1 url=$2 path=$3 code=$4 size=$5 got
  got=$(curl -s -o /dev/null --max-time 20 -H 'Connection: close' -w '%{http_code} %{size_download}' "$url$path")
  if [ "${got% *}" != "$code" ] || { [ "$size" != - ] && [ "${got#* }" != "$size" ]; }; then
    echo "$name 对 $path 的回答不对：状态与长度 $got，期望 $code ${size}" >&2; exit 1
  fi
}
for srv in ours nginx; do
  u=url_$srv
  check "$srv" "${!u}" /1k.txt 200 1024
  check "$srv" "${!u}" /page.html 200 16384
  check "$srv" "${!u}" /1m.bin 200 1048576
  check "$srv" "${!u}" /100m.bin 200 104857600
  check "$srv" "${!u}" /list1000/ 200 -
  check "$srv" "${!u}" /nope.txt 404 -
done
entries=$(curl -s --max-time 5 "$url_ours/list1000/" | grep -o 'entry-[0-9]*\.txt"' | sort -u | wc -l)
[ "$entries" = 1000 ] || { echo "我们的列表页只列出了 $entries 个条目" >&2; exit 1; }

# wrk 在结束时用这段脚本打印精确的计数
cat >"$tmp/report.lua" <<'EOF'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d %d %d %d %d %d\n", summary.requests, summary.bytes,
    summary.duration, e.connect, e.read, e.write, e.status, e.timeout))
end
EOF

declare -A results=() problems=()
run_one() { # 情形序号 服务器
  local i=$1 srv=$2 name path conns threads unit goal u out line req bytes dur econn eread ewrite estatus etimeout v bad
  IFS='|' read -r name path conns threads unit goal <<<"${cases[$i]}"
  u=url_$srv
  out=$(timeout $((DURATION + 30)) "${wrk_cpus[@]}" wrk -t "$threads" -c "$conns" -d "${DURATION}s" --timeout 10s \
    -H 'Connection: close' -s "$tmp/report.lua" "${!u}$path" 2>&1) || { echo "wrk 失败：$out" >&2; exit 1; }
  line=$(grep '^RESULT ' <<<"$out") || { echo "wrk 没有给出结果：$out" >&2; exit 1; }
  read -r _ req bytes dur econn eread ewrite estatus etimeout <<<"$line"
  ((dur > 0)) || dur=1
  if [ "$unit" = mibs ]; then
    v=$(awk -v b="$bytes" -v d="$dur" 'BEGIN { printf "%.1f", b / 1048576 / (d / 1e6) }')
  else
    v=$(awk -v r="$req" -v d="$dur" 'BEGIN { printf "%.1f", r / (d / 1e6) }')
  fi
  # 404 的情形里非 2xx 是本意，其余情形里它也算异常
  [ "$path" = /nope.txt ] && estatus=0
  bad=$((econn + eread + ewrite + estatus + etimeout))
  ((bad == 0)) || problems[$i,$srv]+="连接 $econn 读 $eread 写 $ewrite 状态 $estatus 超时 $etimeout；"
  ((req > 0)) || { echo "$srv 在 ${path} 上一个请求也没完成" >&2; exit 1; }
  results[$i,$srv]+="$v "
  if ! kill -0 "$ours_pid" 2>/dev/null; then echo "我们的服务器中途退出了：" >&2; cat "$tmp/ours.err" >&2; exit 1; fi
}

echo "机器：$(nproc) 核，$(uname -r)；$("$nginx_bin" -v 2>&1)；$(wrk -v 2>&1 | head -1 | cut -d' ' -f1-2)"
echo "每次 ${DURATION} 秒，${ROUNDS} 轮，两边交替先后；共 ${#cases[@]} 种情形；$pin_note。"
for ((r = 1; r <= ROUNDS; r++)); do
  echo "第 $r 轮……"
  for i in "${!cases[@]}"; do
    # 单数轮我们先跑，双数轮 nginx 先跑，抵消先后的偏差
    if ((r % 2)); then order="ours nginx"; else order="nginx ours"; fi
    for srv in $order; do run_one "$i" "$srv"; done
  done
done

hwm_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$ours_pid/status")
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$ours_pid/status")
# 取一次 1 GiB 的文件：从文件分块送，常驻内存不涨（curl 收齐了字节就走；等服务器接受下一个连接，再看）
curl -s -o /dev/null --max-time 60 -H 'Connection: close' "$url_ours/1g.bin"
curl -s -o /dev/null --max-time 5 "$url_ours/nope.txt" || true
after_1g_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$ours_pid/status")
log_lines=$(wc -l <"$tmp/ours.log")

row() { pad "$1" 16; pad "$2" 6; pad "$3" 16; pad "$4" 16; pad "$5" 8; pad "$6" 12; pad "$7" 8; printf '%s\n' "$8"; }

echo
# 比值是两个中位数之比；同一轮里两边紧挨着跑，逐轮比值的中位数受机器忽快忽慢的影响小些，一并列出
row 情形 连接 我们的 nginx 比值 逐轮比中位 目标 结论
row ---- ---- ------ ----- ---- ---------- ---- ----
for i in "${!cases[@]}"; do
  IFS='|' read -r name path conns threads unit goal <<<"${cases[$i]}"
  mo=$(median <<<"${results[$i,ours]}")
  mn=$(median <<<"${results[$i,nginx]}")
  ratio=$(awk -v a="$mo" -v b="$mn" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  paired=$(paired_median "${results[$i,ours]}" "${results[$i,nginx]}")
  if [ "$unit" = mibs ]; then sfx=" MiB/s"; else sfx=" 次/秒"; fi
  if [ "$goal" = - ]; then
    g=参考; verdict=
  else
    g=">= ${goal}"
    if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r >= g) }'; then verdict=达到; else verdict=未达; fi
  fi
  row "$name" "$conns" "$mo$sfx" "$mn$sfx" "$ratio" "$paired" "$g" "$verdict"
done
# 大于 64 KiB 的文件从打开的文件分块送，不读进内存：峰值与取过 1 GiB 之后都只有几 MiB
limit_kb=$((16 * 1024))
if ((hwm_kb <= limit_kb)); then verdict=达到; else verdict=未达; fi
echo
printf '我们进程的峰值常驻内存（VmHWM，送过 100 MiB 的文件）：%.1f MiB，目标 <= 16 MiB（大文件不读进内存）：%s；现在常驻 %.1f MiB\n' \
  "$(awk -v k="$hwm_kb" 'BEGIN { print k / 1024 }')" "$verdict" "$(awk -v k="$rss_kb" 'BEGIN { print k / 1024 }')"
if ((after_1g_kb <= limit_kb)); then verdict=达到; else verdict=未达; fi
printf '取过一个 1 GiB 的文件之后我们进程常驻 %.1f MiB，目标 <= 16 MiB：%s\n' \
  "$(awk -v k="$after_1g_kb" 'BEGIN { print k / 1024 }')" "$verdict"
echo "我们的日志共 $log_lines 行（每个请求一行，写在文件里）。"
echo "各轮数值（次/秒或 MiB/s）："
for i in "${!cases[@]}"; do
  IFS='|' read -r name path conns _ _ _ <<<"${cases[$i]}"
  echo "  $name @$conns：我们的 ${results[$i,ours]}| nginx ${results[$i,nginx]}"
done
if ((${#problems[@]})); then
  echo "wrk 报告的异常："
  for k in "${!problems[@]}"; do
    i=${k%,*}
    IFS='|' read -r name path conns _ _ _ <<<"${cases[$i]}"
    echo "  $name @$conns ${k#*,}：${problems[$k]}"
  done
fi
