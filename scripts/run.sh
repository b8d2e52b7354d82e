#!/usr/bin/env bash
# Runs Wendlow from a build tree. With a display it simply runs the program.
# Without one (a headless machine) it runs the demo: an embedded Xvfb display,
# sample wallpapers of our own in the program's "Wallpaper/" folder as the slide
# list, auto-play with a short period in a private home, and a screenshot of the
# display after each wallpaper change in <build>/demo/.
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
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_DIRS="$home/etc/xdg"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE
export WENDLOW_DESKTOP=x11

xvfb_start 1920x1080x24
echo "run: no display here, so this is the demo on an embedded Xvfb display ($DISPLAY, 1920 x 1080)."
"$build/tools/wendlow-demo-setup" "$build/bin/Wallpaper" "$build/bin/Slidelist/tmp.lsl" --period "$period" --style 2

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; kill "${XVFB_PID:-0}" 2>/dev/null || true; rm -rf "$home"' EXIT
# The first picture shows the window over the bare screen; each later one a new wallpaper.
"$build/tools/screenshot" --watch "$demo" "$((changes + 1))" "$((period * (changes + 3) + 10))" || true
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && rc=0 || rc=$?
  echo "run: Wendlow ended by itself (exit $rc)." >&2
  exit 1
fi
kill "$pid"; wait "$pid" 2>/dev/null || true
shots=$(ls "$demo"/screen-*.png 2>/dev/null | wc -l)
echo "run: Wendlow played its slide list every $period s; $shots screenshots in $demo/ (screen-00.png is the start)."
[ "$shots" -ge 2 ] || { echo "run: the wallpaper never changed" >&2; exit 1; }
