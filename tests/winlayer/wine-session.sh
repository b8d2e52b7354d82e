#!/usr/bin/env bash
# The Windows tests' Wine session (the environment comes from CTest: WINEPREFIX, HOME,
# WENDLOW_WINE, WENDLOW_WINESERVER).
#   start       makes the private prefix and starts its server, kept running
#   run PROG..  runs a Windows program under Wine, its output through a file
#   run-on-display PROG..
#               the same on $DISPLAY, with a new server: Wine's desktop takes the
#               display (or none) of the first program that needs it and keeps it for
#               the server's life, so a server that served headless programs has no
#               taskbar window for one on a display
#   stop        ends the prefix's server and every Wine process of it
# Wine's helper processes (services, the desktop) outlive the program that started
# them and keep its output open: they never get CTest's pipe, or CTest would wait for
# them.
set -uo pipefail
: "${WINEPREFIX:?}" "${WENDLOW_WINE:?}" "${WENDLOW_WINESERVER:?}"

case "${1:-}" in
start)
  mkdir -p "$WINEPREFIX" "$HOME"
  log="$WINEPREFIX/../wineboot.log"
  "$WENDLOW_WINESERVER" -p </dev/null >/dev/null 2>&1
  if ! "$WENDLOW_WINE" wineboot -i </dev/null >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  ;;
run | run-on-display)
  if [ "$1" = run-on-display ]; then
    "$WENDLOW_WINESERVER" -k </dev/null >/dev/null 2>&1
    "$WENDLOW_WINESERVER" -w </dev/null >/dev/null 2>&1
    "$WENDLOW_WINESERVER" -p </dev/null >/dev/null 2>&1
  fi
  shift
  log=$(mktemp)
  "$WENDLOW_WINE" "$@" </dev/null >"$log" 2>&1
  rc=$?
  cat "$log"
  rm -f "$log"
  exit $rc
  ;;
stop)
  "$WENDLOW_WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start | run PROGRAM [ARGS] | run-on-display PROGRAM [ARGS] | stop" >&2
  exit 2
  ;;
esac
