#!/usr/bin/env bash
# 构建服务器，并在给定文件夹（默认当前文件夹）里启动它。用法：scripts/serve.sh [文件夹] [--本机] [端口]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-.}"
[ $# -gt 0 ] && shift
bash "$top/scripts/build.sh" >&2
cd "$folder"
exec "$top/build/tovra_简易网页服务器" "$@"
