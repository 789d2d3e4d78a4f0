#!/usr/bin/env bash
# 子进程对比：装好对照要用的 Python（scripts/deps.sh），构建，再跑 bench/子进程对比 一次。
# 它在同一次运行里交替测两边，打印各情形的中位数、比值、目标与各轮原始数值：
# /bin/true 的派生速率对 C 循环与 Python subprocess.run，256 MiB 经 cat 来回对 subprocess.run(input=…)，
# 另给壳管道的数作参考。
#
# 用法：bench/子进程对比.sh
# 环境变量：BUILD_DIR       构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1  不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS          轮数（3 到 15，默认 5）
#           SPAWNS          每轮每边派生 /bin/true 的次数（100 到 5000，默认 400）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 5 3 15
bounded SPAWNS 400 100 5000
export ROUNDS SPAWNS

bash scripts/deps.sh python3 >&2
export PYTHON=/usr/bin/python3
build_for_bench >&2
exec "$build/bench/子进程对比"
