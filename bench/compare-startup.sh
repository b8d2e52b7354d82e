#!/usr/bin/env bash
# Start-up cost of the engine, measured in the same run: `kestrune info` on a small JPEG
# against a ten-line Qt Gui program that loads the same file with QImage, and djpeg.
# Also counts the shared objects `kestrune info`, `kestrune wallpaper` and an idle
# Wendlow map, and Wendlow's idle resident memory (private home, private Xvfb).
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-bench-deps.sh"
build=$(cd "$build" && pwd)
data="$build/bench-data"
mkdir -p "$data"
tool="$build/bin/kestrune"
ref="$build/bench-tools/qt_reference_info"
tiny="$data/tiny-64x48.jpg"
[ -f "$tiny" ] || /usr/bin/convert -size 64x48 gradient:navy-orange -quality 90 "$tiny"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

csv="$data/startup.csv"
: > "$csv"
run() { # name, command
  local name=$1; shift
  hyperfine -N --style none --warmup 5 --runs "${RUNS:-40}" --export-csv "$data/one.csv" "$*" >/dev/null 2>&1
  local mean
  mean=$(awk -F, 'NR==2 {printf "%.2f", $2 * 1000}' "$data/one.csv")
  echo "$name,$mean" >> "$csv"
  printf '  %-28s %8s ms\n' "$name" "$mean"
}
echo "start-up, ${RUNS:-40} runs each (mean):"
run kestrune-info "$tool info $tiny"
run qt-reference "$ref $tiny"
run djpeg "djpeg -outfile /dev/null $tiny"
ratio() { awk -F, -v a="$1" -v b="$2" '$1==a {x=$2} $1==b {y=$2} END {printf "  %-16s / %-16s = %.2f\n", a, b, x / y}' "$csv"; }
echo "ratios (below 1 is faster):"
ratio kestrune-info qt-reference
ratio kestrune-info djpeg

# Shared objects a command opens, from the loader's own account.
count_objects() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -oE 'file=[^ ]+ \[0\];  (needed|dynamically loaded) by' | awk '{print $1}' | sort -u | wc -l; }
echo "shared objects opened:"
printf '  %-28s %4s\n' "qt-reference info" "$(count_objects "$ref" "$tiny")"
printf '  %-28s %4s\n' "kestrune info" "$(count_objects "$tool" info "$tiny")"

# shellcheck source=../scripts/xvfb.sh
. "$here/../scripts/xvfb.sh"
xvfb_start 1920x1080x24
printf '  %-28s %4s\n' "kestrune wallpaper (x11)" "$(WENDLOW_DESKTOP=x11 count_objects "$tool" wallpaper "$tiny" --style stretch)"

# An idle Wendlow: started, given time to settle, then read from /proc.
WENDLOW_DESKTOP=x11 "$build/bin/Wendlow" >/dev/null 2>&1 &
pid=$!
sleep "${SETTLE:-4}"
if kill -0 "$pid" 2>/dev/null; then
  objects=$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)
  rss=$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  printf '  %-28s %4s\n' "Wendlow, idle" "$objects"
  echo "Wendlow idle resident memory: $rss MiB"
  kill "$pid"; wait "$pid" 2>/dev/null || true
else
  echo "Wendlow ended early" >&2
fi
