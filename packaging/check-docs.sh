#!/usr/bin/env bash
# Validates the packaging texts without building anything: the AppStream
# metainfo, the man pages and the launcher (configured by hand from its .in).
#
#   usage: packaging/check-docs.sh [--self-test]
#
# Needs: appstream, desktop-file-utils, man-db, groff-base.
# --self-test first feeds each check a broken copy and fails unless the check
# rejects it, so a check that has stopped looking is noticed.
set -euo pipefail

here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd -- "$here/.." && pwd)"
launcher_in="${WENDLOW_DESKTOP_IN:-$repo/wendlow/Wendlow.desktop.in}"
collage_launcher_in="${WENDLOW_COLLAGE_DESKTOP_IN:-$repo/collage/WendlowCollage.desktop.in}"
metainfo="$here/io.github.wendlow.Wendlow.metainfo.xml"

fail() {
    printf 'docs check: FAILED: %s\n' "$*" >&2
    exit 1
}
for tool in appstreamcli desktop-file-validate man lexgrog; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (apt-get install appstream desktop-file-utils man-db)"
done

tmp="$(mktemp -d -t wendlow-docs-check.XXXXXX)"
trap 'rm -rf -- "$tmp"' EXIT

# Each check returns non-zero and prints what is wrong when its file is bad.
check_metainfo() {
    # appstreamcli exits non-zero on errors and warnings; infos and pedantic notes pass.
    appstreamcli validate --no-net "$1"
}
check_man() {
    local err="$tmp/man.err"
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$1" >/dev/null 2>"$err" || return 1
    # man's status stays 0 on troff warnings: any message is a failure.
    if [[ -s "$err" ]]; then
        cat "$err"
        return 1
    fi
    lexgrog "$1"
}
check_launcher() {
    # The @...@ placeholders as the install fills them for a /usr install ($2: the program).
    local program="${2:-Wendlow}" out="$tmp/${2:-Wendlow}.desktop"
    sed -e "s|@WENDLOW_EXEC@|\"/usr/lib/wendlow/$program\"|g" \
        -e "s|@WENDLOW_INSTALLED_PROGRAM@|/usr/lib/wendlow/$program|g" "$1" >"$out"
    if grep -q '@[A-Z_]*@' "$out"; then
        echo "unfilled placeholder in $1"
        return 1
    fi
    desktop-file-validate "$out"
}

if [[ "${1:-}" == --self-test ]]; then
    sed 's|<summary>[^<]*</summary>||' "$metainfo" >"$tmp/broken.metainfo.xml"
    ! check_metainfo "$tmp/broken.metainfo.xml" >/dev/null 2>&1 || fail "self-test: a metainfo without summary passed"
    printf '.TH BROKEN 1\n.SH NAME\nbroken \\- page\n.SH DESCRIPTION\n.NOSUCHMACRO x\n' >"$tmp/broken.1"
    ! check_man "$tmp/broken.1" >/dev/null 2>&1 || fail "self-test: a page with an undefined macro passed"
    printf '.TH BROKEN 1\n.SH DESCRIPTION\nno name section\n' >"$tmp/noname.1"
    ! check_man "$tmp/noname.1" >/dev/null 2>&1 || fail "self-test: a page without NAME passed"
    printf '[Desktop Entry]\nName=Broken\nExec=broken\n' >"$tmp/broken.desktop.in"
    ! check_launcher "$tmp/broken.desktop.in" >/dev/null 2>&1 || fail "self-test: a launcher without Type passed"
    echo "docs check: self-test passed (each check rejects a broken file)"
fi

check_metainfo "$metainfo" || fail "metainfo: $metainfo"
for page in "$here/kestrune.1" "$here/wendlow.1" "$here/wendlow-collage.1"; do
    check_man "$page" || fail "man page: $page"
done
if [[ -f "$launcher_in" ]]; then
    check_launcher "$launcher_in" || fail "launcher: $launcher_in"
else
    fail "no launcher template at $launcher_in (set WENDLOW_DESKTOP_IN)"
fi
if [[ -f "$collage_launcher_in" ]]; then
    check_launcher "$collage_launcher_in" WendlowCollage || fail "launcher: $collage_launcher_in"
else
    fail "no launcher template at $collage_launcher_in (set WENDLOW_COLLAGE_DESKTOP_IN)"
fi
echo "docs check: all passed"
