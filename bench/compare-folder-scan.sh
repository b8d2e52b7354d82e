#!/usr/bin/env bash
# The folder scan at scale: a folder of 100,000 picture names (empty files, a few real
# pictures; extensions in mixed case, names in several scripts, some that are not
# UTF-8, links, sub-folders and other files among them). Times, in the same run:
#  - find listing the six classic patterns (and all twelve the window lists),
#  - the main window until its file list holds every entry (bench-tools/folder_scan),
#  - the window's first paint over that folder and over an empty one.
# Goal: list time at most 2 x find; first paint independent of the folder's size.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
scan="$build/bench-tools/folder_scan"
[ -x "$scan" ] || { echo "compare-folder-scan: $scan is not built (release preset)" >&2; exit 1; }
count=${FILES:-100000}
runs=${RUNS:-7}
data="$build/bench-data/folder-scan"
big="$data/pictures-$count"
empty="$data/empty"
mkdir -p "$empty"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_DIRS="$home/etc/xdg"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen

if [ ! -f "$big/.complete" ]; then
  rm -rf "$big"
  mkdir -p "$big"
  python3 - "$big" "$count" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
exts = ["bmp", "JPG", "jpeg", "Gif", "DIB", "png", "webp", "AVIF", "heif", "HeIc", "jxl", "SVG", "txt", "tiff"]
scripts = ["photo", "фото", "φωτο", "写真", "사진", "صورة", "तस्वीर"]
for i in range(count):
    name = f"{scripts[i % len(scripts)]}-{i:06d}.{exts[i % len(exts)]}"
    data = name.encode()
    if i % 1000 == 7:
        data = b"latin1-\xe9t\xe9-%06d.jpg" % i      # not UTF-8
    open(os.path.join(folder.encode(), data), "wb").close()
for i in range(50):
    os.symlink(f"photo-{i * 14:06d}.bmp", os.path.join(folder, f"link-{i:03d}.jpg"))
    os.mkdir(os.path.join(folder, f"folder-{i:03d}.png"))
PY
  # A few real pictures, first in the list's order.
  python3 -c "
import struct,sys
w=h=64; row=b'\x40\x80\xc0'*w; pad=(4-len(row)%4)%4
pix=(row+b'\0'*pad)*h
hdr=b'BM'+struct.pack('<IHHI',54+len(pix),0,0,54)+struct.pack('<IiiHHIIiiII',40,w,h,1,24,0,len(pix),2835,2835,0,0)
for n in sys.argv[1:]: open(n,'wb').write(hdr+pix)
" "$big/photo-000000.bmp" "$big/photo-000014.bmp" "$big/photo-000028.bmp"
  touch "$big/.complete"
fi

six=(-iname '*.bmp' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.gif' -o -iname '*.dib' -o -iname '*.png')
twelve=("${six[@]}" -o -iname '*.webp' -o -iname '*.avif' -o -iname '*.heif' -o -iname '*.heic' -o -iname '*.jxl' -o -iname '*.svg')
echo "folder: $big ($count names)"
echo "find, ${runs} runs each (mean):"
find_mean() { # find's arguments after the folder
  if command -v hyperfine >/dev/null; then
    # -N: no shell; the patterns reach find as they are written.
    hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$data/find.csv" \
      "find $big -maxdepth 1 ( $* ) -print" >/dev/null 2>&1
    awk -F, 'NR==2 {printf "%.1f", $2 * 1000}' "$data/find.csv"
  else
    local t0 t1 times=()
    find "$big" -maxdepth 1 \( "$@" \) -print >/dev/null
    for _ in $(seq "$runs"); do
      t0=$(date +%s%N); find "$big" -maxdepth 1 \( "$@" \) -print >/dev/null; t1=$(date +%s%N)
      times+=("$(( (t1 - t0) / 1000 ))")
    done
    printf '%s\n' "${times[@]}" | awk '{s += $1} END {printf "%.1f", s / NR / 1000}'
  fi
}
find6=$(find_mean "${six[@]}")
find12=$(find_mean "${twelve[@]}")
printf '  %-34s %8s ms  (%s entries)\n' "find, six patterns" "$find6" "$(find "$big" -maxdepth 1 \( "${six[@]}" \) | wc -l)"
printf '  %-34s %8s ms  (%s entries)\n' "find, twelve patterns" "$find12" "$(find "$big" -maxdepth 1 \( "${twelve[@]}" \) | wc -l)"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
measure() { # folder -> "paint-median list-median entries"
  local folder=$1 paints=() lists=() entries=0
  "$scan" "$folder" >/dev/null  # warm-up: caches, the links for names that are not UTF-8
  for _ in $(seq "$runs"); do
    read -r p l e < <("$scan" "$folder")
    paints+=("$p"); lists+=("$l"); entries=$e
  done
  echo "$(printf '%s\n' "${paints[@]}" | median) $(printf '%s\n' "${lists[@]}" | median) $entries"
}
read -r paintBig listBig entriesBig < <(measure "$big")
read -r paintEmpty listEmpty _ < <(measure "$empty")
echo "main window, ${runs} runs each (median):"
printf '  %-34s %8s ms  (%s entries)\n' "list complete, $count names" "$listBig" "$entriesBig"
printf '  %-34s %8s ms\n' "first paint, $count names" "$paintBig"
printf '  %-34s %8s ms\n' "first paint, empty folder" "$paintEmpty"
echo "ratios:"
awk -v a="$listBig" -v b="$find6" 'BEGIN {printf "  list / find (six patterns)        = %.2f  (goal: at most 2)\n", a / b}'
awk -v a="$listBig" -v b="$find12" 'BEGIN {printf "  list / find (twelve patterns)     = %.2f\n", a / b}'
awk -v a="$paintBig" -v b="$paintEmpty" 'BEGIN {printf "  first paint, large / empty       = %.2f  (goal: about 1)\n", a / (b > 0 ? b : 1)}'
