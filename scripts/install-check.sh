#!/usr/bin/env bash
# 检查装好的库与 Debian 包能用：把构建好的目录（默认 build/）装到一个临时前缀，在树外配置、构建、
# 运行一个用 find_package(tovra) 的小程序（tests/安装后使用/），再用 pkg-config 编一遍；然后
# cpack -G DEB 打出 tovra 与 tovra-dev，dpkg-deb -x 解开，对着解开的库再编那个小程序，并用解开的服务器
# 程序送一个文件。是 root 时再真装一遍：dpkg -i 两个包，PATH 上的服务器送一个文件，树外的小程序对着
# 系统里的包构建；dpkg -r 之后包里的东西一样不剩。出了什么事都在退出时卸掉、删掉临时文件夹。
# 用法：scripts/install-check.sh [构建目录]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dir=${1:-build}
case $dir in /*) ;; *) dir=$repo/$dir ;; esac
[ -f "$dir/CMakeCache.txt" ] || { echo "没有构建好的目录：$dir（先跑 scripts/build.sh）" >&2; exit 1; }
bash scripts/deps.sh pkg-config file curl lintian
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$dir/CMakeCache.txt")
[ -n "$libdir" ] || libdir=lib

tmp=$(mktemp -d /tmp/tovra-install-check.XXXXXX)
server_pid=
installed=
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
cleanup() {
  stop_server
  if [ -n "$installed" ]; then dpkg -r tovra-dev tovra >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "安装检查失败：$*" >&2; exit 1; }

printf '你好，世界\n' >"$tmp/输入.txt"
expected=$'内容：你好，库\n\n字符数：6\n监听：成功'

# 照使用者的写法用 pkg-config 编一个程序：g++ -o 程序 源文件 $(pkg-config --cflags --libs tovra)。前缀为空：系统里装好的包
pc_build() { # 前缀 程序 源文件 [g++ 的别的参数…]
  local prefix=$1 out=$2 src=$3
  shift 3
  # shellcheck disable=SC2046
  g++ "$@" -o "$out" "$src" $(PKG_CONFIG_PATH="${prefix:+$prefix/$libdir/pkgconfig}" pkg-config --cflags --libs tovra)
}

# 文档 里 标题 那一节起第 n 个 ```语言 代码块的内容
doc_block() { # 文档 标题的正则 语言 n
  awk -v h="$2" -v fence="\`\`\`$3" -v n="$4" \
    '$0 ~ h {f = 1} f && $0 == fence && ++k == n {c = 1; next} c && $0 == "```" {exit} c' "$1"
}

# 文档里的 CMakeLists.txt 原样放进一个新文件夹，旁边是它要的源文件，对着 前缀 配置、构建；答构建目录
cmake_recipe() { # 名目 CMakeLists.txt 的内容 前缀 源文件…
  local name=$1 lists=$2 prefix=$3 d
  shift 3
  d=$(mktemp -d "$tmp/recipe.XXXXXX")
  printf '%s\n' "$lists" >"$d/CMakeLists.txt"
  cp "$@" "$d/"
  cmake -S "$d" -B "$d/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$d/configure.out" 2>&1 ||
    fail "$name：照文档里的 CMakeLists.txt 配置失败：$(cat "$d/configure.out")"
  cmake --build "$d/build" >"$d/build.out" 2>&1 || fail "$name：照文档里的 CMakeLists.txt 构建失败：$(cat "$d/build.out")"
  echo "$d/build"
}

# 对着 前缀 构建并运行那个小程序：一次用 CMake 包，一次用 pkg-config。前缀为空：系统里装好的包
use_library() { # 名目 前缀
  local name=$1 prefix=$2 out
  rm -rf "$tmp/user-src" "$tmp/user-build"
  cp -r "$repo/tests/安装后使用" "$tmp/user-src"
  cmake -S "$tmp/user-src" -B "$tmp/user-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null ||
    fail "$name：find_package(tovra) 配置失败"
  cmake --build "$tmp/user-build" >/dev/null || fail "$name：用 CMake 包构建失败"
  out=$("$tmp/user-build/use_tovra" "$tmp/输入.txt") || fail "$name：小程序以非零状态结束"
  [ "$out" = "$expected" ] || fail "$name：小程序的输出不对：$out"
  pc_build "$prefix" "$tmp/user-pc" "$tmp/user-src/用库.cpp" || fail "$name：用 pkg-config 构建失败"
  out=$("$tmp/user-pc" "$tmp/输入.txt") || fail "$name：pkg-config 编出的小程序以非零状态结束"
  [ "$out" = "$expected" ] || fail "$name：pkg-config 编出的小程序输出不对：$out"
  echo "$name：CMake 包与 pkg-config 都能用"
}

cmake --install "$dir" --prefix "$tmp/prefix" >/dev/null
use_library "装到临时前缀" "$tmp/prefix"

# 在 文件夹 里启动 服务器程序（--本机，随机端口，占了就换一个），定下 server_pid 与 port
start_server() { # 名目 服务器程序 文件夹
  local name=$1 server=$2 site=$3
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 12000))
    (cd "$site" && exec "$server" --本机 "$port") >"$tmp/server.out" 2>"$tmp/server.err" &
    server_pid=$!
    for _ in $(seq 50); do
      grep -q '^请访问' "$tmp/server.out" 2>/dev/null && break
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$server_pid" 2>/dev/null && return 0
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  done
  fail "$name：服务器没有启动：$(cat "$tmp/server.err")"
}

# 服务器程序在一个临时文件夹里送一个文件，逐字节比对
serve_one_file() { # 名目 服务器程序
  local name=$1 server=$2
  rm -rf "$tmp/site" && mkdir -p "$tmp/site"
  head -c 100000 /dev/urandom >"$tmp/site/数据.bin"
  start_server "$name" "$server" "$tmp/site"
  curl -s -g --max-time 10 -o "$tmp/got.bin" "http://127.0.0.1:$port/%E6%95%B0%E6%8D%AE.bin" || fail "$name：取文件失败"
  cmp -s "$tmp/got.bin" "$tmp/site/数据.bin" || fail "$name：服务器送来的文件与原文件不同"
  stop_server
  echo "$name：服务器送到的文件与原文件逐字节相同"
}

# 入门页的六个程序（docs/示例/）对着装好的库构建并运行：页上的代码不会烂掉
tutorial() { # 名目 前缀 服务器程序
  local name=$1 prefix=$2 server=$3 b="$tmp/tutorial" out
  rm -rf "$b" && mkdir -p "$b"
  for src in "$repo"/docs/示例/*.cpp; do
    pc_build "$prefix" "$b/$(basename "$src" .cpp)" "$src" -O1 || fail "$name：入门的 $(basename "$src") 编不过"
  done
  # 回声：系统挑端口，送一句，原样回来
  "$b/回声" 0 >"$b/回声.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do grep -q '^回声服务器在' "$b/回声.out" && break; sleep 0.1; done
  port=$(sed -n 's/^回声服务器在 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$b/回声.out")
  [ -n "$port" ] || fail "$name：入门的回声服务器没有启动：$(cat "$b/回声.out")"
  out=$(exec 3<>"/dev/tcp/127.0.0.1/$port" && printf '你好，回声' >&3 && timeout 5 head -c 15 <&3) || true
  [ "$out" = '你好，回声' ] || fail "$name：入门的回声服务器答的是“$out”"
  stop_server
  # 下载：从装好的服务器取一个文件
  rm -rf "$tmp/site" && mkdir -p "$tmp/site" && head -c 300000 /dev/urandom >"$tmp/site/大.bin"
  start_server "$name" "$server" "$tmp/site"
  out=$(cd "$b" && ./下载 "http://127.0.0.1:$port/%E5%A4%A7.bin" 取到.bin) || fail "$name：入门的下载失败"
  cmp -s "$b/取到.bin" "$tmp/site/大.bin" || fail "$name：入门的下载取到的文件不对"
  (cd "$b" && ./下载 "http://127.0.0.1:$port/没有" x 2>"$b/下载.err") && fail "$name：下载 404 时以 0 结束"
  grep -q '^服务器答 404 Not Found$' "$b/下载.err" || fail "$name：下载 404 时说的是：$(cat "$b/下载.err")"
  stop_server
  # 数条目：三个文件；没有的文件夹以 1 结束并说出 ls 的状态
  mkdir -p "$b/夹" && touch "$b/夹/甲" "$b/夹/乙" "$b/夹/丙"
  out=$("$b/数条目" "$b/夹") || fail "$name：入门的数条目失败"
  [ "$out" = "$b/夹 里有 3 个条目" ] || fail "$name：数条目说的是“$out”"
  "$b/数条目" "$b/没有" 2>"$b/数条目.err" && fail "$name：数条目对没有的文件夹以 0 结束"
  grep -q '^ls 的退出状态：2$' "$b/数条目.err" || fail "$name：数条目的失败说明：$(cat "$b/数条目.err")"
  # 按键：不是终端时照样逐个读键；紧跟着 Esc 到的字节都算它的序列，所以序列之后停一下
  out=$({ printf 'a中\x1b[A'; sleep 0.3; printf 'qz'; } | "$b/按键")
  [ "$out" = $'61\r\ne4 b8 ad\r\n1b 5b 41\r' ] || fail "$name：入门的按键写出的是：$(printf '%s' "$out" | od -An -c)"
  # 求和：清单算对、结果写进要新建的文件夹；读不了的文件说一行系统的原因，状态 1
  printf '苹果, 3, 1.5\nBanana, 2, 0.1\n\n# 备注\n  Cherry , 10, 0.25\n' >"$b/清单.txt"
  out=$(cd "$b" && ./求和 清单.txt 结果/合计.txt) || fail "$name：入门的求和以非零状态结束"
  [ "$out" = $'苹果：4.5\nbanana：0.2\ncherry：2.5\n合计：7.2' ] || fail "$name：入门的求和写的是“$out”"
  [ "$(cat "$b/结果/合计.txt")" = '合计：7.2' ] || fail "$name：入门的求和写进文件的不对"
  (cd "$b" && ./求和 没有.txt 2>"$b/求和.err") && fail "$name：求和读不了文件时以 0 结束"
  [ "$(cat "$b/求和.err")" = '求和：读不了 没有.txt：No such file or directory' ] ||
    fail "$name：求和读不了文件时说的是：$(cat "$b/求和.err")"
  # 送文件：一个大的（从文件一块块送）、一个小的（一次读满），连上就送，逐字节比对
  for size in 300000 100; do
    head -c "$size" /dev/urandom >"$b/送的.bin"
    (cd "$b" && exec ./送文件 送的.bin 0) >"$b/送文件.out" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do grep -q '^送文件在' "$b/送文件.out" && break; sleep 0.1; done
    port=$(sed -n 's/^送文件在 127\.0\.0\.1:\([0-9]*\)，.*$/\1/p' "$b/送文件.out")
    [ -n "$port" ] || fail "$name：入门的送文件没有启动：$(cat "$b/送文件.out")"
    (exec 3<>"/dev/tcp/127.0.0.1/$port" && timeout 5 cat <&3 >"$b/收到.bin") || true
    cmp -s "$b/收到.bin" "$b/送的.bin" || fail "$name：入门的送文件送来的 $size 字节不对"
    stop_server
  done
  # README“五分钟用上库”里的两段程序（应用初始化、自己的 main），用 pkg-config 编
  printf '你好，世界' >"$b/问候.txt"
  doc_block "$repo/README.md" '^## 五分钟用上库' cpp 1 >"$b/程序.cpp"
  doc_block "$repo/README.md" '^## 五分钟用上库' cpp 2 >"$b/自己的main.cpp"
  for prog in 程序 自己的main; do
    pc_build "$prefix" "$b/$prog" "$b/$prog.cpp" || fail "$name：README 里五分钟的 $prog.cpp 编不过"
    out=$(cd "$b" && "./$prog") || fail "$name：README 里五分钟的 $prog.cpp 以非零状态结束"
    [ "$out" = '你好，库' ] || fail "$name：README 里五分钟的 $prog.cpp 写的是“$out”"
  done
  echo "$name：入门的六个程序与 README 里的两段都编得过、跑得对"
}

# 文档里的 CMakeLists.txt（带 cmake_minimum_required）原样照抄，对着装到 前缀 的库构建，程序照样跑
cmake_recipes() { # 名目 前缀
  local name=$1 prefix=$2 b="$tmp/tutorial" d out lists
  lists=$(doc_block "$repo/README.md" '^## 五分钟用上库' cmake 1)
  [ "$lists" = "$(doc_block "$repo/docs/库作为包.md" '^# 库作为包' cmake 1)" ] ||
    fail "库作为包页上的 CMakeLists.txt 与 README 的不同"
  d=$(cmake_recipe "$name：README" "$lists" "$prefix" "$b/程序.cpp")
  out=$(cd "$b" && "$d/你好") || fail "$name：照 README 的 CMakeLists.txt 构建的程序以非零状态结束"
  [ "$out" = '你好，库' ] || fail "$name：照 README 的 CMakeLists.txt 构建的程序写的是“$out”"
  d=$(cmake_recipe "$name：入门" "$(doc_block "$repo/docs/入门.md" '^# 入门' cmake 1)" "$prefix" "$repo/docs/示例/回声.cpp")
  [ -x "$d/回声" ] || fail "$name：照入门页的 CMakeLists.txt 没有做出 回声"
  # 库作为包页上自己写 main 的那段
  doc_block "$repo/docs/库作为包.md" '^# 库作为包' cpp 1 >"$b/包页的main.cpp"
  pc_build "$prefix" "$b/包页的main" "$b/包页的main.cpp" || fail "$name：库作为包页上自己写 main 的程序编不过"
  out=$("$b/包页的main" | head -1) || true
  [ "$out" = '你好，库' ] || fail "$name：库作为包页上自己写 main 的程序写的是“$out”"
  echo "$name：README、入门与库作为包页上的 CMakeLists.txt 与程序照抄都构建得出、跑得对"
}

(cd "$dir" && cpack -G DEB -B "$tmp/pkg" >/dev/null) || fail "cpack -G DEB 失败"
server_deb=$(ls "$tmp"/pkg/tovra_*.deb)
dev_deb=$(ls "$tmp"/pkg/tovra-dev_*.deb)
for deb in "$server_deb" "$dev_deb"; do dpkg-deb -x "$deb" "$tmp/unpacked"; done
for f in usr/bin/tovra_简易网页服务器 usr/bin/tovra-simple-http-server usr/share/doc/tovra/copyright \
  usr/share/doc/tovra/changelog.gz usr/share/doc/tovra-dev/copyright usr/share/doc/tovra-dev/changelog.gz \
  usr/share/man/man1/tovra_简易网页服务器.1.gz usr/share/man/man1/tovra-simple-http-server.1.gz \
  usr/bin/tovra_并发网页服务器 usr/bin/tovra-http-server \
  usr/share/man/man1/tovra_并发网页服务器.1.gz usr/share/man/man1/tovra-http-server.1.gz \
  usr/share/lintian/overrides/tovra \
  "usr/$libdir/cmake/tovra/tovraConfig.cmake" "usr/$libdir/pkgconfig/tovra.pc" "usr/$libdir/libtovra_native.a" \
  usr/include/tovra/运行时支持库/原生/值.hpp; do
  [ -e "$tmp/unpacked/$f" ] || fail "Debian 包里没有 /$f"
done
file "$tmp/unpacked/usr/bin/tovra_简易网页服务器" | grep -q ', stripped' || fail "包里的服务器程序没有去掉符号"
# lintian：错误、警告与提示（维护者、描述、变更记录、手册页、加固、静态库的调试信息……）一条也不许有；
# 非阿斯基的程序名由包里的说明（usr/share/lintian/overrides/tovra）盖过，说明写着为什么
LANG=C.UTF-8 lintian --display-info --fail-on error,warning,info "$server_deb" "$dev_deb" >"$tmp/lintian.out" 2>&1 ||
  fail "lintian 报出了：$(grep -v '^running with root' "$tmp/lintian.out")"
echo "lintian：两个包都没有错误、警告与提示"
use_library "解开的 Debian 包" "$tmp/unpacked/usr"
serve_one_file "解开的 Debian 包" "$tmp/unpacked/usr/bin/tovra_简易网页服务器"
serve_one_file "解开的 Debian 包里阿斯基的名字" "$tmp/unpacked/usr/bin/tovra-simple-http-server"
serve_one_file "解开的 Debian 包里的并发网页服务器" "$tmp/unpacked/usr/bin/tovra-http-server"
tutorial "装到临时前缀" "$tmp/prefix" "$tmp/prefix/bin/tovra_简易网页服务器"
cmake_recipes "装到临时前缀" "$tmp/prefix"

# 真装一遍。要 root；系统里本来就装着 tovra 时不碰它。几个检查同时跑时一个一个来。
if [ "$(id -u)" -ne 0 ]; then
  echo "不是 root：跳过 dpkg -i 与 dpkg -r 的检查"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Status}\n' tovra tovra-dev 2>/dev/null | grep -qv '^not-installed$'; then
  echo "系统里已经装着 tovra 或 tovra-dev：跳过 dpkg -i 与 dpkg -r 的检查，不动它"
  exit 0
fi
exec 9>/tmp/tovra-install-check.lock
flock -w 300 9 || fail "等不到别的安装检查结束"
# apt 可能正被别人用着：dpkg 的锁占着时等一会儿再试
with_dpkg() {
  for _ in $(seq 60); do
    if "$@" >"$tmp/dpkg.out" 2>&1; then return 0; fi
    grep -qi 'lock' "$tmp/dpkg.out" || { cat "$tmp/dpkg.out" >&2; return 1; }
    sleep 2
  done
  cat "$tmp/dpkg.out" >&2
  return 1
}
installed=1
with_dpkg dpkg -i "$server_deb" "$dev_deb" || fail "dpkg -i 失败"
[ "$(command -v tovra_简易网页服务器)" = /usr/bin/tovra_简易网页服务器 ] ||
  fail "装好之后 PATH 上找不到 /usr/bin/tovra_简易网页服务器"
serve_one_file "dpkg -i 装好的包" tovra_简易网页服务器
serve_one_file "dpkg -i 装好的包，阿斯基的名字" tovra-simple-http-server
serve_one_file "dpkg -i 装好的包，并发网页服务器" tovra_并发网页服务器
serve_one_file "dpkg -i 装好的包，并发网页服务器的阿斯基名字" tovra-http-server
LANG=C.UTF-8 man -w tovra-simple-http-server >/dev/null 2>&1 || fail "装好之后 man 找不到 tovra-simple-http-server 的手册页"
use_library "dpkg -i 装好的包" ""
tutorial "dpkg -i 装好的包" "" tovra_简易网页服务器
with_dpkg dpkg -r tovra-dev tovra || fail "dpkg -r 失败"
installed=
left=$(for deb in "$server_deb" "$dev_deb"; do dpkg-deb -c "$deb"; done | awk '{print substr($6, 2)}' |
  while read -r f; do
    if [ -d "$f" ]; then case $f in *tovra*) echo "$f" ;; esac; elif [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi
  done)
[ -z "$left" ] || fail "dpkg -r 之后还留着：$left"
dpkg-query -W -f='${db:Status-Status}\n' tovra tovra-dev 2>/dev/null | grep -qv '^not-installed$' &&
  fail "dpkg -r 之后 dpkg 仍记着 tovra"
echo "dpkg -i、PATH 上的服务器、树外构建、dpkg -r：都对，卸掉之后什么也没留下"
