#!/usr/bin/env bash
# Each photo effect on a 24-megapixel photo (6000 x 4000) with `kestrune effect`, beside
# vips and ImageMagick doing the same operation, all with the same number of threads
# (THREADS, default: the cores), in one run; and the drop shadow of a 1920 x 1080 photo
# at the default settings beside ImageMagick's -shadow.
#
# Each tool reads and writes its fastest plain format (ours and ImageMagick PPM, vips its
# own .v), and the time of the operation is the tool's run less the same tool copying the
# picture unchanged (hyperfine means), so decoding, encoding and start-up cancel out.
# Goal: faster than ImageMagick on every effect, within 1.2x of vips; the shadow under
# 1x ImageMagick's.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$build/bench-data/effects"
mkdir -p "$data"
data=$(cd "$data" && pwd)
IM=/usr/bin/convert
ours="$(cd "$build" && pwd)/bin/kestrune"
threads=${THREADS:-$(nproc)}
runs=${RUNS:-3}

[ -f "$data/photo.ppm" ] || $IM -seed 1 -size 750x500 plasma:fractal -resize '6000x4000!' \
  -attenuate 0.4 +noise Gaussian "$data/photo.ppm"
[ -f "$data/photo.v" ] || vips copy "$data/photo.ppm" "$data/photo.v"
[ -f "$data/small.ppm" ] || $IM "$data/photo.ppm" -resize '1920x1080!' "$data/small.ppm"
printf '3 3 8 0\n-1 -1 -1\n-1 16 -1\n-1 -1 -1\n' > "$data/sharpen.mat"
printf '3 3 1 128\n-1 0 1\n-1 0 1\n-1 0 1\n' > "$data/emboss.mat"

V="vips --vips-concurrency=$threads"
M="$IM -limit thread $threads"
K="$ours effect"
T="--threads $threads"
i="$data/photo"
o="$data/out"
# name | ours | vips (empty: none) | ImageMagick (empty: none)
cases=(
  "blur r10|$K blur $i.ppm $o.ppm --radius 10 $T|$V gaussblur $i.v $o.v 3.333 --min-ampl 0.011|$M $i.ppm -blur 10x3.333 $o.ppm"
  "sharpen 3x3|$K sharpen $i.ppm $o.ppm $T|$V conv $i.v $o.v $data/sharpen.mat --precision integer|$M $i.ppm -define convolve:scale=0.125 -morphology Convolve 3x3:-1,-1,-1,-1,16,-1,-1,-1,-1 $o.ppm"
  "median 3x3|$K median $i.ppm $o.ppm $T|$V rank $i.v $o.v 3 3 4|$M $i.ppm -statistic Median 3x3 $o.ppm"
  "hue/saturation|$K saturation $i.ppm $o.ppm --hue 150 --saturation 150 $T|$V colourspace $i.v $o-lch.v lch && $V linear $o-lch.v $o-lch2.v '1 1.5 1' '0 0 90' && $V colourspace $o-lch2.v $o.v srgb|$M $i.ppm -modulate 100,150,150 $o.ppm"
  "grey|$K grey $i.ppm $o.ppm $T|$V colourspace $i.v $o.v b-w|$M $i.ppm -colorspace Gray $o.ppm"
  "brightness 120%|$K brightness $i.ppm $o.ppm --percent 120 $T|$V linear $i.v $o.v 1.2 0 --uchar|$M $i.ppm -evaluate multiply 1.2 $o.ppm"
  "contrast 120%|$K contrast $i.ppm $o.ppm --percent 120 $T|$V linear $i.v $o.v 1.2 -25.6 --uchar|$M $i.ppm -function Polynomial 1.2,-0.1 $o.ppm"
  "rotate 90|$K rotate-right $i.ppm $o.ppm $T|$V rot $i.v $o.v d90|$M $i.ppm -rotate 90 $o.ppm"
  "rotate 30|$K rotate $i.ppm $o.ppm --angle 30 $T|$V rotate $i.v $o.v 30|$M $i.ppm -virtual-pixel transparent -filter point -interpolate bilinear -distort SRT 30 $o.ppm"
  "mirror|$K mirror $i.ppm $o.ppm $T|$V flip $i.v $o.v horizontal|$M $i.ppm -flop $o.ppm"
  "flip|$K flip $i.ppm $o.ppm $T|$V flip $i.v $o.v vertical|$M $i.ppm -flip $o.ppm"
  "invert|$K invert $i.ppm $o.ppm $T|$V invert $i.v $o.v|$M $i.ppm -negate $o.ppm"
  "emboss 3x3|$K emboss $i.ppm $o.ppm $T|$V conv $i.v $o.v $data/emboss.mat --precision integer|$M $i.ppm -define convolve:bias=50% -morphology Convolve 3x3:-1,0,1,-1,0,1,-1,0,1 $o.ppm"
  "auto-level|$K auto-level $i.ppm $o.ppm $T||$M $i.ppm -channel RGB -auto-level $o.ppm"
  "auto-contrast|$K auto-contrast $i.ppm $o.ppm $T||$M $i.ppm -contrast-stretch 0.5%x0.5% $o.ppm"
  "radial-blur 10|$K radial-blur $i.ppm $o.ppm --angle 10 $T||$M $i.ppm -radial-blur 10 $o.ppm"
  "zoom-blur 20|$K zoom-blur $i.ppm $o.ppm --length 20 $T||"
)

