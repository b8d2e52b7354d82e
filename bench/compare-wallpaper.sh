#!/usr/bin/env bash
# Wallpaper setting on a private 1920 x 1080 Xvfb display: our X11 root-window route
# ("kestrune wallpaper") against xwallpaper, feh --bg-* and hsetroot, in the same
# run, for a 6000 x 4000 and a 1920 x 1080 JPEG in the three styles. Wall time is
# the mean of hyperfine runs (whole process: start, decode, scale, upload), CPU time
# its user + system mean (steadier on a busy machine); peak memory is the maximum
# resident set from /usr/bin/time. Prints ours / peer ratios.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"
source "$here/../scripts/xvfb.sh"

ours=${KESTRUNE:-$build/bin/kestrune}
[ -x "$ours" ] || { echo "compare-wallpaper: $ours is not built" >&2; exit 1; }
data="$build/bench-data"
mkdir -p "$data"
IM=/usr/bin/convert
# Photo-like inputs of our own making (the decode benchmark makes the same large one).
[ -f "$data/photo-6000x4000.jpg" ] || $IM -size 6000x4000 plasma:fractal -blur 0x1 -quality 92 "$data/photo-6000x4000.jpg"
[ -f "$data/photo-1920x1080.jpg" ] || $IM "$data/photo-6000x4000.jpg" -resize '1920x1080!' -quality 92 "$data/photo-1920x1080.jpg"

# Nothing of the user's may be touched: a private home, no desktop session, and our
# route forced to the root window of the private display.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export WENDLOW_DESKTOP=x11
xvfb_start 1920x1080x24
trap 'kill "$XVFB_PID" 2>/dev/null || true; rm -rf "$scratch"' EXIT

runs=${RUNS:-10}
csv="$data/wallpaper.csv"
: > "$csv"
measure() { # name, command...
  local name=$1; shift
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$data/one.csv" -- "$*" >/dev/null 2>&1
  local mean cpu peak
  mean=$(awk -F, 'NR==2 {printf "%.1f", $2 * 1000}' "$data/one.csv")
  cpu=$(awk -F, 'NR==2 {printf "%.1f", ($5 + $6) * 1000}' "$data/one.csv")
  /usr/bin/time -f '%M' -o "$data/peak" "$@" >/dev/null 2>&1 || true
  peak=$(awk 'END {printf "%.1f", $1 / 1024}' "$data/peak")
  echo "$name,$mean,$cpu,$peak" >> "$csv"
  printf '  %-34s %8s ms %8s ms CPU %8s MiB\n' "$name" "$mean" "$cpu" "$peak"
}

echo "set as wallpaper on a 1920 x 1080 display (mean wall and CPU time of $runs runs; peak resident memory):"
for size in 6000x4000 1920x1080; do
  J="$data/photo-$size.jpg"
  for style in center tile stretch; do
    case $style in
      center)  xw=--center;  fe=--bg-center; hs=-center ;;
      tile)    xw=--tile;    fe=--bg-tile;   hs=-tile ;;
      stretch) xw=--stretch; fe=--bg-scale;  hs=-fill ;;
    esac
    measure "ours-$size-$style"       "$ours" wallpaper "$J" --style "$style"
    measure "xwallpaper-$size-$style" xwallpaper "$xw" "$J"
    measure "feh-$size-$style"        feh --no-fehbg "$fe" "$J"
    measure "hsetroot-$size-$style"   hsetroot "$hs" "$J"
  done
done

echo "ratios (ours / peer; below 1 is faster or smaller):"
for size in 6000x4000 1920x1080; do
  for style in center tile stretch; do
    for peer in xwallpaper feh hsetroot; do
      awk -F, -v a="ours-$size-$style" -v b="$peer-$size-$style" \
        '$1==a {t=$2; c=$3; m=$4} $1==b {pt=$2; pc=$3; pm=$4}
         END {printf "  %-34s time %5.2f  CPU %5.2f  memory %5.2f\n", a " / " substr(b, 1, index(b, "-") - 1), t / pt, c / pc, m / pm}' "$csv"
    done
  done
done
