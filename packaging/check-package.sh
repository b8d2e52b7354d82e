#!/usr/bin/env bash
# Checks a built Wendlow Debian package on this system, for real: installs it
# with apt-get, runs both commands, starts the program on a virtual X display,
# validates the installed metainfo and man page, purges the package and checks
# that nothing it installed is left behind.
#
#   usage: sudo packaging/check-package.sh PATH/TO/wendlow_VERSION_ARCH.deb
#
# Run it as root on a test machine (or container): the package goes into the
# real system. It stops at the first failure with a message and a non-zero
# status; the package is then purged again unless KEEP_PACKAGE=1 is set.
# The tools the check itself needs (xvfb, xauth, x11-utils, appstream, man-db)
# are installed with apt-get when missing.
set -euo pipefail

readonly PACKAGE=wendlow
readonly METAINFO=/usr/share/metainfo/io.github.wendlow.Wendlow.metainfo.xml
readonly LAUNCHERS=(/usr/share/applications/Wendlow.desktop /usr/share/applications/WendlowCollage.desktop)
# The program runs as this user, as a real user would: run by root it would take
# the root-writable program folder for a portable copy and keep its working
# list there, inside the package's folders.
readonly GUI_USER=nobody
readonly GUI_GROUP=nogroup

# Wait up to 5 minutes for another apt-get or dpkg to finish instead of failing.
apt_get() { apt-get -o DPkg::Lock::Timeout=300 "$@"; }
say() { printf 'package check: %s\n' "$*"; }
fail() {
    printf 'package check: FAILED: %s\n' "$*" >&2
    exit 1
}