mean() { hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$data/t.csv" "$1" >/dev/null 2>&1 && awk -F, 'NR==2 {print $2}' "$data/t.csv"; }
base_ours=$(mean "$ours convert $i.ppm $o.ppm")
base_vips=$(mean "$V copy $i.v $o.v")
base_im=$(mean "$M $i.ppm $o.ppm")
echo "6000 x 4000 photo, $threads threads, mean of $runs runs less each tool's own copy (ours $(printf %.0f "$(echo "$base_ours*1000" | bc)") ms, vips $(printf %.0f "$(echo "$base_vips*1000" | bc)") ms, ImageMagick $(printf %.0f "$(echo "$base_im*1000" | bc)") ms):"
printf '  %-16s %9s %9s %9s %10s %10s\n' effect ours vips IM ours/vips ours/IM
for c in "${cases[@]}"; do
  IFS='|' read -r name cmd_ours cmd_vips cmd_im <<<"$c"
  # A command that fails shows as "failed" instead of ending the table.
  t_ours=$(mean "$cmd_ours") || t_ours=failed; t_vips=; t_im=
  if [ -n "$cmd_vips" ]; then t_vips=$(mean "$cmd_vips") || t_vips=failed; fi
  if [ -n "$cmd_im" ]; then t_im=$(mean "$cmd_im") || t_im=failed; fi
  if [ "$t_ours" = failed ] || [ "$t_vips" = failed ] || [ "$t_im" = failed ]; then
    printf '  %-16s failed (ours %s, vips %s, ImageMagick %s)\n' "$name" "${t_ours:--}" "${t_vips:--}" "${t_im:--}"
    continue
  fi
  awk -v n="$name" -v o="$t_ours" -v v="$t_vips" -v m="$t_im" -v bo="$base_ours" -v bv="$base_vips" -v bm="$base_im" 'BEGIN {
    oo = o - bo; if (oo < 0.001) oo = 0.001
    vs = "-"; ms = "-"; rv = "-"; rm = "-"
    if (v != "") { vv = v - bv; if (vv < 0.001) vv = 0.001; vs = sprintf("%.0f ms", vv * 1000); rv = sprintf("%.2f", oo / vv) }
    if (m != "") { mm = m - bm; if (mm < 0.001) mm = 0.001; ms = sprintf("%.0f ms", mm * 1000); rm = sprintf("%.2f", oo / mm) }
    printf "  %-16s %6.0f ms %9s %9s %10s %10s\n", n, oo * 1000, vs, ms, rv, rm
  }'
done

s="$data/small"
sb_ours=$(mean "$ours convert $s.ppm $o.png")
sb_im=$(mean "$M $s.ppm $o.png")
sh_ours=$(mean "$ours effect shadow $s.ppm $o.png $T")
sh_im=$(mean "$M $s.ppm \\( +clone -background black -shadow 37x5+12+12 \\) +swap -background none -layers merge +repage $o.png")
awk -v o="$sh_ours" -v m="$sh_im" -v bo="$sb_ours" -v bm="$sb_im" 'BEGIN {
  oo = o - bo; mm = m - bm; if (oo < 0.001) oo = 0.001; if (mm < 0.001) mm = 0.001
  printf "Drop shadow of a 1920 x 1080 photo (default settings), less a plain copy to PNG: ours %.0f ms, ImageMagick -shadow %.0f ms, ratio %.2f\n", oo * 1000, mm * 1000, oo / mm
}'
