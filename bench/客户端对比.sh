#!/usr/bin/env bash
# 我们的 HTTP 客户端与 Debian 包里的 curl 对比：都从我们自己的服务器取（本机回环，临时文件夹里的
# 测试文件），两边紧挨着交替跑若干轮取中位数。
#   100 MiB 文件：示例 取网页（正文写到 /dev/null）对 curl -o /dev/null，比 MiB/s，目标 >= 0.8；
#   100 MiB 文件连取 10 次：一个进程里一个接一个地取（连取网页）对一个 curl 进程按 --config 清单取，
#   比 MiB/s：新进程第一次取要把正文放进新的内存页，这一行看的是之后每次取的速度；
#   1 KiB 文件 2000 次：一个进程里一个接一个地取（bench/程序/连取网页）对一个 curl 进程按 --config
#   清单取同样的 2000 个网址（正文写到 /dev/null），比每秒请求数，目标 >= 1.0。
# 另打印取 100 MiB 时我们进程的峰值常驻内存（GNU time 的 %M），目标不超过正文的两倍。
#
# 用法：bench/客户端对比.sh
# 环境变量：BUILD_DIR   构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1  不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS      轮数（3 到 15，默认 7）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 7 3 15
requests=2000
big_mib=100
big_times=10

bash scripts/deps.sh time
build_for_bench
server=$build/tovra_简易网页服务器
fetch=$build/examples/取网页
loop=$build/bench/连取网页
for p in "$server" "$fetch" "$loop"; do [ -x "$p" ] || { echo "找不到程序：$p" >&2; exit 1; }; done

start_tmp client-bench

tree=$tmp/tree
mkdir -p "$tree"
head -c 1024 /dev/urandom >"$tree/1k.bin"
head -c $((big_mib * 1048576)) /dev/urandom >"$tree/100m.bin"

port=$(free_port)
(cd "$tree" && exec "$server" --本机 "$port") >"$tmp/server.log" 2>"$tmp/server.err" &
server_pid=$!
pids+=("$server_pid")
base=http://127.0.0.1:$port
for i in $(seq 100); do
  kill -0 "$server_pid" 2>/dev/null || { echo "服务器没有启动起来：" >&2; cat "$tmp/server.err" >&2; exit 1; }
  curl -s -o /dev/null --max-time 1 "$base/1k.bin" && break
  sleep 0.1
done

# ---- 先核对两边取到的字节：取错了的客户端测速没有意义 ----
"$fetch" "$base/100m.bin" >"$tmp/ours.out"
[ "$(head -1 "$tmp/ours.out")" = "200 OK" ] || { echo "取网页的状态行不对：$(head -1 "$tmp/ours.out")" >&2; exit 1; }
tail -c $((big_mib * 1048576)) "$tmp/ours.out" | cmp -s - "$tree/100m.bin" || { echo "取网页取到的正文与文件不同" >&2; exit 1; }
curl -s -o "$tmp/curl.out" "$base/100m.bin"
cmp -s "$tmp/curl.out" "$tree/100m.bin" || { echo "curl 取到的正文与文件不同" >&2; exit 1; }
rm -f "$tmp/ours.out" "$tmp/curl.out"
[ "$("$loop" "$requests" "$base/1k.bin")" = "$requests $((requests * 1024))" ] || { echo "连取网页的计数不对" >&2; exit 1; }
for i in $(seq $requests); do printf 'url = "%s"\noutput = "/dev/null"\n' "$base/1k.bin"; done >"$tmp/list.cfg"
for i in $(seq $big_times); do printf 'url = "%s"\noutput = "/dev/null"\n' "$base/100m.bin"; done >"$tmp/big.cfg"

# 跑一条命令，给出所用的秒数；GNU time 把峰值常驻内存（KiB）写进 $tmp/rss。两边都包在 time 里，开销一样。
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

