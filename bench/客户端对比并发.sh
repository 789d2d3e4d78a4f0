#!/usr/bin/env bash
# 客户端的连接复用与并发，与 curl、Node 的 fetch 对比。文件都由 nginx 提供（一个临时配置，长连接不限请求数），
# 都在本机回环上；各家紧挨着跑，每轮换一个先后次序，若干轮取中位数：
#   连取 2000 次 1 KiB：我们的一个会话一个接一个地取（bench/程序/连取网页 --会话）对一个 curl 进程按清单取
#     同样 2000 个网址（它复用连接）。比每秒请求数，目标 >= 1.0 倍 curl；
#   同样 2000 次，同时 50 个在路上：我们一个线程（连取网页 --并发 50）对 curl --parallel --parallel-max 50
#     与 Node 的 fetch（同时 50 个）。目标都 >= 1.0 倍；
#   100 个 10 MiB 的文件同时下载到文件：我们（示例 下载 --并发 100）对 curl --parallel --parallel-max 100。
#     每份都须与原文件一样；比整批的用时，目标 >= 1.0 倍 curl，我们的峰值常驻内存 <= 32 MiB；
#   一个 100 MiB 的文件下载到文件：示例 下载 对 curl -o。目标 >= 1.0 倍 curl，峰值常驻内存 <= 16 MiB。
# 峰值常驻内存是 GNU time 的 %M，各轮最大。
#
# 用法：bench/客户端对比并发.sh
# 环境变量：BUILD_DIR   构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1  不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS      轮数（3 到 15，默认 5）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 5 3 15
requests=2000
inflight=50
files=100

bash scripts/deps.sh time curl nodejs nginx
build_for_bench
download=$build/examples/下载
loop=$build/bench/连取网页
for p in "$download" "$loop"; do [ -x "$p" ] || { echo "找不到程序：$p" >&2; exit 1; }; done
peers=bench/客户端对比

start_tmp client-parallel
chmod 755 "$tmp"  # nginx 的工作进程以 nobody 身份读文件
tree=$tmp/tree
mkdir -p "$tree"
head -c 1024 /dev/urandom >"$tree/1k.bin"
head -c $((10 * 1048576)) /dev/urandom >"$tree/10m.bin"
head -c $((100 * 1048576)) /dev/urandom >"$tree/100m.bin"
chmod -R a+rX "$tree"

port=$(free_port)
start_nginx "$port" "$tree" 4 1k.bin
base=http://127.0.0.1:$port

# ---- 清单与命令 ----
for i in $(seq $requests); do printf 'url = "%s"\noutput = "/dev/null"\n' "$base/1k.bin"; done >"$tmp/list.cfg"
out=$tmp/out
mkdir -p "$out"
pairs=()
for i in $(seq $files); do
  printf 'url = "%s"\noutput = "%s"\n' "$base/10m.bin" "$out/$i.bin"
  pairs+=("$base/10m.bin" "$out/$i.bin")
done >"$tmp/files.cfg"

# 各家的命令放进数组 cmd。
cmd_for() { # 情形 客户端
  case $1,$2 in
    seq,ours) cmd=("$loop" --会话 "$requests" "$base/1k.bin") ;;
    seq,curl) cmd=(curl -s --config "$tmp/list.cfg") ;;
    par,ours) cmd=("$loop" --并发 "$inflight" "$requests" "$base/1k.bin") ;;
    par,curl) cmd=(curl -s --parallel --parallel-max "$inflight" --config "$tmp/list.cfg") ;;
    par,node) cmd=(node "$peers/并发取.mjs" "$requests" "$inflight" "$base/1k.bin") ;;
    files,ours) cmd=("$download" --并发 "$files" "${pairs[@]}") ;;
    files,curl) cmd=(curl -s --parallel --parallel-max "$files" --config "$tmp/files.cfg") ;;
    one,ours) cmd=("$download" "$base/100m.bin" "$out/one.bin") ;;
    one,curl) cmd=(curl -s -o "$out/one.bin" "$base/100m.bin") ;;
  esac
}
clients_for() { # 情形
  case $1 in
    par) clients=(ours curl node) ;;
    *) clients=(ours curl) ;;
  esac
}

# ---- 先核对：取错了的客户端测速没有意义 ----
for who in ours node; do
  cmd_for par "$who"
  [ "$("${cmd[@]}")" = "$requests $((requests * 1024))" ] || { echo "$who 并发连取的计数不对" >&2; exit 1; }
