#!/usr/bin/env bash
# Decode speed of the image kit against peer tools, measured in the same run:
# djpeg (libjpeg-turbo), vipsthumbnail (libvips, one thread like ours) and
# ImageMagick's convert. Prints mean times and our ratio to each peer.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$(cd "$build" && pwd)/bench-data"
mkdir -p "$data"
ours="$build/bench-tools/decode_once"
IM=/usr/bin/convert
# Photo-like inputs of our own making.
[ -f "$data/photo-6000x4000.jpg" ] || $IM -size 6000x4000 plasma:fractal -blur 0x1 -quality 92 "$data/photo-6000x4000.jpg"
[ -f "$data/photo-prog-q100.jpg" ] || $IM "$data/photo-6000x4000.jpg" -interlace JPEG -quality 100 "$data/photo-prog-q100.jpg"
[ -f "$data/photo-24mp.png" ] || $IM "$data/photo-6000x4000.jpg" "$data/photo-24mp.png"

export VIPS_CONCURRENCY=1
csv="$data/results.csv"
run() { # name, command...
  local name=$1; shift
  hyperfine --style none --warmup 1 --runs "${RUNS:-10}" --export-csv "$data/one.csv" "$*" >/dev/null 2>&1
  local mean
  mean=$(awk -F, 'NR==2 {printf "%.1f", $2 * 1000}' "$data/one.csv")
  echo "$name,$mean" >> "$csv"
  printf '  %-44s %8s ms\n' "$name" "$mean"
}
: > "$csv"
J="$data/photo-6000x4000.jpg"; P="$data/photo-prog-q100.jpg"; N="$data/photo-24mp.png"
echo "decode (mean of ${RUNS:-10} runs, one thread):"
run ours-jpeg-full            "$ours $J"
run djpeg-jpeg-full           "djpeg -outfile /dev/null $J"
run ours-jpeg-fit             "$ours $J --fit 1920x1080"
run djpeg-scale-1/2           "djpeg -scale 1/2 -outfile /dev/null $J"
run ours-jpeg-fit-to-jpeg     "$ours $J --fit 1920x1080 --out $data/o1.jpg"
run vipsthumbnail-fit-to-jpeg "vipsthumbnail $J --size 1920x1080 -o $data/o2.jpg"
run convert-resize-to-jpeg    "$IM $J -resize 1920x1080 $data/o3.jpg"
run ours-prog-full            "$ours $P"
run djpeg-prog-full           "djpeg -outfile /dev/null $P"
run ours-prog-fit             "$ours $P --fit 1920x1080"
run djpeg-prog-scale-1/2      "djpeg -scale 1/2 -outfile /dev/null $P"
run ours-png-24mp             "$ours $N"
run convert-png-24mp          "$IM $N -depth 8 rgba:/dev/null"

ratio() { awk -F, -v a="$1" -v b="$2" '$1==a {x=$2} $1==b {y=$2} END {printf "  %-28s / %-28s = %.2f\n", a, b, x / y}' "$csv"; }
echo "ratios (ours / peer; below 1 is faster):"
ratio ours-jpeg-full djpeg-jpeg-full
ratio ours-jpeg-fit djpeg-scale-1/2
ratio ours-jpeg-fit-to-jpeg vipsthumbnail-fit-to-jpeg
ratio ours-jpeg-fit-to-jpeg convert-resize-to-jpeg
ratio ours-prog-full djpeg-prog-full
ratio ours-prog-fit djpeg-prog-scale-1/2
ratio ours-png-24mp convert-png-24mp

# The same decodes inside one process, without library loading and process start.
if [ -x "$build/bench/imagekit_bench" ]; then
  echo "in-process (Google Benchmark):"
  BENCH_JPEG="$J" BENCH_JPEG_PROGRESSIVE="$P" BENCH_PNG="$N" "$build/bench/imagekit_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(Decode|Benchmark)'
fi
