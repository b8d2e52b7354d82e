#!/usr/bin/env bash
# `kestrune album`: a page template of nine photo slots (3 x 3) filled with nine
# 6000 x 4000 JPEGs and written as a 1920 x 1080 JPEG, against ImageMagick's montage
# of the same nine pictures into a 3 x 3 sheet of 1920 x 1080, in one run. Wall time
# (hyperfine) and peak memory (GNU time's maximum resident set size), as ratios.
# Goal: faster than montage, and at most a third of its peak memory.
# The same run times one collage tick of the slideshow (bench-tools/collage_tick: the
# program's composer choosing the template, filling it and drawing it at the desktop's
# 1920 x 1080 into its cache). Goal: faster than montage, peak under 150 MB.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$build/bench-data/album"
mkdir -p "$data"
data=$(cd "$data" && pwd)
IM=/usr/bin/convert
ours="$(cd "$build/bin" && pwd)/kestrune"

# Nine photos with grain, each of its own colours, so every file is decoded on its own
# merits (no page cache shared between links) and the JPEGs carry detail like photos.
[ -f "$data/base.jpg" ] || $IM -seed 1 -size 750x500 plasma:fractal -resize '6000x4000!' \
  -attenuate 0.4 +noise Gaussian -quality 92 "$data/base.jpg"
for i in $(seq 1 9); do
  [ -f "$data/photo-$i.jpg" ] || $IM "$data/base.jpg" -modulate 100,100,$((i * 20)) -quality 92 "$data/photo-$i.jpg"
done
photos=()
for i in $(seq 1 9); do photos+=("$data/photo-$i.jpg"); done

# The pack's first template of nine photo slots, or one written here: a 1920 x 1080
# template file, three rows of three 620 x 340 slots with 15-pixel gutters.
layout=$({ "$ours" templates 2>/dev/null || true; } | awk -F', ' '/, 9 photo slots, / {print $NF; exit}')
if [ -z "$layout" ]; then
  layout="$data/grid9.xml"
  {
    printf '<?xml version="1.0" standalone="yes"?>\n'
    printf '<TemplateSceneGraph Image="" ImageSizeX="1920" ImageSizeY="1080" MatchDesktopSize="0">\n'
    for r in 0 1 2; do
      for c in 0 1 2; do
        x=$((15 + c * 635)); y=$((15 + r * 355))
        printf '  <TemplateSceneObject Version="1" Type="0" MaskName="" BoundingBoxLeft="%d" BoundingBoxTop="%d" BoundingBoxRight="%d" BoundingBoxBottom="%d"/>\n' \
          "$x" "$y" $((x + 620)) $((y + 340))
      done
    done
    printf '</TemplateSceneGraph>\n'
  } > "$layout"
fi

printf '%q ' "$ours" album "$layout" "${photos[@]}" -o "$data/page-ours.jpg" --size 1920x1080 > "$data/ours-command.sh"
# The collage tick reads the template from a library folder of one category.
rm -rf "$data/library" "$data/collage-cache"
mkdir -p "$data/library/bench"
cp "$layout" "$data/library/bench/Grid9.xml"
tick="$(cd "$build/bench-tools" && pwd)/collage_tick"
printf '%q ' "$tick" "$data/library" bench/Grid9 1920x1080 "$data/collage-cache" "${photos[@]}" > "$data/tick-command.sh"
# montage reads each JPEG at the smallest scale that still covers its 640 x 360 cell
# (jpeg:size), as ours decodes at a reduced scale: at full size Debian's ImageMagick
# policy refuses the nine pictures ("cache resources exhausted").
printf '%q ' montage -define jpeg:size=640x360 "${photos[@]}" -tile 3x3 -geometry 640x360+0+0 -quality 90 \
  "$data/page-montage.jpg" > "$data/montage-command.sh"

runs=${RUNS:-5}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "nine 6000 x 4000 JPEGs on a 3 x 3 page of 1920 x 1080 as a JPEG ($(basename "$layout")), mean of $runs:"
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$data/album.csv" \
  -n ours "bash $data/ours-command.sh" \
  -n tick "bash $data/tick-command.sh" \
  -n montage "bash $data/montage-command.sh" >/dev/null
ours_s=$(awk -F, '$1=="ours" {print $2}' "$data/album.csv")
montage_s=$(awk -F, '$1=="montage" {print $2}' "$data/album.csv")
tick_s=$(awk -F, '$1=="tick" {print $2}' "$data/album.csv")
ours_kb=$(peak_kb bash "$data/ours-command.sh")
tick_kb=$(peak_kb bash "$data/tick-command.sh")
montage_kb=$(peak_kb bash "$data/montage-command.sh")
"$ours" info "$data/page-ours.jpg" "$data/page-montage.jpg" | sed 's/^/  /'
awk -v o="$ours_s" -v m="$montage_s" -v ok="$ours_kb" -v mk="$montage_kb" -v t="$tick_s" -v tk="$tick_kb" 'BEGIN {
  printf "  kestrune album %7.0f ms  peak %7.1f MB\n", o * 1000, ok / 1024
  printf "  collage tick   %7.0f ms  peak %7.1f MB\n", t * 1000, tk / 1024
  printf "  montage        %7.0f ms  peak %7.1f MB\n", m * 1000, mk / 1024
  printf "  time ours/montage %.2f (goal below 1); peak ours/montage %.2f (goal at most 0.33)\n", o / m, ok / mk
  printf "  collage tick/montage %.2f (goal below 1); its peak %.1f MB (goal under 150)\n", t / m, tk / 1024
}'
