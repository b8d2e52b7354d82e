#!/usr/bin/env bash
# The collage editor's drag: twenty 6000 x 4000 JPEGs on a 1920 x 1080 page in the
# editor's view (offscreen), one photo dragged along a loop; the time from each pointer
# move to the end of its repaint, median and 95th percentile. Goal: 60 frames per
# second or better (95th percentile <= 16.7 ms).
#
#   usage: bench/collage-drag.sh [BUILD]   (default build/release; FRAMES=N, SIZE=WxH)
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"
cmake --build "$build" --target collage_drag >/dev/null

data="$build/bench-data/collage-drag"
mkdir -p "$data"
data=$(cd "$data" && pwd)
IM=/usr/bin/convert
# Twenty photos with grain, each of its own colours, as compare-album.sh makes them.
[ -f "$data/base.jpg" ] || $IM -seed 1 -size 750x500 plasma:fractal -resize '6000x4000!' \
  -attenuate 0.4 +noise Gaussian -quality 92 "$data/base.jpg"
photos=()
for i in $(seq 1 20); do
  [ -f "$data/photo-$i.jpg" ] || $IM "$data/base.jpg" -modulate 100,100,$((i * 10)) -quality 92 "$data/photo-$i.jpg"
  photos+=("$data/photo-$i.jpg")
done

QT_QPA_PLATFORM=offscreen "$build/bench-tools/collage_drag" "${photos[@]}" --frames "${FRAMES:-300}" --size "${SIZE:-1600x900}"
