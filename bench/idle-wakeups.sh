#!/usr/bin/env bash
# What an idle Wendlow costs between slideshow ticks: the demo set-up (private home,
# private Xvfb, auto-play) with a period longer than the measurement, so no tick
# falls inside it; then the system calls (strace -f -c) and the context switches
# (perf stat) of the whole process over SECONDS (60 by default), one after the other.
# An idle program makes (next to) no calls and switches (next to) never. The demo's
# pictures are written into <build>/bin/Wallpaper: run one measurement at a time, or
# the folder watch of one sees the other's pictures arrive.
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
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  kill "${XVFB_PID:-0}" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
# shellcheck source=../scripts/private-home.sh
. "$here/../scripts/private-home.sh"
private_home "$home"
unset WAYLAND_DISPLAY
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
echo "-- perf stat (<not counted>: the process never ran)"
perf stat -e context-switches,cpu-clock -p "$pid" -- sleep "$seconds" 2>&1 | grep -E 'context-switches|cpu-clock|seconds time' || true
# The kernel's own count over all threads, with no tracer attached.
switches() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }
before=$(switches)
sleep "$seconds"
after=$(switches)
echo "-- context switches of all threads over ${seconds} s, no tracer attached: $((after - before))"
