#!/usr/bin/env bash
# Each photo effect on a 24-megapixel photo (6000 x 4000) with `kestrune effect`, beside
# vips and ImageMagick doing the same operation, all with the same number of threads
# (THREADS, default: the cores), in one run; and the drop shadow of a 1920 x 1080 photo
# at the default settings beside ImageMagick's -shadow.
#
# Each tool reads and writes its fastest plain format (ours and ImageMagick PPM, vips its
# own .v), and the time of the operation is the tool's run less the same tool copying the
# picture unchanged (median wall time, and user + system time, which is the steadier figure
# on a busy machine), so decoding, encoding and start-up cancel out. ONLY=REGEX picks effects.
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
# The pictures are read and written in memory (/dev/shm when there is one), so the disk's
# write-back does not land in some runs and not in others.
fast=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/effects-bench.XXXXXX")
trap 'rm -rf "$fast"' EXIT
cp "$data/photo.ppm" "$data/photo.v" "$data/small.ppm" "$fast/"
i="$fast/photo"
o="$fast/out"
# name | ours | vips (empty: none) | ImageMagick (empty: none)
cases=(
  "blur r10|$K blur $i.ppm $o.ppm --radius 10 $T|$V gaussblur $i.v $o.v 3.333 --min-ampl 0.011|$M $i.ppm -blur 10x3.333 $o.ppm"
  "sharpen 3x3|$K sharpen $i.ppm $o.ppm $T|$V conv $i.v $o.v $data/sharpen.mat --precision integer|$M $i.ppm -define convolve:scale=0.125 -morphology Convolve 3x3:-1,-1,-1,-1,16,-1,-1,-1,-1 $o.ppm"
  "median 3x3|$K median $i.ppm $o.ppm $T|$V rank $i.v $o.v 3 3 4|$M $i.ppm -statistic Median 3x3 $o.ppm"
  "hue/saturation|$K saturation $i.ppm $o.ppm --hue 150 --saturation 150 $T|$V colourspace $i.v $o-lch.v lch && $V linear $o-lch.v $o-lch2.v '1 1.5 1' '0 0 90' && $V colourspace $o-lch2.v $o.v srgb|$M $i.ppm -modulate 100,150,150 $o.ppm"
  "grey|$K grey $i.ppm $o.ppm $T|$V colourspace $i.v $o.v b-w|$M $i.ppm -colorspace Gray $o.ppm"
  "brightness 120%|$K brightness $i.ppm $o.ppm --percent 120 $T|$V linear $i.v $o.v 1.2 0 --uchar|$M $i.ppm -evaluate multiply 1.2 $o.ppm"
  "contrast 120%|$K contrast $i.ppm $o.ppm --percent 120 $T|$V linear $i.v $o.v 1.2 ' -25.6' --uchar|$M $i.ppm -function Polynomial 1.2,-0.1 $o.ppm"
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

# "wall cpu" in seconds: the median wall time of the runs and the mean user + system time.
# On a machine shared with other work the CPU figure is the steadier one; both are shown.
# (The CSV is read as CSV: a command with commas in it is one quoted field.)
measure() {
  hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$data/t.csv" "$1" >/dev/null 2>&1 &&
    python3 -c 'import csv, sys; r = next(csv.DictReader(open(sys.argv[1]))); print(r["median"], float(r["user"]) + float(r["system"]))' "$data/t.csv"
}
read -r bw_ours bc_ours < <(measure "$ours convert $i.ppm $o.ppm")
read -r bw_vips bc_vips < <(measure "$V copy $i.v $o.v")
read -r bw_im bc_im < <(measure "$M $i.ppm $o.ppm")
echo "6000 x 4000 photo, $threads threads, $runs runs; each figure is the tool's run less the same tool's plain copy"
echo "(copies: ours $bw_ours s wall / $bc_ours s CPU, vips $bw_vips / $bc_vips, ImageMagick $bw_im / $bc_im); wall = median, CPU = user + system:"
printf '  %-16s %21s %21s %21s %17s %17s\n' effect "ours wall/CPU" "vips wall/CPU" "IM wall/CPU" "ours/vips w/CPU" "ours/IM w/CPU"
for c in "${cases[@]}"; do
  IFS='|' read -r name cmd_ours cmd_vips cmd_im <<<"$c"
  [[ $name =~ ${ONLY:-.} ]] || continue
  # A command that fails shows as "failed" instead of ending the table.
  r_ours=$(measure "$cmd_ours") || r_ours=failed; r_vips=; r_im=
  if [ -n "$cmd_vips" ]; then r_vips=$(measure "$cmd_vips") || r_vips=failed; fi
  if [ -n "$cmd_im" ]; then r_im=$(measure "$cmd_im") || r_im=failed; fi
  if [ "$r_ours" = failed ] || [ "$r_vips" = failed ] || [ "$r_im" = failed ]; then
    printf '  %-16s failed (ours %s, vips %s, ImageMagick %s)\n' "$name" "${r_ours:--}" "${r_vips:--}" "${r_im:--}"
    continue
  fi
  awk -v n="$name" -v o="$r_ours" -v v="$r_vips" -v m="$r_im" \
      -v bwo="$bw_ours" -v bco="$bc_ours" -v bwv="$bw_vips" -v bcv="$bc_vips" -v bwm="$bw_im" -v bcm="$bc_im" '
  function net(t, b) { t -= b; return t < 0.001 ? 0.001 : t }
  function cell(w, c) { return sprintf("%.0f / %.0f ms", w * 1000, c * 1000) }
  BEGIN {
    split(o, ro, " "); ow = net(ro[1], bwo); oc = net(ro[2], bco)
    vs = "-"; ms = "-"; rv = "-"; rm = "-"
    if (v != "") { split(v, rr, " "); vw = net(rr[1], bwv); vc = net(rr[2], bcv); vs = cell(vw, vc); rv = sprintf("%.2f / %.2f", ow / vw, oc / vc) }
    if (m != "") { split(m, rr, " "); mw = net(rr[1], bwm); mc = net(rr[2], bcm); ms = cell(mw, mc); rm = sprintf("%.2f / %.2f", ow / mw, oc / mc) }
    printf "  %-16s %21s %21s %21s %17s %17s\n", n, cell(ow, oc), vs, ms, rv, rm
  }'
done

s="$fast/small"
read -r sbw_ours sbc_ours < <(measure "$ours convert $s.ppm $o.png")
read -r sbw_im sbc_im < <(measure "$M $s.ppm $o.png")
read -r shw_ours shc_ours < <(measure "$ours effect shadow $s.ppm $o.png $T")
read -r shw_im shc_im < <(measure "$M $s.ppm \\( +clone -background black -shadow 37x5+12+12 \\) +swap -background none -layers merge +repage $o.png")
awk -v ow="$shw_ours" -v oc="$shc_ours" -v mw="$shw_im" -v mc="$shc_im" -v bow="$sbw_ours" -v boc="$sbc_ours" -v bmw="$sbw_im" -v bmc="$sbc_im" '
function net(t, b) { t -= b; return t < 0.001 ? 0.001 : t }
BEGIN {
  ow = net(ow, bow); oc = net(oc, boc); mw = net(mw, bmw); mc = net(mc, bmc)
  printf "Drop shadow of a 1920 x 1080 photo (default settings), less a plain copy to PNG: ours %.0f / %.0f ms, ImageMagick -shadow %.0f / %.0f ms (wall / CPU), ratio %.2f / %.2f\n", ow * 1000, oc * 1000, mw * 1000, mc * 1000, ow / mw, oc / mc
}'
