#!/usr/bin/env bash
# Runs Wendlow from a build tree. With a display it simply runs the program.
# Without one (a headless machine) it runs the demo: an embedded Xvfb display,
# sample wallpapers of our own in the program's "Wallpaper/" folder as the slide
# list, auto-play with a short period in a private home, and one screenshot of the
# display per wallpaper in <build>/demo/ (the first shows the window over the first
# wallpaper).
set -euo pipefail
build=${1:-build/dev}
program="$build/bin/Wendlow"
[ -x "$program" ] || { echo "run: $program is not built" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

source "$(dirname "$0")/xvfb.sh"
changes=${WENDLOW_DEMO_CHANGES:-4}
period=${WENDLOW_DEMO_PERIOD:-3}
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"

# A private home: the demo never touches the settings or desktop of whoever runs it.
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "${XVFB_PID:-0}" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
# shellcheck source=private-home.sh
source "$(dirname "$0")/private-home.sh"
private_home "$home"
export WENDLOW_DESKTOP=x11

xvfb_start 1920x1080x24
trap cleanup EXIT  # xvfb_start set a trap of its own
echo "run: no display here, so this is the demo on an embedded Xvfb display ($DISPLAY, 1920 x 1080)."
# WENDLOW_DEMO_COLLAGE=any (or CATEGORY/NAME) plays collages of the pictures instead.
"$build/tools/wendlow-demo-setup" "$build/bin/Wallpaper" "$build/bin/Slidelist/tmp.lsl" --period "$period" --style 2 \
  ${WENDLOW_DEMO_COLLAGE:+--collage "$WENDLOW_DEMO_COLLAGE"}

"$program" &
pid=$!
# One picture per wallpaper the program sets, the first with the window over it.
"$build/tools/screenshot" --wallpapers "$demo" "$changes" "$((period * (changes + 2) + 10))" || true
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && rc=0 || rc=$?
  pid=
  echo "run: Wendlow ended by itself (exit $rc)." >&2
  exit 1
fi
kill "$pid"; wait "$pid" 2>/dev/null || true
pid=
shots=$(ls "$demo"/screen-*.png 2>/dev/null | wc -l)
echo "run: Wendlow played its slide list every $period s; $shots screenshots in $demo/, one per wallpaper."
[ "$shots" -eq "$changes" ] || { echo "run: expected $changes wallpapers, saw $shots" >&2; exit 1; }
