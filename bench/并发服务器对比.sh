#!/usr/bin/env bash
# 并发网页服务器的目标，与简易网页服务器、Debian 包里的 nginx（一个工作进程）和 lighttpd 并排量：同一棵测试树，
# 同在本机回环上，每个请求一条新连接（Connection: close）。打印每项的数值、比值、目标与是否达到。
#   1. 1 KiB 文件，1 个连接：并发的 ≥ 0.95 × 简易的
#   2. 1 KiB 文件，32 与 256 个连接：≥ 1.0 × nginx，≥ 1.0 × lighttpd
#   3. 开着 1,000 个闲连接时取一个小文件 ≤ 50 ms；开着 10,000 个时 32 个连接的速率 ≥ 0.9 × 没有它们时，
#      服务器的内存每个闲连接 ≤ 8 KiB
#   4. 100 个客户同时取同一个 1 GiB 的文件：每份逐字节相同，服务器常驻内存（峰值）≤ 64 MiB
#   5. slowhttptest -H -c 20 -i 4 -r 20 -l 25：整个测试期间都能服务
#   6. ab -r -n 20000 -c 1000：没有失败的请求
# 闲连接（bench/并发服务器对比/闲连.c）送出半个请求头，之后每 2 秒一个字节：一直占着连接，服务器每次 5 秒的
# 等待到不了；整个头的 60 秒期限之前量完。
#
# 用法：bench/并发服务器对比.sh
# 环境变量：BUILD_DIR、BENCH_NO_BUILD=1 同 bench/服务器对比.sh
#           ROUNDS    第 1、2 项的轮数（1 到 9，默认 3），取中位数
#           DURATION  每次 wrk 的秒数（1 到 30，默认 2）
#           PARTS     只跑这几项（1 到 6，空格分开；默认全跑）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 3 1 9
bounded DURATION 2 1 30
PARTS=${PARTS:-1 2 3 4 5 6}
for p in $PARTS; do [[ $p =~ ^[1-6]$ ]] || { echo "PARTS 里的 $p 不是 1 到 6" >&2; exit 2; }; done
want() { [[ " $PARTS " == *" $1 "* ]]; }

bash scripts/deps.sh wrk nginx lighttpd slowhttptest apache2-utils curl gcc
build_for_bench web_server concurrent_web_server
ours_bin=$build/tovra_并发网页服务器
simple_bin=$build/tovra_简易网页服务器
for b in "$ours_bin" "$simple_bin"; do [ -x "$b" ] || { echo "找不到服务器程序：$b" >&2; exit 1; }; done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
lighttpd_bin=$(command -v lighttpd || echo /usr/sbin/lighttpd)

# 上万个连接：服务器与客户都要上万个描述符（root 才提得了硬上限；提不了就照现有的跑，第 3 项可能不够）
ulimit -Hn 65536 2>/dev/null || true
ulimit -Sn "$(ulimit -Hn)" 2>/dev/null || true
fds=$(ulimit -Sn)

start_tmp concurrent-bench
chmod 755 "$tmp"  # nginx 的工作进程以 nobody 身份读文件
tree=$tmp/tree
mkdir -p "$tree"
head -c 1024 /dev/urandom >"$tree/1k.txt"
cc -O2 -Wall -o "$tmp/闲连" bench/并发服务器对比/闲连.c

declare -A port=() pid=() lat=() per=() keep=() same=() secs=() avail=() failed=() abrps=() p99=()
for s in ours simple nginx lighttpd; do
  port[$s]=$(free_port)
  for o in "${!port[@]}"; do [ "$o" = "$s" ] || [ "${port[$o]}" != "${port[$s]}" ] || port[$s]=$(free_port); done
done

lt=$tmp/lighttpd
mkdir -p "$lt"
cat >"$lt/lighttpd.conf" <<EOF
server.document-root = "$tree"
server.bind = "127.0.0.1"
server.port = ${port[lighttpd]}
server.errorlog = "$lt/error.log"
server.max-fds = 65536
server.max-connections = 30000
server.listen-backlog = 4096
dir-listing.activate = "enable"
mimetype.assign = (".txt" => "text/plain", ".html" => "text/html")
EOF

