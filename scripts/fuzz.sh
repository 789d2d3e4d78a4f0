#!/usr/bin/env bash
# 构建 fuzz/ 下的 libFuzzer 目标（Clang，带 AddressSanitizer 与 UndefinedBehaviorSanitizer）并逐个跑。
# 用法：scripts/fuzz.sh [每个目标的秒数，默认 20] [目标名……，默认全部]
# 提交的种子在 fuzz/语料/<目标>/，只读；跑出来的新输入放在 build-fuzz/语料/<目标>/，
# 找到的毛病写成 build-fuzz/崩溃/<目标>-…，脚本以非零状态结束。
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
bash scripts/deps.sh clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTOVRA_FUZZ=ON -DTOVRA_SANITIZE=ON -DTOVRA_WERROR=ON \
  -DBUILD_TESTING=OFF -DTOVRA_BENCH=OFF >/dev/null
cmake --build build-fuzz --target tovra_fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
rm -rf build-fuzz/崩溃
mkdir -p build-fuzz/崩溃 build-fuzz/日志
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/语料/$t"
  log="build-fuzz/日志/$t.txt"
  echo "== $t（${seconds} 秒）"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/崩溃/$t-" "build-fuzz/语料/$t" "fuzz/语料/$t" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|INFO: seed corpus)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "$t 找到了毛病（状态 $status）：$(ls build-fuzz/崩溃/ 2>/dev/null | tr '\n' ' ')" >&2
    exit 1
  fi
done
