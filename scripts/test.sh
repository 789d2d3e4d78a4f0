#!/usr/bin/env bash
# 构建并跑全部测试。用法：scripts/test.sh [--sanitize | --release] [--clang] [--slow]
# 标着 slow 的测试（对着服务器等满真实的五秒、六十秒超时）平常跳过；--slow 时与其余的一起并行跑。
set -euo pipefail
cd "$(dirname "$0")/.."
build=()
dir=build
select=(-LE slow)
for arg in "$@"; do
  case "$arg" in
    --sanitize) build+=(--sanitize); dir=build-asan ;;
    --release) build+=(--release); dir=build-release ;;
    --clang) build+=(--clang); clang=1 ;;
    --slow) select=() ;;
    *) echo "用法：scripts/test.sh [--sanitize | --release] [--clang] [--slow]" >&2; exit 2 ;;
  esac
done
[ -n "${clang:-}" ] && dir="$dir-clang"
bash scripts/build.sh "${build[@]}"
ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$(nproc)" "${select[@]}"
