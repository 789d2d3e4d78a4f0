#!/usr/bin/env bash
# 通道对比：两个协程经有界的通道传 COUNT 个整数（生产者送完关通道，消费者收到关掉为止），
# 同一台机器上一个进程一个线程。我们的 通道<整数>（bench/程序/通道传数.cpp）对 asio（独立版，Debian libasio-dev）
# 的 experimental::channel（bench/通道对比/asio通道.cpp，C++20 协程，co_await async_send / async_receive）。
# 两边轮流跑 ROUNDS 轮，取每秒传数的中位数，比值取逐轮之比的中位数；目标：我们 ≥ 2 倍 asio。
#
# 用法：bench/通道对比.sh
# 环境变量：COUNT 整数个数（1000 到 100000000，默认 10000000）；CAPACITY 通道容量（1 到 1000000，默认 1024）；
#           ROUNDS 轮数（1 到 9，默认 5）；BENCH_NO_BUILD=1 不构建，用 build/ 里已有的
source "$(dirname "$0")/公用.sh"
bounded COUNT 10000000 1000 100000000
bounded CAPACITY 1024 1 1000000
bounded ROUNDS 5 1 9

bash scripts/deps.sh libasio-dev g++
build_for_bench bench_channel
ours=$build/bench/通道传数
[ -x "$ours" ] || { echo "找不到 $ours" >&2; exit 1; }
start_tmp channel
g++ -std=c++20 -O2 -o "$tmp/asio通道" bench/通道对比/asio通道.cpp -pthread

expected=$(awk -v n="$COUNT" 'BEGIN {printf "%.0f", n * (n - 1) / 2}')
cpu=(); if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then cpu=(taskset -c 0); fi
declare -A rates=()
for r in $(seq "$ROUNDS"); do
  for n in ours asio; do
    if [ $n = ours ]; then prog=$ours; else prog=$tmp/asio通道; fi
    read -r ns sum < <("${cpu[@]}" "$prog" "$COUNT" "$CAPACITY")
    [ "$sum" = "$expected" ] || { echo "$n 收到的和不对：$sum（应为 $expected）" >&2; exit 1; }
    rates[$n]+="$(awk -v n="$COUNT" -v t="$ns" 'BEGIN {printf "%.0f", n / (t / 1e9)}') "
  done
done

asio_ver=$(dpkg-query -W -f='${Version}' libasio-dev 2>/dev/null | sed 's/^[0-9]*://; s/-.*//')
echo "通道对比：$COUNT 个整数经容量 $CAPACITY 的通道，两个协程一个线程，$ROUNDS 轮取中位数${cpu:+；钉在 CPU 0}"
echo "$(pad 一边 36) $(pad 每秒传数 12) 每个（纳秒）  各轮每秒传数"
for n in ours asio; do
  if [ $n = ours ]; then label="我们的 通道<整数>"; else label="asio $asio_ver experimental::channel"; fi
  m=$(median <<<"${rates[$n]}")
  echo "$(pad "$label" 36) $(pad "$m" 12) $(awk -v m="$m" 'BEGIN {printf "%.1f", 1e9 / m}')          ${rates[$n]}"
done
ratio=$(paired_median "${rates[ours]}" "${rates[asio]}")
echo "我们 / asio = $ratio（目标 ≥ 2：$(awk -v r="$ratio" 'BEGIN {print (r >= 2 ? "达到" : "未达到")}')）"
