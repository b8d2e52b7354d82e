#!/usr/bin/env bash
# Runs Wendlow from a build tree. With a display it simply runs the program. On a
# machine without one it starts an embedded Xvfb display, runs the program there for
# a while, saves a screenshot into <build>/demo/ and says what happened.
set -euo pipefail
build=${1:-build/dev}
program="$build/bin/Wendlow"
[ -x "$program" ] || { echo "run: $program is not built" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

source "$(dirname "$0")/xvfb.sh"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d); export XDG_RUNTIME_DIR
fi
seconds=${WENDLOW_DEMO_SECONDS:-6}
demo="$build/demo"
mkdir -p "$demo"
xvfb_start 1920x1080x24
echo "run: no display here, so Wendlow runs on an embedded Xvfb display ($DISPLAY, 1920 x 1080) for $seconds s."

"$program" &
pid=$!
sleep "$seconds"
if [ -x "$build/tools/screenshot" ]; then
  "$build/tools/screenshot" "$demo/screen.png" && echo "run: screenshot of the display: $demo/screen.png"
fi
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "run: Wendlow was running; stopped it after $seconds s."
else
  wait "$pid" && rc=0 || rc=$?
  echo "run: Wendlow ended by itself (exit $rc)." >&2
  exit 1
fi
