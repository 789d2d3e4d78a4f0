#!/usr/bin/env bash
# 转写对比：同一份中文散文（默认 8 MiB，由 转写基准 用固定的常用字表造出），
# 我们的 Tovra_字符串转无调拼音 对 ICU 自己的命令行工具 uconv -x "Any-Latin; Latin-ASCII"
# 和 node 上的 npm 包 pinyin-pro，三边轮流跑若干轮取中位数。
# 每边都是一个进程，从读文件到写出结果整个计时（GNU time 的墙钟秒数与峰值常驻内存）。
# 打印 MiB/s、我们与两边之比和目标、峰值内存及它与文字大小之比；核对我们的输出与 uconv 的字母逐字节相同；
# 最后跑 JSON字符串基准（64 MiB 带转义的字面量对同样字节的 memcpy）。
#
# 用法：bench/转写对比.sh
# 环境变量：BUILD_DIR       构建目录（默认 build，用 scripts/build.sh 构建；别的目录用 cmake 构建）
#           BENCH_NO_BUILD=1 不构建，直接用 BUILD_DIR 里已有的程序
#           ROUNDS          轮数（1 到 5，默认 3）
#           SIZE_MIB        文字的 MiB 数（1 到 64，默认 8）
source "$(dirname "$0")/公用.sh"
bounded ROUNDS 3 1 5
bounded SIZE_MIB 8 1 64

# 只按命令缺什么装什么：有的机器上的 node 自带 npm，那里 Debian 的 npm 包装不上。
extras=()
command -v uconv >/dev/null || extras+=(icu-devtools)
command -v node >/dev/null || extras+=(nodejs)
command -v npm >/dev/null || extras+=(npm)
[ -x /usr/bin/time ] || extras+=(time)
bash scripts/deps.sh "${extras[@]}"
build_for_bench
ours=$build/bench/转写基准
json=$build/bench/JSON字符串基准
for f in "$ours" "$json"; do [ -x "$f" ] || { echo "找不到基准程序：$f" >&2; exit 1; }; done

start_tmp translit
text=$tmp/文字.txt
"$ours" 生成 "$text" "$SIZE_MIB"
bytes=$(stat -c %s "$text")

# pinyin-pro 的版本与完整性摘要由 package-lock.json 钉住；npm ci 核对摘要，不跑包的安装脚本。
mkdir "$tmp/js"
cp bench/拼音对比/package.json bench/拼音对比/package-lock.json bench/拼音对比/转拼音.js "$tmp/js/"
(cd "$tmp/js" && npm ci --ignore-scripts --no-audit --no-fund --silent)

sides=(ours uconv pinyin-pro)
run_side() {  # 跑一边，在 $tmp/时间.$1 里追加一行“秒 峰值KiB”
  local side=$1 out=$tmp/结果.$1
  case $side in
    ours) /usr/bin/time -f '%e %M' -o "$tmp/t" "$ours" 转写 "$text" "$out" >"$tmp/ours.txt" ;;
    uconv) /usr/bin/time -f '%e %M' -o "$tmp/t" uconv -f utf-8 -t utf-8 -x "Any-Latin; Latin-ASCII" -o "$out" "$text" ;;
    pinyin-pro) /usr/bin/time -f '%e %M' -o "$tmp/t" node "$tmp/js/转拼音.js" "$text" "$out" >/dev/null ;;
  esac
  tail -n 1 "$tmp/t" >>"$tmp/时间.$side"
}

echo "文字：$bytes 字节（$SIZE_MIB MiB），$ROUNDS 轮，每轮三边的次序轮换"
for ((r = 0; r < ROUNDS; r++)); do
  for ((k = 0; k < 3; k++)); do run_side "${sides[(r + k) % 3]}"; done
  echo "第 $((r + 1)) 轮：$(for s in "${sides[@]}"; do printf '%s %ss  ' "$s" "$(tail -n 1 "$tmp/时间.$s" | cut -d' ' -f1)"; done)"
done

read -r _ _ service <"$tmp/ours.txt"
[ "$service" = 1 ] || echo "注意：我们这边没有用上 ICU（构建时没有找到，或设了 TOVRA_TRANSLIT_FALLBACK），下面的比较没有意义"
if tr -cd 'A-Za-z0-9' <"$tmp/结果.uconv" | tr 'A-Z' 'a-z' | cmp -s - "$tmp/结果.ours"; then
  echo "核对：我们的输出与 uconv 输出里的字母数字（小写）逐字节相同"
else
  echo "核对：我们的输出与 uconv 输出里的字母数字不同！"
fi

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
declare -A secs best peak
for s in "${sides[@]}"; do
  secs[$s]=$(cut -d' ' -f1 "$tmp/时间.$s" | median)
  best[$s]=$(cut -d' ' -f1 "$tmp/时间.$s" | sort -g | head -n 1)
  peak[$s]=$(cut -d' ' -f2 "$tmp/时间.$s" | sort -g | tail -n 1)
done
echo
printf '%-12s %10s %10s %10s %14s %10s\n' 一边 秒中位 MiB/s 最快秒 峰值内存MiB 内存/文字
for s in "${sides[@]}"; do
  awk -v n="$s" -v t="${secs[$s]}" -v f="${best[$s]}" -v k="${peak[$s]}" -v b="$bytes" \
    'BEGIN {printf "%-12s %10.2f %10.3f %10.2f %14.1f %10.2f\n", n, t, b / 1048576 / t, f, k / 1024, k * 1024 / b}'
done
echo
# 机器忙时各轮差得多：中位数之比之外也给最快一轮之比
for peer in uconv:0.9 pinyin-pro:1.0; do
  p=${peer%%:*} goal=${peer##*:}
  awk -v p="$p" -v a="${secs[ours]}" -v b="${secs[$p]}" -v fa="${best[ours]}" -v fb="${best[$p]}" -v g="$goal" \
    'BEGIN {r = b / a; printf "我们/%-10s 速度之比 %.2f（最快一轮之比 %.2f；目标 ≥ %.1f）：%s\n", p, r, fb / fa, g, (r >= g ? "达到" : "未达到")}'
done
echo
echo "JSON 字面量：解码的吞吐与同样字节的 memcpy（bytes_per_second）"
"$json" --benchmark_min_time=0.5