done
cmd_for seq ours
[ "$("${cmd[@]}")" = "$requests $((requests * 1024))" ] || { echo "ours 连取的计数不对" >&2; exit 1; }
check_files() { # 客户端
  local f
  for f in $(seq $files); do
    cmp -s "$out/$f.bin" "$tree/10m.bin" || { echo "$1 下载的第 $f 个文件与原文件不同" >&2; exit 1; }
  done
}
for who in ours curl; do
  rm -f "$out"/*.bin
  cmd_for files "$who"
  "${cmd[@]}" 2>/dev/null
  check_files "$who"
  cmd_for one "$who"
  "${cmd[@]}" 2>/dev/null
  cmp -s "$out/one.bin" "$tree/100m.bin" || { echo "$who 下载的 100 MiB 文件不对" >&2; exit 1; }
done

declare -A results=() peak=()
run_one() { # 情形 客户端
  local kind=$1 who=$2 secs amount kb
  rm -f "$out"/*.bin
  cmd_for "$kind" "$who"
  case $kind in
    seq | par) amount=$requests ;;
    files) amount=$((files * 10)) ;;
    one) amount=100 ;;
  esac
  secs=$(timed "${cmd[@]}")
  results[$kind,$who]+="$(awk -v s="$secs" -v m=$amount 'BEGIN { printf "%.1f", m / s }') "
  kb=$(tail -1 "$tmp/rss")
  ((kb > ${peak[$kind,$who]:-0})) && peak[$kind,$who]=$kb
  [ "$kind" = files ] && check_files "$who"
  kill -0 "${pids[0]}" 2>/dev/null || { echo "nginx 中途退出了" >&2; exit 1; }
}

echo "机器：$(nproc) 核，$(uname -r)；$(nginx -v 2>&1)（4 个工作进程）；$(curl --version | head -1 | cut -d' ' -f1-2)，Node $(node --version)；${ROUNDS} 轮，每轮换先后。"
kinds=(seq par files one)
for ((r = 0; r < ROUNDS; r++)); do
  for kind in "${kinds[@]}"; do
    clients_for "$kind"
    for ((k = 0; k < ${#clients[@]}; k++)); do run_one "$kind" "${clients[(r + k) % ${#clients[@]}]}"; done
  done
done

mib() { awk -v k="${1:-0}" 'BEGIN { printf "%.1f", k / 1024 }'; }
row() { pad "$1" 34; pad "$2" 16; pad "$3" 12; pad "$4" 12; pad "$5" 10; pad "$6" 12; pad "$7" 8; printf '%s\n' "$8"; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { exit !(r >= g) }' && echo 达到 || echo 未达; }

echo
row 情形 我们的 curl Node 比curl 逐轮比中位 目标 结论
row ---- ------ ---- ---- ------ ---------- ---- ----
for case_row in "seq|1 KiB ${requests} 次，一个接一个|次/秒" "par|1 KiB ${requests} 次，同时 ${inflight} 个|次/秒" \
  "files|${files} 个 10 MiB 同时下载到文件|MiB/s" "one|100 MiB 下载到文件|MiB/s"; do
  IFS='|' read -r kind name unit <<<"$case_row"
  clients_for "$kind"
  declare -A m=([node]=-)
  for who in "${clients[@]}"; do m[$who]=$(median <<<"${results[$kind,$who]}"); done
  ratio=$(awk -v a="${m[ours]}" -v b="${m[curl]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  paired=$(paired_median "${results[$kind,ours]}" "${results[$kind,curl]}")
  row "$name" "${m[ours]} $unit" "${m[curl]}" "${m[node]}" "$ratio" "$paired" ">= 1.0" "$(verdict "$ratio" 1.0)"
  if [ "$kind" = par ]; then
    nratio=$(awk -v a="${m[ours]}" -v b="${m[node]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    row "  （对 Node 的 fetch）" "" "" "" "$nratio" "$(paired_median "${results[par,ours]}" "${results[par,node]}")" \
      ">= 1.0" "$(verdict "$nratio" 1.0)"
  fi
done
echo
for case_row in "seq|" "par|" "files|32768" "one|16384"; do
  IFS='|' read -r kind goal <<<"$case_row"
  kb=${peak[$kind,ours]}
  extra= v=
  [ "$kind" = par ] && extra="，Node $(mib "${peak[par,node]}") MiB"
  if [ -n "$goal" ]; then
    if ((kb <= goal)); then v="；目标 <= $((goal / 1024)) MiB：达到"; else v="；目标 <= $((goal / 1024)) MiB：未达"; fi
  fi
  printf '峰值常驻内存（%s）：我们的 %s MiB，curl %s MiB%s%s\n' "$kind" "$(mib "$kb")" "$(mib "${peak[$kind,curl]}")" \
    "$extra" "$v"
done
echo "各轮数值："
for kind in "${kinds[@]}"; do
  clients_for "$kind"
  printf '  %s：' "$kind"
  for who in "${clients[@]}"; do printf '%s %s| ' "$who" "${results[$kind,$who]}"; done
  echo
done
