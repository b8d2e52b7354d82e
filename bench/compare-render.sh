#!/usr/bin/env bash
# A 1920 x 1080 page of 100 objects (80 photos from 6000 x 4000 JPEGs at 150 x 100,
# 10 clipart pictures at 100 x 100, 10 text boxes) written as a scene file, loaded and
# drawn by `kestrune render` into a JPEG, against vipsthumbnail making the thumbnails
# of the same 90 pictures at the sizes they are drawn (the texts have no picture), in
# one run. Wall time (hyperfine) and peak memory (GNU time's maximum resident set size).
# Goal: at most 2x vipsthumbnail's time.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"

data="$build/bench-data/render"
mkdir -p "$data/vips"
data=$(cd "$data" && pwd)
IM=/usr/bin/convert
ours="$(cd "$build/bin" && pwd)/kestrune"

# One photo with grain, so the JPEG carries detail like a photo; the others are links
# to it (both sides decode every file). Ten clipart pictures with transparency.
[ -f "$data/photo-01.jpg" ] || $IM -seed 1 -size 750x500 plasma:fractal -resize '6000x4000!' \
  -attenuate 0.4 +noise Gaussian -quality 92 "$data/photo-01.jpg"
for i in $(seq -w 2 80); do
  [ -f "$data/photo-$i.jpg" ] || ln "$data/photo-01.jpg" "$data/photo-$i.jpg" 2>/dev/null || cp "$data/photo-01.jpg" "$data/photo-$i.jpg"
done
for i in $(seq -w 1 10); do
  [ -f "$data/clip-$i.png" ] || $IM -size 512x512 xc:none -fill "hsl($((10#$i * 36)),80%,50%)" \
    -draw "polygon 256,20 316,190 492,190 350,300 402,480 256,370 110,480 162,300 20,190 196,190" "$data/clip-$i.png"
done

# Ten rows of ten cells of 192 x 108: eight photos, a clipart and a text box in each.
{
  printf '<?xml version="1.0" standalone="yes"?>\n'
  printf '<SceneGraph Type="0" ImageType="0" ColorFillType="1" BackTextureBrushZoomFactor="1.000000" ImageSizeX="1920.000000" ImageSizeY="1080.000000" Landscape="1" BackDPI="96" BackUnitType="0" BackDescription="bench" FillColorR="230" FillColorG="236" FillColorB="245" FillColor2R="60" FillColor2G="80" FillColor2B="120">\n'
  photo=0
  for r in $(seq 0 9); do
    for c in $(seq 0 9); do
      x=$((c * 192)); y=$((r * 108))
      if [ "$c" -lt 8 ]; then
        photo=$((photo + 1))
        printf '<SceneObject Version="1" Type="0" Image="%s/photo-%02d.jpg" Angle="0" EnableMask="0" MaskName="" EnableFrame="0" FrameName="" BoundingBoxLeft="%d" BoundingBoxTop="%d" BoundingBoxRight="%d" BoundingBoxBottom="%d" />\n' \
          "$data" "$photo" $((x + 21)) $((y + 4)) $((x + 171)) $((y + 104))
      elif [ "$c" -eq 8 ]; then
        printf '<SceneObject Version="1" Type="2" Image="%s/clip-%02d.png" Angle="15" BoundingBoxLeft="%d" BoundingBoxTop="%d" BoundingBoxRight="%d" BoundingBoxBottom="%d" />\n' \
          "$data" $((r + 1)) $((x + 46)) $((y + 4)) $((x + 146)) $((y + 104))
      else
        printf '<SceneObject Version="1" Type="1" Angle="0" BoundingBoxLeft="%d" BoundingBoxTop="%d" BoundingBoxRight="0" BoundingBoxBottom="0" TextScaleX="1.000000" TextScaleY="1.000000" TextString="Row %d" lfFaceName="Tahoma" lfCharSet="0" lfWeight="700" lfItalic="0" lfUnderline="0" fcolor="16777215" bcolor="8421376" opacity="0.000000" r_radius="20" opaque="1" align="1" b_outline="0" />\n' \
          $((x + 10)) $((y + 30)) $((r + 1))
      fi
    done
  done
  printf '</SceneGraph>\n'
} > "$data/scene.xml"

# The peer: every picture thumbnailed at the size it is drawn, as JPEGs.
photos=("$data"/photo-*.jpg)
cliparts=("$data"/clip-*.png)
printf '%q ' vipsthumbnail --size 150x100 -o "$data/vips/%s.jpg[Q=90]" "${photos[@]}" > "$data/vips-command.sh"
printf '\n' >> "$data/vips-command.sh"
printf '%q ' vipsthumbnail --size 100x100 -o "$data/vips/%s.png" "${cliparts[@]}" >> "$data/vips-command.sh"

runs=${RUNS:-5}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo "1920 x 1080 page, 100 objects (80 photos of 6000 x 4000, 10 clipart, 10 texts) to a JPEG, mean of $runs:"
hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$data/render.csv" \
  -n ours "$ours render $data/scene.xml $data/page-ours.jpg" \
  -n vipsthumbnail "bash $data/vips-command.sh" >/dev/null
ours_s=$(awk -F, '$1=="ours" {print $2}' "$data/render.csv")
vips_s=$(awk -F, '$1=="vipsthumbnail" {print $2}' "$data/render.csv")
ours_kb=$(peak_kb "$ours" render "$data/scene.xml" "$data/page-ours.jpg")
vips_kb=$(peak_kb bash "$data/vips-command.sh")
awk -v o="$ours_s" -v v="$vips_s" -v ok="$ours_kb" -v vk="$vips_kb" 'BEGIN {
  printf "  kestrune render %7.0f ms  peak %7.1f MB\n", o * 1000, ok / 1024
  printf "  vipsthumbnail   %7.0f ms  peak %7.1f MB\n", v * 1000, vk / 1024
  printf "  time ours/vipsthumbnail %.2f (goal at most 2); peak ours/vipsthumbnail %.2f\n", o / v, ok / vk
}'