declare -A results=()
peak_kb=0
run_one() { # 情形 客户端
  local kind=$1 who=$2 secs
  case $kind,$who in
    big,ours) secs=$(timed "$fetch" "$base/100m.bin") ;;
    big,curl) secs=$(timed curl -s -o /dev/null "$base/100m.bin") ;;
    bigmany,ours) secs=$(timed "$loop" "$big_times" "$base/100m.bin") ;;
    bigmany,curl) secs=$(timed curl -s --config "$tmp/big.cfg") ;;
    many,ours) secs=$(timed "$loop" "$requests" "$base/1k.bin") ;;
    many,curl) secs=$(timed curl -s --config "$tmp/list.cfg") ;;
  esac
  if [ "$kind" = bigmany ]; then
    results[$kind,$who]+="$(awk -v s="$secs" -v m=$((big_mib * big_times)) 'BEGIN { printf "%.1f", m / s }') "
  elif [ "$kind" = big ]; then
    results[$kind,$who]+="$(awk -v s="$secs" -v m=$big_mib 'BEGIN { printf "%.1f", m / s }') "
    if [ "$who" = ours ]; then
      local kb
      kb=$(tail -1 "$tmp/rss")
      ((kb > peak_kb)) && peak_kb=$kb
    fi
  else
    results[$kind,$who]+="$(awk -v s="$secs" -v n=$requests 'BEGIN { printf "%.1f", n / s }') "
  fi
  kill -0 "$server_pid" 2>/dev/null || { echo "服务器中途退出了：" >&2; cat "$tmp/server.err" >&2; exit 1; }
}

echo "机器：$(nproc) 核，$(uname -r)；$(curl --version | head -1 | cut -d' ' -f1-2)；${ROUNDS} 轮，两边交替先后。"
for ((r = 1; r <= ROUNDS; r++)); do
  for kind in big bigmany many; do
    if ((r % 2)); then order="ours curl"; else order="curl ours"; fi
    for who in $order; do run_one "$kind" "$who"; done
  done
done

row() { pad "$1" 24; pad "$2" 16; pad "$3" 16; pad "$4" 8; pad "$5" 12; pad "$6" 8; printf '%s\n' "$7"; }

echo
row 情形 我们的 curl 比值 逐轮比中位 目标 结论
row ---- ------ ---- ---- ---------- ---- ----
for case_row in "big|100 MiB 文件|MiB/s|0.8" "bigmany|100 MiB 文件连取 ${big_times} 次|MiB/s|0.8" \
  "many|1 KiB 文件 ${requests} 次|次/秒|1.0"; do
  IFS='|' read -r kind name unit goal <<<"$case_row"
  mo=$(median <<<"${results[$kind,ours]}")
  mc=$(median <<<"${results[$kind,curl]}")
  ratio=$(awk -v a="$mo" -v b="$mc" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  paired=$(paired_median "${results[$kind,ours]}" "${results[$kind,curl]}")
  if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r >= g) }'; then verdict=达到; else verdict=未达; fi
  row "$name" "$mo $unit" "$mc $unit" "$ratio" "$paired" ">= $goal" "$verdict"
done
limit_kb=$((2 * big_mib * 1024))
if ((peak_kb <= limit_kb)); then verdict=达到; else verdict=未达; fi
echo
printf '取 100 MiB 时我们进程的峰值常驻内存：%.1f MiB（各轮最大），目标 <= %d MiB（正文的两倍）：%s\n' \
  "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" $((2 * big_mib)) "$verdict"
echo "各轮数值："
echo "  100 MiB（MiB/s）：我们的 ${results[big,ours]}| curl ${results[big,curl]}"
echo "  100 MiB 连取 ${big_times} 次（MiB/s）：我们的 ${results[bigmany,ours]}| curl ${results[bigmany,curl]}"
echo "  ${requests} 次（次/秒）：我们的 ${results[many,ours]}| curl ${results[many,curl]}"
