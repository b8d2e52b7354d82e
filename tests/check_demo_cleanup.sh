#!/usr/bin/env bash
# The headless demo leaves nothing behind when its set-up fails: a build tree whose
# set-up tool fails is run, and the temporary folder the demo's private home went to
# must be empty afterwards.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/bin" "$work/build/tools" "$work/tmp"
printf '#!/bin/sh\nexit 0\n' > "$work/build/bin/Wendlow"
printf '#!/bin/sh\necho "set-up failed on purpose" >&2\nexit 1\n' > "$work/build/tools/wendlow-demo-setup"
chmod +x "$work/build/bin/Wendlow" "$work/build/tools/wendlow-demo-setup"
env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" bash "$source_dir/scripts/run.sh" "$work/build" >/dev/null 2>&1
rc=$?
[ "$rc" -ne 0 ] || { echo "the demo succeeded with a failing set-up" >&2; exit 1; }
left=$(ls -A "$work/tmp")
[ -z "$left" ] || { echo "left behind in the temporary folder: $left" >&2; exit 1; }
echo "demo set-up failure cleaned up (exit $rc)"