(cd "$tree" && exec "$ours_bin" --本机 "${port[ours]}") >/dev/null 2>"$tmp/ours.err" &
pid[ours]=$!
(cd "$tree" && exec "$simple_bin" --本机 "${port[simple]}") >/dev/null 2>"$tmp/simple.err" &
pid[simple]=$!
"$lighttpd_bin" -D -f "$lt/lighttpd.conf" >"$lt/stdout.log" 2>&1 &
pid[lighttpd]=$!
pids+=("${pid[@]}")
start_nginx "${port[nginx]}" "$tree" 1 1k.txt 30000
pid[nginx]=${pids[-1]}
url() { echo "http://127.0.0.1:${port[$1]}$2"; }

for s in ours simple lighttpd; do
  ok=
  for _ in $(seq 100); do
    kill -0 "${pid[$s]}" 2>/dev/null || break
    if curl -s -o /dev/null --max-time 1 "$(url "$s" /1k.txt)"; then ok=1; break; fi
    sleep 0.1
  done
  [ -n "$ok" ] || { echo "$s 没有启动起来" >&2; cat "$tmp/$s.err" "$lt/error.log" 2>/dev/null >&2; exit 1; }
done
# 两个我们的服务器送的字节相同（不同的只有怎么读写）
for path in /1k.txt / /nope.txt '/%zz'; do
  a=$(curl -s -i --max-time 5 "$(url ours "$path")" | sha256sum)
  b=$(curl -s -i --max-time 5 "$(url simple "$path")" | sha256sum)
  [ "$a" = "$b" ] || { echo "两个服务器对 $path 的答复不同" >&2; exit 1; }
done

alive() { kill -0 "${pid[ours]}" 2>/dev/null || { echo "并发网页服务器中途退出了：" >&2; cat "$tmp/ours.err" >&2; exit 1; }; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
fd_count() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() { awk -v v="$1" -v g="$2" -v op="$3" 'BEGIN { ok = (op == "le") ? v <= g : v >= g; print (ok ? "达到" : "未达") }'; }

cat >"$tmp/report.lua" <<'EOF'
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d %d %d %d %d\n", summary.requests, summary.duration,
    e.connect, e.read, e.write, e.status, e.timeout))
end
EOF
# wrk 一次：答每秒请求数；出错的计数记进 wrk_errors
declare -A wrk_errors=()
wrk_rate() { # 服务器 连接数 [标签]
  local s=$1 c=$2 tag=${3:-$1@$2} t out line req dur econn eread ewrite estatus etimeout
  t=$((c < 8 ? c : 8))
  out=$(timeout $((DURATION + 30)) wrk -t "$t" -c "$c" -d "${DURATION}s" --timeout 10s -H 'Connection: close' \
    -s "$tmp/report.lua" "$(url "$s" /1k.txt)" 2>&1) || { echo "wrk 失败：$out" >&2; exit 1; }
  line=$(grep '^RESULT ' <<<"$out") || { echo "wrk 没有给出结果：$out" >&2; exit 1; }
  read -r _ req dur econn eread ewrite estatus etimeout <<<"$line"
  (( econn + eread + ewrite + estatus + etimeout == 0 )) || wrk_errors[$tag]+="连接 $econn 读 $eread 写 $ewrite 状态 $estatus 超时 $etimeout；"
  awk -v r="$req" -v d="$dur" 'BEGIN { printf "%.1f", r / (d > 0 ? d / 1e6 : 1) }'
}

row() { pad "$1" 40; pad "$2" 18; pad "$3" 18; pad "$4" 8; pad "$5" 10; printf '%s\n' "$6"; }
echo "机器：$(nproc) 核，$(uname -r)；$("$nginx_bin" -v 2>&1)；$("$lighttpd_bin" -v 2>&1 | head -1)；描述符上限 $fds"
echo "每次 wrk ${DURATION} 秒，第 1、2 项 ${ROUNDS} 轮取中位数，各服务器轮流先后。"
echo
row 项目 我们的 对照 比值 目标 结论
row ---- ------ ---- ---- ---- ----

# ---- 1、2：1 KiB 文件的速率 ----
declare -A rates=()
if want 1 || want 2; then
  plan=()
  want 1 && plan+=("1:ours simple")
  want 2 && plan+=("32:ours nginx lighttpd" "256:ours nginx lighttpd")
  for ((r = 1; r <= ROUNDS; r++)); do
    for item in "${plan[@]}"; do
      c=${item%%:*}
      read -ra servers <<<"${item#*:}"
      ((r % 2)) || servers=($(printf '%s\n' "${servers[@]}" | tac))
      for s in "${servers[@]}"; do rates[$s,$c]+="$(wrk_rate "$s" "$c") "; done
      alive
    done
  done
  for item in "${plan[@]}"; do
    c=${item%%:*}
    read -ra servers <<<"${item#*:}"
    mo=$(median <<<"${rates[ours,$c]}")
    for s in "${servers[@]:1}"; do
      mp=$(median <<<"${rates[$s,$c]}")
      rt=$(ratio "$mo" "$mp")
      if [ "$s" = simple ]; then g=0.95; name=简易网页服务器; else g=1.0; name=$s; fi
      row "1 KiB 文件 @$c 对 $name（次/秒）" "$mo" "$mp" "$rt" ">= $g" "$(verdict "$rt" "$g" ge)"
    done
  done
