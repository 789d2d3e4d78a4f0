#!/usr/bin/env bash
# 我们的 HTTP 客户端与 curl（curl -s -o 文件）、Python 的 urllib、Node 的 fetch 对比，都在本机回环上，
# 各家紧挨着跑，每轮换一个先后次序，若干轮取中位数：
#   100 MiB 下载到文件：每次一个新进程（示例 下载）；正文来自 bench/客户端对比/造数服务器.c，
#     不从磁盘读，量到的只是客户端与回环。比 MiB/s，目标 >= 1.0 倍 curl，峰值常驻内存 <= 16 MiB；
#   1 GiB 下载到文件：同上；
#   分块的 100 MiB（同一个造数服务器，每块 16 KiB）下载到文件：目标 >= 0.9 倍 curl；
#   1 KiB 文件 2000 次：一个进程里一个接一个地取（bench/程序/连取网页，用 获取）对一个 curl 进程按
#     --config 清单取，以及 Python、Node 各自的循环；取的是我们自己的服务器上的文件。比每秒请求数，
#     目标 >= 1.0 倍 curl。
# 峰值常驻内存是 GNU time 的 %M，各轮最大。
#
# 用法：bench/客户端对比.sh
# 环境变量：BUILD_DIR   构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1  不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS      轮数（3 到 15，默认 5）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 5 3 15
requests=2000
big=$((100 * 1048576))
huge=$((1024 * 1048576))

bash scripts/deps.sh time curl python3 nodejs gcc
build_for_bench
server=$build/tovra_简易网页服务器
download=$build/examples/下载
loop=$build/bench/连取网页
for p in "$server" "$download" "$loop"; do [ -x "$p" ] || { echo "找不到程序：$p" >&2; exit 1; }; done

start_tmp client-bench
cc -O2 -o "$tmp/造数服务器" bench/客户端对比/造数服务器.c
peers=bench/客户端对比

tree=$tmp/tree
mkdir -p "$tree"
head -c 1024 /dev/urandom >"$tree/1k.bin"

wait_up() { # 网址 进程号
  local i
  for i in $(seq 100); do
    kill -0 "$2" 2>/dev/null || { echo "服务器没有启动起来：$1" >&2; exit 1; }
    curl -s -o /dev/null --max-time 1 "$1" && return
    sleep 0.1
  done
  echo "服务器一直没有答复：$1" >&2
  exit 1
}

port=$(free_port)
(cd "$tree" && exec "$server" --本机 "$port") >"$tmp/server.log" 2>"$tmp/server.err" &
pids+=("$!")
base=http://127.0.0.1:$port
wait_up "$base/1k.bin" "$!"
gen_port=$(free_port)
"$tmp/造数服务器" "$gen_port" 2>"$tmp/gen.err" &
pids+=("$!")
gen=http://127.0.0.1:$gen_port
wait_up "$gen/len/1" "$!"

out=$tmp/out.bin
# 各家的命令放进数组 cmd：取到文件（网址、文件）与 2000 次取 1 KiB。
fetch_cmd() { # 客户端 网址 文件
  case $1 in
    ours) cmd=("$download" "$2" "$3") ;;
    curl) cmd=(curl -s -o "$3" "$2") ;;
    python) cmd=(python3 "$peers/取到文件.py" "$2" "$3") ;;
    node) cmd=(node "$peers/取到文件.mjs" "$2" "$3") ;;
  esac
}
loop_cmd() { # 客户端
  case $1 in
    ours) cmd=("$loop" "$requests" "$base/1k.bin") ;;
    curl) cmd=(curl -s --config "$tmp/list.cfg") ;;
    python) cmd=(python3 "$peers/连取.py" "$requests" "$base/1k.bin") ;;
    node) cmd=(node "$peers/连取.mjs" "$requests" "$base/1k.bin") ;;
  esac
}
clients=(ours curl python node)

# ---- 先核对各家取到的字节：取错了的客户端测速没有意义 ----
curl -s -o "$tmp/ref.bin" "$gen/len/$big"
for who in "${clients[@]}"; do
  for path in "len/$big" "chunked/$big"; do
    rm -f "$out"
    fetch_cmd "$who" "$gen/$path" "$out"
    "${cmd[@]}" 2>/dev/null
    cmp -s "$out" "$tmp/ref.bin" || { echo "$who 取 /$path 得到的字节不对" >&2; exit 1; }
  done
