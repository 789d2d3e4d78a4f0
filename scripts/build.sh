#!/usr/bin/env bash
# 配置并构建。用法：scripts/build.sh [--sanitize]；构建目录为 build/ 或 build-asan/。
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags+=(-DTOVRA_SANITIZE=ON -DTOVRA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