fi

# 开 个数 个闲连接到 服务器，等它们都连上、服务器都接住；holder 是它的进程号
open_idle() { # 服务器 个数 秒数
  local s=$1 n=$2 secs=$3 i have
  : >"$tmp/闲连.out"
  "$tmp/闲连" "${port[$s]}" "$n" "$secs" >"$tmp/闲连.out" 2>"$tmp/闲连.err" &
  holder=$!
  pids+=("$holder")
  for i in $(seq 300); do grep -q 就绪 "$tmp/闲连.out" && break; kill -0 "$holder" 2>/dev/null || break; sleep 0.1; done
  grep -q 就绪 "$tmp/闲连.out" || { echo "开不了 $n 个闲连接到 $s：$(cat "$tmp/闲连.err")" >&2; exit 1; }
  for i in $(seq 300); do
    have=$(fd_count "${pid[$s]}")
    ((have >= n)) && break
    sleep 0.1
  done
}
close_idle() { stop "$holder"; sleep 1; }

# ---- 3：闲连接 ----
if want 3; then
  for s in ours nginx; do
    open_idle "$s" 1000 50
    times=()
    for i in $(seq 20); do
      times+=("$(curl -s -o /dev/null --max-time 30 -w '%{time_total}' "$(url "$s" /1k.txt)")")
    done
    close_idle
    med=$(printf '%s\n' "${times[@]}" | median)
    max=$(printf '%s\n' "${times[@]}" | sort -g | tail -1)
    lat[$s]="$(awk -v m="$med" 'BEGIN { printf "%.1f", m * 1000 }') $(awk -v m="$max" 'BEGIN { printf "%.1f", m * 1000 }')"
  done
  read -r om ox <<<"${lat[ours]}"
  read -r nm nx <<<"${lat[nginx]}"
  row "1,000 闲连接时取小文件（毫秒，最长）" "$ox" "nginx $nx" - "<= 50" "$(verdict "$ox" 50 le)"
  row "  （中位数）" "$om" "nginx $nm" - - ""
  alive

  for s in ours nginx; do
    base=$(wrk_rate "$s" 32 "$s@32 无闲连")
    # 服务器整个进程组（nginx 有主进程与工作进程）的常驻内存
    before=0; for p in ${pid[$s]} $(pgrep -P "${pid[$s]}" || true); do before=$((before + $(rss_kb "$p"))); done
    open_idle "$s" 10000 50
    after=0; for p in ${pid[$s]} $(pgrep -P "${pid[$s]}" || true); do after=$((after + $(rss_kb "$p"))); done
    with=$(wrk_rate "$s" 32 "$s@32 有一万闲连")
    close_idle
    per[$s]=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.2f", (a - b) / 10000 }')
    keep[$s]="$(ratio "$with" "$base") $with $base"
  done
  read -r okr ow ob <<<"${keep[ours]}"
  read -r nkr nw nb <<<"${keep[nginx]}"
  row "10,000 闲连接时 @32 的速率之比" "$okr" "nginx $nkr" - ">= 0.9" "$(verdict "$okr" 0.9 ge)"
  row "  （有闲连接 / 没有，次/秒）" "$ow / $ob" "$nw / $nb" - - ""
  row "每个闲连接的内存（KiB）" "${per[ours]}" "nginx ${per[nginx]}" - "<= 8" "$(verdict "${per[ours]}" 8 le)"
  alive
fi