if [[ $# -ne 1 ]]; then
    printf 'usage: %s PATH/TO/%s_VERSION_ARCH.deb\n' "$0" "$PACKAGE" >&2
    exit 2
fi
[[ -f "$1" ]] || fail "no such file: $1"
[[ "$(id -u)" -eq 0 ]] || fail "run as root: the package is installed into the system"
deb="$(realpath -- "$1")"

work=""
session=""
installed_here=0
passed=0
cleanup() {
    local status=$?
    if [[ "$installed_here" -eq 1 && "$passed" -eq 0 && "${KEEP_PACKAGE:-0}" != 1 ]]; then
        say "purging $PACKAGE after the failure (KEEP_PACKAGE=1 keeps it)" >&2
        apt_get purge -y "$PACKAGE" >/dev/null 2>&1 || true
    fi
    [[ -n "$work" ]] && rm -rf -- "$work"
    [[ -n "$session" ]] && rm -rf -- "$session"
    exit "$status"
}
trap cleanup EXIT
work="$(mktemp -d -t wendlow-package-check.XXXXXX)"
export DEBIAN_FRONTEND=noninteractive

# --- Tools of the check ------------------------------------------------------
missing=()
command -v xvfb-run >/dev/null 2>&1 || missing+=(xvfb)
command -v xauth >/dev/null 2>&1 || missing+=(xauth)
command -v xwininfo >/dev/null 2>&1 || missing+=(x11-utils)
command -v appstreamcli >/dev/null 2>&1 || missing+=(appstream)
command -v man >/dev/null 2>&1 || missing+=(man-db)
command -v setpriv >/dev/null 2>&1 || missing+=(util-linux)
if [[ ${#missing[@]} -gt 0 ]]; then
    say "installing the check's tools: ${missing[*]}"
    apt_get install -y --no-install-recommends "${missing[@]}" >"$work/tools.log" 2>&1 \
        || { apt_get update >>"$work/tools.log" 2>&1 \
             && apt_get install -y --no-install-recommends "${missing[@]}" >>"$work/tools.log" 2>&1; } \
        || { cat "$work/tools.log" >&2; fail "cannot install ${missing[*]}"; }
fi

# --- Install -----------------------------------------------------------------
if dpkg-query -W -f '${Status}' "$PACKAGE" 2>/dev/null | grep -q 'installed$'; then
    fail "$PACKAGE is installed already; purge it first (apt-get purge $PACKAGE), the check ends by purging it"
fi
say "installing $deb"
installed_here=1
if ! apt_get install -y "$deb" >"$work/install.log" 2>&1; then
    # A machine whose package lists are missing or stale cannot fetch the dependencies.
    apt_get update >>"$work/install.log" 2>&1 || true
    apt_get install -y "$deb" >>"$work/install.log" 2>&1 \
        || { cat "$work/install.log" >&2; fail "apt-get install $deb failed"; }
fi
[[ "$(dpkg-query -W -f '${Status}' "$PACKAGE" 2>/dev/null)" == "install ok installed" ]] \
    || fail "$PACKAGE is not in state 'install ok installed' after apt-get install"
dpkg -L "$PACKAGE" | grep '^/' | grep -v '^/\.$' >"$work/files" || true
[[ -s "$work/files" ]] || fail "dpkg -L $PACKAGE lists no files"
say "installed: $(wc -l <"$work/files") paths"

# --- Commands on PATH ----------------------------------------------------------
for cmd in wendlow wendlow-collage kestrune; do
    path="$(command -v "$cmd")" || fail "$cmd is not on PATH"
    target="$(readlink -f -- "$path")" || fail "$path cannot be resolved"
    [[ -f "$target" && -x "$target" ]] || fail "$path leads to $target, which is not an executable file"
    grep -qxF "$path" "$work/files" || fail "$path is not a file of the package"
    say "$cmd: $path -> $target"
done

# Each launcher must start a program that exists.
for LAUNCHER in "${LAUNCHERS[@]}"; do
    [[ -f "$LAUNCHER" ]] || fail "no launcher $LAUNCHER"
    exec_line="$(sed -n 's/^Exec=//p' "$LAUNCHER" | head -n 1)"
    [[ -n "$exec_line" ]] || fail "$LAUNCHER has no Exec line"
    if [[ "$exec_line" == \"* ]]; then
        exec_program="${exec_line#\"}"
        exec_program="${exec_program%%\"*}"
    else
        exec_program="${exec_line%% *}"
    fi
    if [[ "$exec_program" != /* ]]; then
        exec_program="$(command -v "$exec_program")" || fail "the launcher's program ${exec_line%% *} is not on PATH"
    fi
    [[ -x "$exec_program" && -f "$exec_program" ]] || fail "the launcher starts $exec_program, which is not an executable file"
    say "$(basename "$LAUNCHER") starts $exec_program"
done

# --- wendlow-collage --version (no display needed offscreen) ------------------------
mkdir -p "$work/root-home"
out="$(env -i PATH="/usr/sbin:/usr/bin:/sbin:/bin" HOME="$work/root-home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    wendlow-collage --version 2>&1)" || fail "wendlow-collage --version failed: $out"
say "wendlow-collage --version: $out"

# --- kestrune --help ------------------------------------------------------------
mkdir -p "$work/root-home"
status=0
env -i PATH="/usr/sbin:/usr/bin:/sbin:/bin" HOME="$work/root-home" LANG=C.UTF-8 \
    kestrune --help >"$work/kestrune.out" 2>"$work/kestrune.err" || status=$?
[[ "$status" -eq 0 ]] || { cat "$work/kestrune.err" >&2; fail "kestrune --help exited with status $status"; }
grep -q '^usage: kestrune <command>' "$work/kestrune.out" \
    || { cat "$work/kestrune.out" >&2; fail "kestrune --help did not print its usage"; }
for command_name in info convert wallpaper; do
    grep -q "^  $command_name " "$work/kestrune.out" || fail "kestrune --help does not list the $command_name command"
done
say "kestrune --help: status 0, usage printed"

# --- wendlow on a virtual X display ------------------------------------------
# A private home, configuration, data and runtime folder owned by the user the
# program runs as; Qt picks its xcb platform (QT_QPA_PLATFORM is not set).
session="$(mktemp -d -t wendlow-session.XXXXXX)"
mkdir -p "$session/home/.config" "$session/home/.local/share" "$session/home/.cache" "$session/runtime"
chmod 0700 "$session" "$session/runtime"
chown -R "$GUI_USER:$GUI_GROUP" "$session"

# Runs inside xvfb-run: start wendlow, watch it for 5 seconds, end it.
# It must stay alive the whole time and show its window (named Wendlow).
# shellcheck disable=SC2016 # expanded by the inner shell, not here
gui_check='
log=$1
wendlow >"$log" 2>&1 &
pid=$!
seen=0
for _ in $(seq 1 25); do
    sleep 0.2
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "wendlow ended by itself within 5 s, status $status"
        exit 1
    fi
    if [ "$seen" -eq 0 ] && xwininfo -name Wendlow 2>/dev/null | grep -q "Map State: IsViewable"; then
        seen=1
    fi
done
kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ "$seen" -ne 1 ]; then
    echo "wendlow ran for 5 s but showed no window named Wendlow"
    exit 1
fi
echo "wendlow ran for 5 s with its window shown"
'
say "starting wendlow under xvfb-run as $GUI_USER"
status=0
setpriv --reuid="$GUI_USER" --regid="$GUI_GROUP" --clear-groups -- \
    env -i PATH="/usr/sbin:/usr/bin:/sbin:/bin" LANG=C.UTF-8 \
        HOME="$session/home" XDG_CONFIG_HOME="$session/home/.config" \
        XDG_DATA_HOME="$session/home/.local/share" XDG_CACHE_HOME="$session/home/.cache" \
        XDG_RUNTIME_DIR="$session/runtime" TMPDIR="$session" \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$gui_check" gui-check "$session/wendlow.log" \
    >"$work/gui.out" 2>&1 || status=$?
if [[ "$status" -ne 0 ]]; then
    cat "$work/gui.out" >&2
    [[ -f "$session/wendlow.log" ]] && { echo "--- wendlow's output:" >&2; cat "$session/wendlow.log" >&2; }
    fail "wendlow did not run on the virtual display (status $status)"
fi
say "$(tail -n 1 "$work/gui.out")"

# --- Metainfo and man pages ----------------------------------------------------
appstreamcli validate --no-net "$METAINFO" >"$work/appstream.out" 2>&1 \
    || { cat "$work/appstream.out" >&2; fail "appstreamcli validate --no-net $METAINFO failed"; }
say "metainfo: $(tail -n 1 "$work/appstream.out")"

for page in kestrune wendlow wendlow-collage; do
    man_path="$(man -w "$page" 2>"$work/man.err")" || { cat "$work/man.err" >&2; fail "man -w $page finds no page"; }
    grep -qxF "$man_path" "$work/files" \
        || fail "man -w $page gives $man_path, which is not a file of the package (a dpkg path-exclude for /usr/share/man?)"
    say "man -w $page: $man_path"
done

# --- Purge ---------------------------------------------------------------------
say "purging $PACKAGE"
apt_get purge -y "$PACKAGE" >"$work/purge.log" 2>&1 \
    || { cat "$work/purge.log" >&2; fail "apt-get purge $PACKAGE failed"; }
installed_here=0
if dpkg -L "$PACKAGE" >/dev/null 2>&1; then
    fail "dpkg -L $PACKAGE still succeeds after the purge"
fi

left=0
while IFS= read -r path; do
    if [[ -d "$path" && ! -L "$path" ]]; then
        # Folders shared with other packages stay; so may a folder that holds
        # nothing but caches that triggers of other packages made in it.
        dpkg-query -S "$path" >/dev/null 2>&1 && continue
        if [[ -z "$(find "$path" -mindepth 1 ! -type d ! -name icon-theme.cache -print -quit)" ]]; then
            continue
        fi
        printf 'package check: left behind: folder %s, holding:\n' "$path" >&2
        find "$path" -mindepth 1 ! -type d | head -n 20 >&2
        left=1
    elif [[ -e "$path" || -L "$path" ]]; then
        printf 'package check: left behind: %s\n' "$path" >&2
        left=1
    fi
done <"$work/files"
[[ "$left" -eq 0 ]] || fail "files of $PACKAGE remain after the purge"
say "purged: dpkg -L fails and none of the package's $(wc -l <"$work/files") paths remain"

passed=1
say "all passed"
