#!/usr/bin/env bash
# 回声服务器对比：我们的示例（examples/回声服务器）、asyncio 上的回声服务器、libuv 上最简单的 C 回声服务器，
# 同在本机回环上，同一个压测程序（bench/回声对比/压测.c）：1000 个并发连接，每个送 64 字节、等回声到齐再送下一条。
# 三边轮流跑若干轮，取每秒往返的中位数；打印比值与目标（≥ 2 倍 asyncio、≥ 0.5 倍 libuv）、
# 单个连接最少与最多的往返数（看有没有连接饿死），再跑调度器的基准（登记一万个等待项时一步调度的用时）。
#
# 用法：bench/回声对比.sh
# 环境变量：ROUNDS 轮数（1 到 9，默认 3）；DURATION 每次量的秒数（1 到 30，默认 3）；
#           CONNS 连接数（1 到 5000，默认 1000）；BENCH_NO_BUILD=1 不构建，用 build/ 里已有的
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 3 1 9
bounded DURATION 3 1 30
bounded CONNS 1000 1 5000

bash scripts/deps.sh libuv1-dev python3 gcc
build_for_bench
ours=$build/examples/回声服务器
[ -x "$ours" ] || { echo "找不到 $ours" >&2; exit 1; }

# 每个服务器与压测程序各要 CONNS 个以上的描述符
ulimit -n "$(ulimit -Hn)"
(( $(ulimit -n) > CONNS + 64 )) || { echo "描述符上限 $(ulimit -n) 不够 $CONNS 个连接" >&2; exit 1; }

start_tmp echo

cc -O2 -pthread -o "$tmp/压测" bench/回声对比/压测.c
cc -O2 -o "$tmp/libuv回声" bench/回声对比/libuv回声.c -luv

# 服务器钉在 CPU 0，压测程序用另外四个核（核够时）：服务器是单线程的，压测程序不能成为瓶颈
if [ "$(nproc)" -ge 6 ] && command -v taskset >/dev/null; then
  srv_cpu=(taskset -c 0); gen_cpu=(taskset -c 1-4); gen_threads=4; pin_note="服务器钉在 CPU 0，压测程序 4 个线程钉在 CPU 1-4"
else
  srv_cpu=(); gen_cpu=(); gen_threads=2; pin_note="不钉核，压测程序 2 个线程"
fi

declare -A port=()
start() { # 名 命令…
  local name=$1; shift
  local p
  p=$(free_port)
  "${srv_cpu[@]}" "$@" "$p" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  port[$name]=$p
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && return 0; sleep 0.1; done
  echo "$name 没有启动起来：" >&2; cat "$tmp/$name.err" >&2; exit 1
}
start ours "$ours"
start asyncio python3 bench/回声对比/asyncio回声.py
start libuv "$tmp/libuv回声"

names=(ours asyncio libuv)
declare -A label=([ours]="我们的回声服务器" [asyncio]="asyncio（Python $(python3 -c 'import sys;print(sys.version.split()[0])')）" [libuv]="libuv $(dpkg-query -W -f='${Version}' libuv1-dev 2>/dev/null | cut -d- -f1)")
declare -A rates=() mins=() maxs=()
for r in $(seq "$ROUNDS"); do
  for n in "${names[@]}"; do
    line=$(timeout $((DURATION + 30)) "${gen_cpu[@]}" "$tmp/压测" "${port[$n]}" "$CONNS" "$DURATION" "$gen_threads") \
      || { echo "压测 $n 失败" >&2; exit 1; }
    read -r _ total rate lo hi bad <<<"$line"
    [ "$bad" = 0 ] || { echo "$n 的回声不符：$bad 次" >&2; exit 1; }
    rates[$n]+="$rate "; mins[$n]+="$lo "; maxs[$n]+="$hi "
  done
done

中位数() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
minimum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1; }
maximum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | tail -1; }

echo "回声对比：$CONNS 个并发连接，64 字节的消息，每轮每边量 $DURATION 秒（先热身 1 秒），$ROUNDS 轮取中位数；$pin_note"
printf '%-28s %14s %18s %18s   %s\n' 服务器 每秒往返 单连接最少往返 单连接最多往返 各轮每秒往返
for n in "${names[@]}"; do
  printf '%-28s %14s %18s %18s   %s\n' "${label[$n]}" "$(中位数 "${rates[$n]}")" "$(minimum "${mins[$n]}")" "$(maximum "${maxs[$n]}")" "${rates[$n]}"
done
o=$(中位数 "${rates[ours]}"); a=$(中位数 "${rates[asyncio]}"); u=$(中位数 "${rates[libuv]}")
ra=$(awk -v o="$o" -v a="$a" 'BEGIN {printf "%.2f", o / a}')
ru=$(awk -v o="$o" -v u="$u" 'BEGIN {printf "%.2f", o / u}')
verdict() { awk -v r="$1" -v g="$2" 'BEGIN {print (r >= g ? "达到" : "未达到")}'; }
echo "我们 / asyncio = $ra（目标 ≥ 2：$(verdict "$ra" 2)）"
echo "我们 / libuv   = $ru（目标 ≥ 0.5：$(verdict "$ru" 0.5)）"
lo=$(minimum "${mins[ours]}")
echo "我们的单连接最少往返 $lo（目标：没有连接饿死为零：$( ((lo > 0)) && echo 达到 || echo 未达到)）"

echo
echo "调度器基准（build/bench/异步调度基准）："
"$repo/build/bench/异步调度基准" --benchmark_filter='一万个等待项' 2>/dev/null | grep -E '等待项' || true
