#!/usr/bin/env bash
# 回声服务器对比：同在本机回环上，同一个压测程序（bench/回声对比/压测.c），每个连接送 64 字节、
# 等回声到齐再送下一条。各边轮流跑若干轮，取每秒往返的中位数；比值取逐轮之比的中位数。比的是：
#   我们的协程回声服务器（examples/回声服务器）与手写步进的写法（tests/examples/步进回声服务器.cpp），
#   asio（独立版，一个 io_context 一个线程，C++20 协程）、libuv、asyncio，和单线程的裸 epoll 循环（上限）。
# 打印比值与目标（协程 ≥ 0.9 倍步进、≥ 0.9 倍裸 epoll、≥ 1.3 倍 asio，≥ 2 倍 asyncio、≥ 0.5 倍 libuv）、
# 单个连接最少的往返数（没有连接饿死为零）、IDLE 个闲连接时每个连接的常驻内存（常驻内存比刚启动时多出的，
# 除以连接数；目标 ≤ 4 KiB），再跑调度器的基准（登记一万个闲连接时一步调度的用时，旁边是同样描述符的裸 poll）。
#
# 用法：bench/回声对比.sh
# 环境变量：ROUNDS 轮数（1 到 9，默认 3）；DURATION 每次量的秒数（1 到 30，默认 3）；
#           CONNS 空格分开的各个连接数（每个 1 到 10000，默认 "1000 10000"）；
#           IDLE 量内存时的闲连接数（1 到 10000，默认 10000）；BENCH_NO_BUILD=1 不构建，用 build/ 里已有的
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 3 1 9
bounded DURATION 3 1 30
bounded IDLE 10000 1 10000
CONNS=${CONNS:-1000 10000}
read -r -a conns_list <<<"$CONNS"
((${#conns_list[@]} >= 1 && ${#conns_list[@]} <= 4)) || { echo "CONNS 须是一到四个连接数" >&2; exit 2; }
most=$IDLE
for c in "${conns_list[@]}"; do
  [[ $c =~ ^[0-9]+$ ]] && ((c >= 1 && c <= 10000)) || { echo "CONNS 里的每个连接数须在 1 到 10000 之间" >&2; exit 2; }
  if ((c > most)); then most=$c; fi
done

bash scripts/deps.sh libasio-dev libuv1-dev python3 gcc g++
build_for_bench
ours=$build/examples/回声服务器
step=$build/tests/examples/步进回声服务器
for p in "$ours" "$step"; do [ -x "$p" ] || { echo "找不到 $p" >&2; exit 1; }; done

# 每个服务器与压测程序各要这么多个以上的描述符
ulimit -n "$(ulimit -Hn)"
(( $(ulimit -n) > most + 64 )) || { echo "描述符上限 $(ulimit -n) 不够 $most 个连接" >&2; exit 1; }

start_tmp echo

cc -O2 -pthread -o "$tmp/压测" bench/回声对比/压测.c
cc -O2 -o "$tmp/空连" bench/回声对比/空连.c
cc -O2 -o "$tmp/libuv回声" bench/回声对比/libuv回声.c -luv
cc -O2 -o "$tmp/epoll回声" bench/回声对比/epoll回声.c
g++ -std=c++20 -O2 -o "$tmp/asio回声" bench/回声对比/asio回声.cpp -pthread

# 服务器钉在 CPU 0，压测程序用另外四个核（核够时）：服务器是单线程的，压测程序不能成为瓶颈
if [ "$(nproc)" -ge 6 ] && command -v taskset >/dev/null; then
  srv_cpu=(taskset -c 0); gen_cpu=(taskset -c 1-4); gen_threads=4; pin_note="服务器钉在 CPU 0，压测程序 4 个线程钉在 CPU 1-4"
else
  srv_cpu=(); gen_cpu=(); gen_threads=2; pin_note="不钉核，压测程序 2 个线程"
fi

names=(ours step asio libuv asyncio epoll)
declare -A cmd=([ours]="$ours" [step]="$step" [asio]="$tmp/asio回声" [libuv]="$tmp/libuv回声"
  [asyncio]="python3 bench/回声对比/asyncio回声.py" [epoll]="$tmp/epoll回声")
declare -A label=([ours]="我们的协程回声服务器" [step]="我们的步进回声服务器"
  [asio]="asio $(dpkg-query -W -f='${Version}' libasio-dev 2>/dev/null | cut -d- -f1) 协程"
  [libuv]="libuv $(dpkg-query -W -f='${Version}' libuv1-dev 2>/dev/null | cut -d- -f1)"
  [asyncio]="asyncio（Python $(python3 -c 'import sys;print(sys.version.split()[0])')）"
  [epoll]="裸 epoll（C，上限）")
declare -A port=() pid=() rss0=()

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

start() { # 名：起服务器，等它接得上连接，记下此时的常驻内存
  local name=$1 p
  p=$(free_port)
  # shellcheck disable=SC2086  # asyncio 那一条是“解释器 脚本”两个词
  "${srv_cpu[@]}" ${cmd[$name]} "$p" >"$tmp/$name.out" 2>"$tmp/$name.err" &
  pids+=($!)
  pid[$name]=$!
  port[$name]=$p
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      sleep 0.2  # 探测的连接关掉、服务器回到闲着
      rss0[$name]=$(rss_kib "${pid[$name]}")
      return 0
    fi
    sleep 0.1
  done
  echo "$name 没有启动起来：" >&2; cat "$tmp/$name.err" >&2; exit 1
}
for n in "${names[@]}"; do start "$n"; done

# 闲连接的内存：每个服务器刚启动时量，IDLE 个连接各往返一次后闲着，再量一次常驻内存。
declare -A rss1=()
for n in "${names[@]}"; do
  : >"$tmp/空连.out"  # 先建好：下面的 grep 可能赶在后台进程打开它之前
  "$tmp/空连" "${port[$n]}" "$IDLE" 120 >"$tmp/空连.out" 2>"$tmp/空连.err" &
  holder=$!
  pids+=($holder)
  for _ in $(seq 600); do grep -q 就绪 "$tmp/空连.out" && break; kill -0 "$holder" 2>/dev/null || break; sleep 0.1; done
  if ! grep -q 就绪 "$tmp/空连.out"; then
    if kill -0 "$holder" 2>/dev/null; then why="一分钟内没有全接住"; else rc=0; wait "$holder" || rc=$?; why="空连以 $rc 结束"; fi
    echo "$n 没接住 $IDLE 个闲连接（$why）：$(cat "$tmp/空连.err")" >&2; exit 1
  fi
  sleep 0.3
  rss1[$n]=$(rss_kib "${pid[$n]}")
  stop "$holder"
  sleep 0.5  # 让服务器把这些连接关完
done

declare -A rates=() mins=() maxs=()
for c in "${conns_list[@]}"; do
  for r in $(seq "$ROUNDS"); do
    for n in "${names[@]}"; do
      line=$(timeout $((DURATION + 60)) "${gen_cpu[@]}" "$tmp/压测" "${port[$n]}" "$c" "$DURATION" "$gen_threads") \
        || { echo "压测 $n（$c 个连接）失败" >&2; exit 1; }
      read -r _ total rate lo hi bad <<<"$line"
      [ "$bad" = 0 ] || { echo "$n 的回声不符：$bad 次" >&2; exit 1; }
      rates[$c,$n]+="$rate "; mins[$c,$n]+="$lo "; maxs[$c,$n]+="$hi "
      sleep 0.5  # 让服务器把这批连接关完
    done
  done
done

minimum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1; }
maximum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | tail -1; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN {print (r >= g ? "达到" : "未达到")}'; }

for c in "${conns_list[@]}"; do
  echo "回声对比：$c 个并发连接，64 字节的消息，每轮每边量 $DURATION 秒（先热身 1 秒），$ROUNDS 轮取中位数；$pin_note"
  echo "$(pad 服务器 30) $(pad 每秒往返 10) $(pad 单连接最少 10) $(pad 单连接最多 10)  各轮每秒往返"
  for n in "${names[@]}"; do
    echo "$(pad "${label[$n]}" 30) $(pad "$(median <<<"${rates[$c,$n]}")" 10) $(pad "$(minimum "${mins[$c,$n]}")" 10) $(pad "$(maximum "${maxs[$c,$n]}")" 10)  ${rates[$c,$n]}"
  done
  for goal in "step 0.9" "epoll 0.9" "asio 1.3" "asyncio 2" "libuv 0.5"; do
    read -r peer g <<<"$goal"
    ratio=$(paired_median "${rates[$c,ours]}" "${rates[$c,$peer]}")
    echo "协程 / $(pad "${label[$peer]}" 28) = $ratio（目标 ≥ $g：$(verdict "$ratio" "$g")）"
  done
  lo=$(minimum "${mins[$c,ours]}")
  echo "协程服务器的单连接最少往返 $lo（目标：没有连接饿死为零：$( ((lo > 0)) && echo 达到 || echo 未达到)）"
  echo
done

echo "闲连接的内存：$IDLE 个连接各往返一次后闲着，常驻内存比刚启动时多出的除以连接数"
echo "$(pad 服务器 30) $(pad 启动时KiB 10) $(pad 闲着时KiB 10)  每个连接"
for n in "${names[@]}"; do
  per=$(awk -v a="${rss0[$n]}" -v b="${rss1[$n]}" -v k="$IDLE" 'BEGIN {printf "%.2f KiB", (b - a) / k}')
  echo "$(pad "${label[$n]}" 30) $(pad "${rss0[$n]}" 10) $(pad "${rss1[$n]}" 10)  $per"
done
per=$(awk -v a="${rss0[ours]}" -v b="${rss1[ours]}" -v k="$IDLE" 'BEGIN {printf "%.2f", (b - a) / k}')
echo "协程服务器每个闲连接 $per KiB（目标 ≤ 4：$(verdict 4 "$per")）"

echo
echo "调度器基准（$build/bench/异步调度基准）："
"$build/bench/异步调度基准" --benchmark_filter='一万个等待项' 2>/dev/null | grep -E '等待项' || true
