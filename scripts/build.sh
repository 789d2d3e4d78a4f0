#!/usr/bin/env bash
# 配置并构建。用法：scripts/build.sh [--sanitize | --release] [--clang]
# 构建目录：build/，--sanitize 时 build-asan/，--release 时 build-release/（-O3，打包的人用的构建类型）；
# --clang 用 clang++，目录名加 -clang（build-clang/、build-asan-clang/）。警告一律当错误（TOVRA_WERROR）。
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=()
bench=ON  # 基准默认不构建；我们自己的构建带上它（消毒构建除外），CI 与 bench/ 的脚本用的就是这些
compiler=g++
for arg in "$@"; do
  case "$arg" in
    --sanitize) dir=build-asan; bench=OFF; flags+=(-DTOVRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --release) dir=build-release; flags+=(-DCMAKE_BUILD_TYPE=Release) ;;
    --clang) compiler=clang++ ;;
    *) echo "用法：scripts/build.sh [--sanitize | --release] [--clang]" >&2; exit 2 ;;
  esac
done
if [ "$compiler" = clang++ ]; then
  bash scripts/deps.sh clang libclang-rt-14-dev
  dir="$dir-clang"
else
  bash scripts/deps.sh
fi
CXX="$compiler" cmake -S . -B "$dir" -G Ninja -DTOVRA_WERROR=ON -DTOVRA_BENCH=$bench "${flags[@]}" >/dev/null
cmake --build "$dir"
