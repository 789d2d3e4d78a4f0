#!/usr/bin/env bash
# 只构建服务器（不要测试与基准，构建目录 build-serve/），在给定的文件夹（默认当前文件夹）里启动它。
# 用法：scripts/serve.sh [文件夹] [--本机] [端口]
# 文件夹放在哪个位置都行：叫得出一个已有文件夹的参数就是文件夹，别的参数原样交给服务器。
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "serve.sh：$*" >&2; exit 2; }
folder=
args=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    [ -z "$folder" ] || say "只能给一个文件夹，“$folder”和“$arg”都是文件夹"
    folder=$arg
  elif [ -e "$arg" ]; then
    say "“$arg”不是文件夹"
  elif [[ $arg == */* ]]; then
    say "没有这个文件夹：“$arg”"
  else
    args+=("$arg")
  fi
done
folder=${folder:-.}
folder=$(cd "$folder" 2>/dev/null && pwd) || say "进不去文件夹“$folder”（没有权限？）"
bash "$top/scripts/deps.sh" --serve >&2
cmake -S "$top" -B "$top/build-serve" -G Ninja -DBUILD_TESTING=OFF -DTOVRA_BENCH=OFF >/dev/null
# 已经构建好时不要 ninja 的“no work to do”与查找源文件的那一行：再启动时只见服务器自己的两行。
cmake --build "$top/build-serve" --target web_server 2>&1 |
  { grep -Ev '^ninja: no work to do\.$|^\[0/[0-9]+\] Re-checking globbed directories\.\.\.$' || true; } >&2
cd "$folder"
exec "$top/build-serve/tovra_简易网页服务器" "${args[@]}"