done
for i in $(seq $requests); do printf 'url = "%s"\noutput = "/dev/null"\n' "$base/1k.bin"; done >"$tmp/list.cfg"
for who in ours python node; do
  loop_cmd $who
  [ "$("${cmd[@]}")" = "$requests $((requests * 1024))" ] || { echo "$who 连取的计数不对" >&2; exit 1; }
done
rm -f "$out" "$tmp/ref.bin"

# timed（公用.sh）把标准错误也丢掉：示例 下载 在那里写一行总结（对错已在上面核对过）。

declare -A results=() peak=()
run_one() { # 情形 客户端
  local kind=$1 who=$2 secs amount kb
  rm -f "$out"
  case $kind in
    big) fetch_cmd "$who" "$gen/len/$big" "$out"; amount=$((big / 1048576)) ;;
    huge) fetch_cmd "$who" "$gen/len/$huge" "$out"; amount=$((huge / 1048576)) ;;
    chunked) fetch_cmd "$who" "$gen/chunked/$big" "$out"; amount=$((big / 1048576)) ;;
    many) loop_cmd "$who"; amount=$requests ;;
  esac
  secs=$(timed "${cmd[@]}")
  results[$kind,$who]+="$(awk -v s="$secs" -v m=$amount 'BEGIN { printf "%.1f", m / s }') "
  kb=$(tail -1 "$tmp/rss")
  ((kb > ${peak[$kind,$who]:-0})) && peak[$kind,$who]=$kb
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || { echo "服务器中途退出了" >&2; exit 1; }; done
}

echo "机器：$(nproc) 核，$(uname -r)；$(curl --version | head -1 | cut -d' ' -f1-2)，$(python3 --version)，Node $(node --version)；${ROUNDS} 轮，每轮换先后。"
for ((r = 0; r < ROUNDS; r++)); do
  for kind in big huge chunked many; do
    for ((k = 0; k < ${#clients[@]}; k++)); do run_one "$kind" "${clients[(r + k) % ${#clients[@]}]}"; done
  done
done

row() { pad "$1" 22; pad "$2" 14; pad "$3" 14; pad "$4" 14; pad "$5" 14; pad "$6" 8; pad "$7" 12; pad "$8" 8; printf '%s\n' "$9"; }

echo
row 情形 我们的 curl Python Node 比curl 逐轮比中位 目标 结论
row ---- ------ ---- ------ ---- ------ ---------- ---- ----
for case_row in "big|100 MiB 到文件|MiB/s|1.0" "huge|1 GiB 到文件|MiB/s|1.0" \
  "chunked|分块 100 MiB 到文件|MiB/s|0.9" "many|1 KiB ${requests} 次|次/秒|1.0"; do
  IFS='|' read -r kind name unit goal <<<"$case_row"
  declare -A m=()
  for who in "${clients[@]}"; do m[$who]=$(median <<<"${results[$kind,$who]}"); done
  ratio=$(awk -v a="${m[ours]}" -v b="${m[curl]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  paired=$(paired_median "${results[$kind,ours]}" "${results[$kind,curl]}")
  if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r >= g) }'; then verdict=达到; else verdict=未达; fi
  row "$name" "${m[ours]} $unit" "${m[curl]}" "${m[python]}" "${m[node]}" "$ratio" "$paired" ">= $goal" "$verdict"
done
echo
for kind in big huge chunked; do
  kb=${peak[$kind,ours]}
  if ((kb <= 16 * 1024)); then verdict=达到; else verdict=未达; fi
  printf '峰值常驻内存（%s）：我们的 %.1f MiB，curl %.1f MiB，Python %.1f MiB，Node %.1f MiB；目标 <= 16 MiB：%s\n' "$kind" \
    "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="${peak[$kind,curl]}" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="${peak[$kind,python]}" 'BEGIN { print k / 1024 }')" "$(awk -v k="${peak[$kind,node]}" 'BEGIN { print k / 1024 }')" "$verdict"
done
echo "各轮数值："
for kind in big huge chunked many; do
  printf '  %s：' "$kind"
  for who in "${clients[@]}"; do printf '%s %s| ' "$who" "${results[$kind,$who]}"; done
  echo
done
