#!/usr/bin/env bash
# 检查装好的库与 Debian 包能用：把构建好的目录（默认 build/）装到一个临时前缀，在树外配置、构建、
# 运行一个用 find_package(tovra) 的小程序（tests/安装后使用/），再用 pkg-config 编一遍；然后
# cpack -G DEB 打包，dpkg-deb -x 解开，对着解开的库再编那个小程序，并用解开的服务器程序送一个文件。
# 用法：scripts/install-check.sh [构建目录]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dir=${1:-build}
case $dir in /*) ;; *) dir=$repo/$dir ;; esac
[ -f "$dir/CMakeCache.txt" ] || { echo "没有构建好的目录：$dir（先跑 scripts/build.sh）" >&2; exit 1; }
bash scripts/deps.sh pkg-config

tmp=$(mktemp -d /tmp/tovra-install-check.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "安装检查失败：$*" >&2; exit 1; }

printf '你好，世界\n' >"$tmp/输入.txt"
expected=$'内容：你好，库\n\n字符数：6\n监听：成功'

# 对着 前缀 构建并运行那个小程序：一次用 CMake 包，一次用 pkg-config
use_library() { # 名目 前缀
  local name=$1 prefix=$2 out
  rm -rf "$tmp/user-src" "$tmp/user-build"
  cp -r "$repo/tests/安装后使用" "$tmp/user-src"
  cmake -S "$tmp/user-src" -B "$tmp/user-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
    fail "$name：find_package(tovra) 配置失败"
  cmake --build "$tmp/user-build" >/dev/null || fail "$name：用 CMake 包构建失败"
  out=$("$tmp/user-build/use_tovra" "$tmp/输入.txt") || fail "$name：小程序以非零状态结束"
  [ "$out" = "$expected" ] || fail "$name：小程序的输出不对：$out"
  # shellcheck disable=SC2046
  g++ -o "$tmp/user-pc" "$tmp/user-src/用库.cpp" \
    $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs tovra) || fail "$name：用 pkg-config 构建失败"
  out=$("$tmp/user-pc" "$tmp/输入.txt") || fail "$name：pkg-config 编出的小程序以非零状态结束"
  [ "$out" = "$expected" ] || fail "$name：pkg-config 编出的小程序输出不对：$out"
  echo "$name：CMake 包与 pkg-config 都能用"
}

cmake --install "$dir" --prefix "$tmp/prefix" >/dev/null
use_library "装到临时前缀" "$tmp/prefix"

(cd "$dir" && cpack -G DEB -B "$tmp/pkg" >/dev/null) || fail "cpack -G DEB 失败"
deb=$(ls "$tmp"/pkg/*.deb)
dpkg-deb -x "$deb" "$tmp/unpacked"
for f in usr/bin/tovra_简易网页服务器 usr/lib/cmake/tovra/tovraConfig.cmake usr/lib/pkgconfig/tovra.pc \
  usr/lib/libtovra_native.a usr/include/tovra/运行时支持库/原生/值.hpp; do
  [ -e "$tmp/unpacked/$f" ] || fail "Debian 包里没有 /$f"
done
use_library "解开的 Debian 包" "$tmp/unpacked/usr"

# 解开的服务器程序送一个文件
mkdir -p "$tmp/site"
head -c 100000 /dev/urandom >"$tmp/site/数据.bin"
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 12000))
  (cd "$tmp/site" && exec "$tmp/unpacked/usr/bin/tovra_简易网页服务器" --本机 "$port") >"$tmp/server.out" 2>"$tmp/server.err" &
  server_pid=$!
  for _ in $(seq 50); do
    grep -q '^请访问' "$tmp/server.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$server_pid" 2>/dev/null && break
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
[ -n "$server_pid" ] || fail "解开的服务器没有启动：$(cat "$tmp/server.err")"
curl -s -g --max-time 10 -o "$tmp/got.bin" "http://127.0.0.1:$port/%E6%95%B0%E6%8D%AE.bin" || fail "取文件失败"
cmp -s "$tmp/got.bin" "$tmp/site/数据.bin" || fail "解开的服务器送来的文件与原文件不同"
echo "解开的 Debian 包（$(basename "$deb")）：服务器送到的文件与原文件逐字节相同"