# ---- 4：100 个客户同时取 1 GiB ----
if want 4; then
  head -c $((1 << 30)) /dev/urandom >"$tree/1g.bin"
  # 峰值从这里重新算：前面的闲连接用过的不算在这一项里
  echo 5 >"/proc/${pid[ours]}/clear_refs" || { echo "清不了常驻内存的峰值（/proc/<进程>/clear_refs）" >&2; exit 1; }
  for s in ours nginx; do
    rm -f "$tmp/同$s"
    start=$(date +%s.%N)
    got=()
    for i in $(seq 100); do
      (curl -s --max-time 600 -H 'Connection: close' "$(url "$s" /1g.bin)" | cmp -s - "$tree/1g.bin" && echo ok >>"$tmp/同$s") &
      got+=($!)
    done
    running() { local p; for p in "${got[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }
    while running; do sleep 0.5; done
    wait "${got[@]}" 2>/dev/null || true
    took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    same[$s]=$( [ -f "$tmp/同$s" ] && wc -l <"$tmp/同$s" || echo 0)
    secs[$s]=$took
  done
  hwm=$(awk -v k="$(hwm_kb "${pid[ours]}")" 'BEGIN { printf "%.1f", k / 1024 }')
  row "100 × 1 GiB：逐字节相同的份数" "${same[ours]}" "nginx ${same[nginx]}" - "= 100" "$([ "${same[ours]}" = 100 ] && echo 达到 || echo 未达)"
  row "  用时（秒）" "${secs[ours]}" "nginx ${secs[nginx]}" "$(ratio "${secs[nginx]}" "${secs[ours]}")" - ""
  row "  服务器常驻内存峰值（MiB）" "$hwm" - - "<= 64" "$(verdict "$hwm" 64 le)"
  rm -f "$tree/1g.bin"
  alive
fi

# ---- 5：slowhttptest，四个服务器同时各挨一份 ----
if want 5; then
  got=()
  for s in ours simple nginx lighttpd; do
    (cd "$tmp" && timeout 120 slowhttptest -H -c 20 -i 4 -r 20 -l 25 -u "$(url "$s" /1k.txt)" -g -o "$tmp/slow-$s" \
      >"$tmp/slow-$s.out" 2>&1) &
    got+=($!)
  done
  wait "${got[@]}" || true
  for s in ours simple nginx lighttpd; do
    csv=$tmp/slow-$s.csv
    [ -f "$csv" ] || { echo "slowhttptest 对 $s 没有给出结果：$(tail -3 "$tmp/slow-$s.out")" >&2; exit 1; }
    avail[$s]=$(awk -F, 'NR > 1 { n++; if ($5 > 0) a++ } END { printf "%d/%d", a, n }' "$csv")
  done
  read -r a n <<<"${avail[ours]/\// }"
  row "slowhttptest 能服务的秒数" "${avail[ours]}" "简易 ${avail[simple]}" - "全部" "$([ "$a" = "$n" ] && echo 达到 || echo 未达)"
  row "" "" "nginx ${avail[nginx]}" - - ""
  row "" "" "lighttpd ${avail[lighttpd]}" - - ""
  alive
fi

# ---- 6：ab -c 1000 ----
if want 6; then
  for s in ours nginx lighttpd; do
    out=$(timeout 300 ab -r -n 20000 -c 1000 "$(url "$s" /1k.txt)" 2>&1) || true
    failed[$s]=$(awk -F: '/^Failed requests/ { gsub(/ /, "", $2); print $2 }' <<<"$out")
    abrps[$s]=$(awk '/^Requests per second/ { print $4 }' <<<"$out")
    p99[$s]=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  done
  row "ab -n 20000 -c 1000 失败的请求" "${failed[ours]:-?}" "nginx ${failed[nginx]:-?}" - "= 0" "$([ "${failed[ours]:-x}" = 0 ] && echo 达到 || echo 未达)"
  row "" "" "lighttpd ${failed[lighttpd]:-?}" - - ""
  row "  每秒请求数" "${abrps[ours]}" "nginx ${abrps[nginx]}" "$(ratio "${abrps[ours]}" "${abrps[nginx]}")" - ""
  row "" "" "lighttpd ${abrps[lighttpd]}" "$(ratio "${abrps[ours]}" "${abrps[lighttpd]}")" - ""
  row "  99% 的请求在（毫秒）之内" "${p99[ours]}" "nginx ${p99[nginx]}" - - ""
  alive
fi

if ((${#rates[@]})); then
  echo
  echo "各轮数值（次/秒）："
  for k in "${!rates[@]}"; do echo "  ${k%,*} @${k#*,}：${rates[$k]}"; done | sort
fi
if ((${#wrk_errors[@]})); then
  echo "wrk 报告的异常："
  for k in "${!wrk_errors[@]}"; do echo "  $k：${wrk_errors[$k]}"; done
fi
