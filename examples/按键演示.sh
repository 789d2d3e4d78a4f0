#!/usr/bin/env bash
# 在 tmux 的一个窗格里跑按键示例给人看：用 send-keys 敲一串键再按 q；再跑一次，从外面发 SIGTERM。
# 每次结束后在同一个 shell 里看退出状态和终端设置（echo、icanon 前面没有减号即已复原），最后印出抓下的窗格。
#
# 用法：examples/按键演示.sh
# 环境变量：BUILD_DIR 构建目录（默认 build）；BUILD_NO_BUILD=1 不构建，直接用已有的程序
source "$(dirname "$0")/../bench/公用.sh"  # 严格模式、区域设置、仓库根目录与 BUILD_DIR 的默认值
bash scripts/deps.sh tmux
BENCH_NO_BUILD=${BUILD_NO_BUILD:-0} build_for_bench >/dev/null  # 别的 BUILD_DIR 也构建它自己
prog=$build/examples/按键
[ -x "$prog" ] || { echo "没有 $prog：先构建" >&2; exit 1; }

sock=keys-demo.$$
t() { tmux -u -L "$sock" -f /dev/null "$@"; }
trap 't kill-server 2>/dev/null || true' EXIT
t new-session -d -s demo -x 110 -y 45 "env PS1='$ ' bash --norc --noprofile"

# 等窗格里至少有这么多行（默认一行）含这段文字，最多五秒。
wait_for() {
  for _ in $(seq 100); do
    [ "$(t capture-pane -p -t demo | grep -cF -- "$1")" -ge "${2:-1}" ] && return 0
    sleep 0.05
  done
  echo "等不到：$1" >&2
  t capture-pane -p -t demo >&2
  exit 1
}
# 一个键一个键地敲，中间停一下：单独的 Esc 不与下一个键连成一个序列。
press() {
  for key in "$@"; do
    t send-keys -t demo "$key"
    sleep 0.1
  done
}
show='echo "退出状态 $?"; stty -a | grep -ow -- "-\?echo\|-\?icanon" | tr "\n" " "; echo'

wait_for '$'
t send-keys -t demo "$prog" Enter
wait_for 'q 结束'
press a Up Down Left Right Enter BSpace Escape Tab Home DC F1 C-a M-x
t send-keys -t demo -l '中'
sleep 0.1
press q
t send-keys -t demo "$show" Enter
wait_for '退出状态 0'

# 第二次：开着原始模式时被 SIGTERM 结束，终端照样复原，退出状态是 128+15。
t send-keys -t demo "$prog" Enter
wait_for 'q 结束' 2
shell=$(t display-message -p -t demo '#{pane_pid}')
child=$(cat "/proc/$shell/task/$shell/children")
press Up
kill -TERM $child
t send-keys -t demo "$show" Enter
wait_for '退出状态 143'
sleep 0.2
t capture-pane -p -t demo | awk '{ line[NR] = $0 } NF { last = NR } END { for (i = 1; i <= last; i++) print line[i] }'
