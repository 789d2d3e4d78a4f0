#!/usr/bin/env bash
# 由 标准库/ 的公开头文件生成参考文档（Doxygen），放在 build/docs/html/。
# 用法：scripts/docs.sh [--werror] [--serve [端口]]
#   --werror  没有注释的公开成员、注释里的错误都当错误（CI 用）
#   --serve   生成之后用我们自己的服务器在 127.0.0.1 上送它（默认端口 8000），Ctrl-C 停
set -euo pipefail
cd "$(dirname "$0")/.."
werror=NO
serve=
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) werror=FAIL_ON_WARNINGS ;;
    --serve) serve=1; if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi ;;
    *) echo "用法：scripts/docs.sh [--werror] [--serve [端口]]" >&2; exit 2 ;;
  esac
  shift
done
bash scripts/deps.sh --serve doxygen >&2
out=build/docs
mkdir -p "$out"
rm -rf "$out/html"
{ cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $out"; echo "WARN_AS_ERROR = $werror"; echo "GENERATE_TAGFILE = $out/tovra.tag"; } |
  doxygen - >&2
# 住在原生层头文件里的核心类型与入口也要在参考里（它们各自的操作与失败文字由上面的警告管着）
if [ "$werror" != NO ]; then
  for name in 字符串 字节串 列 爻 可选值 可有 可无 单元 Tovra_启动 应用初始化 子进程选项 子进程结果 子进程环境项 子进程输出接法; do
    grep -q "<name>$name</name>" "$out/tovra.tag" || { echo "参考文档里没有 $name" >&2; exit 1; }
  done
fi
echo "参考文档：$PWD/$out/html/index.html" >&2
if [ -n "$serve" ]; then
  exec bash scripts/serve.sh "$out/html" --本机 "$port"
fi
