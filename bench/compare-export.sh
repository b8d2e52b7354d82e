#!/usr/bin/env bash
# A 300-dpi A4 page (2480 x 3507) of twelve photos from 6000 x 4000 JPEGs, six shaped
# by an oval mask and six in a frame, exported as a JPEG at quality 100: our scene
# export (scene_export) against ImageMagick composing the same page from the same
# files (resize, mask, composite, write) in one convert command. Wall time (hyperfine)
# and peak memory (GNU time's maximum resident set size), with the ratios, in one run.
# Goal: at most 0.5x ImageMagick's time and a peak of at most 2.5x the page bitmap
# (2480 x 3507 x 4 bytes = 34.8 MB).
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$build/bench-data/export"
mkdir -p "$data"
data=$(cd "$data" && pwd)
IM=/usr/bin/convert
ours="$build/bench-tools/scene_export"

# Twelve photo files (copies of one: both sides decode every file), an oval mask, a
# frame with a 40-pixel band and its margins. The photo is a small plasma enlarged,
# with grain, so the JPEG carries detail like a photo.
[ -f "$data/photo-01.jpg" ] || $IM -seed 1 -size 750x500 plasma:fractal -resize '6000x4000!' \
  -attenuate 0.4 +noise Gaussian -quality 92 "$data/photo-01.jpg"
for i in $(seq -w 2 12); do
  [ -f "$data/photo-$i.jpg" ] || cp "$data/photo-01.jpg" "$data/photo-$i.jpg"
done
[ -f "$data/oval.jpg" ] || $IM -size 600x400 xc:black -fill white -draw "ellipse 300,200 300,200 0,360" "$data/oval.jpg"
[ -f "$data/frame.png" ] || $IM -size 600x400 xc:none -fill "#5a3214" \
  -draw "rectangle 0,0 599,39" -draw "rectangle 0,360 599,399" -draw "rectangle 0,0 39,399" -draw "rectangle 560,0 599,399" \
  "$data/frame.png"
printf '<ComplexBoarder MarginLeft="40" MarginRight="40" MarginTop="40" MarginBottom="40"/>\n' > "$data/frame.frm"

# The same page with ImageMagick: each photo decoded with the JPEG size hint (so it
# also decodes at a reduced scale), resized to 746 x 497; even ones take the oval as
# their alpha, odd ones are resized into the frame's window (49 pixels in at this size)
# under the frame; all composited onto the white page, written at quality 100.
im_args=(-size 2480x3507 xc:white)
for i in $(seq 0 11); do
  n=$(printf '%02d' $((i + 1)))
  x=$((60 + (i % 3) * 806)); y=$((60 + (i / 3) * 801 + 152))
  if [ $((i % 2)) -eq 0 ]; then
    im_args+=( "(" -define jpeg:size=1492x994 "$data/photo-$n.jpg" -resize '746x497!'
               "(" "$data/oval.jpg" -resize '746x497!' ")" -alpha off -compose CopyOpacity -composite ")"
               -geometry "+$x+$y" -compose Over -composite )
  else
    im_args+=( "(" -size 746x497 xc:none
               "(" -define jpeg:size=1296x800 "$data/photo-$n.jpg" -resize '648x399!' ")" -geometry +49+49 -compose Over -composite
               "(" "$data/frame.png" -resize '746x497!' ")" -compose Over -composite ")"
               -geometry "+$x+$y" -compose Over -composite )
  fi
done
im_args+=(-quality 100 "$data/page-im.jpg")
printf '%q ' "$IM" "${im_args[@]}" > "$data/im-command.sh"

runs=${RUNS:-5}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "A4 page at 300 dpi, 12 photos of 6000 x 4000 (6 masked, 6 framed), JPEG quality 100, mean of $runs:"
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$data/export.csv" \
  -n ours "$ours $data $data/page-ours.jpg" \
  -n ours-lazy "$ours $data $data/page-ours-lazy.jpg lazy" \
  -n imagemagick "bash $data/im-command.sh" >/dev/null
ours_s=$(awk -F, '$1=="ours" {print $2}' "$data/export.csv")
lazy_s=$(awk -F, '$1=="ours-lazy" {print $2}' "$data/export.csv")
im_s=$(awk -F, '$1=="imagemagick" {print $2}' "$data/export.csv")
ours_kb=$(peak_kb "$ours" "$data" "$data/page-ours.jpg")
lazy_kb=$(peak_kb "$ours" "$data" "$data/page-ours-lazy.jpg" lazy)
im_kb=$(peak_kb bash "$data/im-command.sh")
page_kb=$((2480 * 3507 * 4 / 1024))
awk -v o="$ours_s" -v l="$lazy_s" -v i="$im_s" -v ok="$ours_kb" -v lk="$lazy_kb" -v ik="$im_kb" -v pk="$page_kb" 'BEGIN {
  printf "  ours       %7.0f ms  peak %7.1f MB  (%.2fx the page bitmap)\n", o * 1000, ok / 1024, ok / pk
  printf "  ours lazy  %7.0f ms  peak %7.1f MB  (%.2fx the page bitmap)\n", l * 1000, lk / 1024, lk / pk
  printf "  ImageMagick%7.0f ms  peak %7.1f MB\n", i * 1000, ik / 1024
  printf "  time ours/ImageMagick %.2f (lazy %.2f); peak ours/ImageMagick %.2f (lazy %.2f)\n", o / i, l / i, ok / ik, lk / ik
}'
