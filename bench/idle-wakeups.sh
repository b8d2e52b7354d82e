#!/usr/bin/env bash
# What an idle Wendlow costs between slideshow ticks: the demo set-up (private home,
# private Xvfb, auto-play) with a period longer than the measurement, so no tick
# falls inside it; then the system calls (strace -f -c) and the context switches
# (perf stat) of the whole process over SECONDS (60 by default), one after the other.
# An idle program makes (next to) no calls and switches (next to) never.
set -euo pipefail
build=${1:-build/release}
seconds=${SECONDS_IDLE:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
program="$build/bin/Wendlow"
[ -x "$program" ] || { echo "idle-wakeups: $program is not built" >&2; exit 1; }

home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "${XVFB_PID:-0}" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_DIRS="$home/etc/xdg"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE WAYLAND_DISPLAY
export WENDLOW_DESKTOP=x11
# shellcheck source=../scripts/xvfb.sh
. "$here/../scripts/xvfb.sh"
xvfb_start 1920x1080x24
trap cleanup EXIT  # xvfb_start set a trap of its own
"$build/tools/wendlow-demo-setup" "$build/bin/Wallpaper" "$build/bin/Slidelist/tmp.lsl" --period 3600 --style 2 >/dev/null

"$program" >/dev/null 2>&1 &
pid=$!
sleep "${SETTLE:-5}"
kill -0 "$pid" || { echo "idle-wakeups: Wendlow ended" >&2; exit 1; }
echo "idle Wendlow (pid $pid, $(ls /proc/$pid/task | wc -l) threads), ${seconds} s each:"
echo "-- strace -f -c"
timeout -s INT "$seconds" strace -f -c -p "$pid" 2>&1 | sed -n '1,40p' || true
echo "-- perf stat"
perf stat -e context-switches,cpu-clock -p "$pid" -- sleep "$seconds" 2>&1 | grep -E 'context-switches|cpu-clock|seconds time' || true
echo "-- threads"
for t in /proc/$pid/task/*; do printf '  %s %s\n' "$(cat "$t/comm")" "$(awk '/voluntary_ctxt_switches/ {printf "%s=%s ", $1, $2}' "$t/status")"; done
