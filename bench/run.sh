#!/usr/bin/env bash
# Runs every benchmark program and peer-comparison script of a release build.
set -euo pipefail
build=${1:-build/release}
ran=0
for b in "$build"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"; "$b"; ran=1
done
for s in "$(dirname "$0")"/compare-*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"; bash "$s" "$build"; ran=1
done
# The collage editor's drag: our own figures against the 60-frames goal.
echo "== collage-drag.sh"; bash "$(dirname "$0")/collage-drag.sh" "$build"; ran=1
[ "$ran" = 1 ] || echo "bench: no benchmarks yet"
