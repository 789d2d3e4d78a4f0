#!/usr/bin/env bash
# 装上构建和测试所需的 Debian 包；都已在就什么也不做。
# 第一个参数是 --serve 时只装构建服务器与库所需的（编译器、CMake、Ninja），不装测试与基准用的。
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
if [ "${1:-}" = --serve ]; then
  shift
else
  command -v curl >/dev/null || need+=(curl)
  command -v pkg-config >/dev/null || need+=(pkg-config)  # 测试照使用者的写法编程序
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  [ -f /usr/include/unicode/translit.h ] || need+=(libicu-dev)  # 转写用；没有也能构建
  [ -f /usr/share/zoneinfo/Asia/Kolkata ] || need+=(tzdata)    # 时间测试用各地的时区数据
fi
for extra in "$@"; do
  case "$extra" in
    wrk|nginx|strace) command -v "$extra" >/dev/null || need+=("$extra") ;;
    clang) command -v clang++ >/dev/null || need+=(clang) ;;
    *) dpkg -s "$extra" >/dev/null 2>&1 || need+=("$extra") ;;
  esac
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
