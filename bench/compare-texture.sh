#!/usr/bin/env bash
# The texture's RefreshCache of a 24-megapixel picture (to 1920 x 1080 and 400 x 300)
# against `vips resize` of the same picture, both on one thread, in the same run.
# vips reads the decoded picture from its own uncompressed file with four bands (our
# render bitmap is 32-bit), so neither side pays for decoding; vips's start-up and
# file opening (timed with a 16 x 16 crop) is subtracted for the second ratio.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$build/bench-data"
mkdir -p "$data"
ours="$build/bench/texture_bench"
IM=/usr/bin/convert
J="$data/photo-6000x4000.jpg"
V="$data/photo-6000x4000-rgba.v"
[ -f "$J" ] || $IM -size 6000x4000 plasma:fractal -blur 0x1 -quality 92 "$J"
[ -f "$V" ] || vips bandjoin_const "$J" "$V" 255

export VIPS_CONCURRENCY=1
runs=${RUNS:-10}
vips_ms() { # command... -> mean milliseconds
  hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$data/texture-one.csv" "$*" >/dev/null 2>&1
  awk -F, 'NR==2 {printf "%.2f", $2 * 1000}' "$data/texture-one.csv"
}
ours_ms() { # width height -> mean milliseconds of RefreshCache, one thread
  BENCH_TEXTURE_INPUT="$J" "$ours" --benchmark_filter="^RefreshCache/w:$1/h:$2/threads:1/" \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_mean"?$/ {printf "%.2f", $3}'
}

base=$(vips_ms vips crop "$V" "$data/texture-crop.v" 0 0 16 16)
echo "RefreshCache against vips resize (mean of $runs, one thread each; vips start-up $base ms):"
for size in "1920 1080 0.32 0.27" "400 300 0.0666667 0.075"; do
  set -- $size
  o=$(ours_ms "$1" "$2")
  v=$(vips_ms vips resize "$V" "$data/texture-out.v" "$3" --vscale "$4")
  awk -v w="$1" -v h="$2" -v o="$o" -v v="$v" -v b="$base" 'BEGIN {
    printf "  %4dx%-4d ours %8.2f ms   vips %8.2f ms (%.2f ms without start-up)   ours/vips %.2f, %.2f\n",
           w, h, o, v, v - b, o / v, o / (v - b) }'
done
