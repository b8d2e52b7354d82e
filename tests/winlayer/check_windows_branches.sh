#!/usr/bin/env bash
# Compiles every engine and program source that has a Windows branch the way the
# Windows build would (mingw-w64, Q_OS_WIN, the project's warnings as errors), syntax
# only, against the host's Qt headers: Debian has no Qt for Windows, so this is the
# nearest check that those branches, which wrap the Windows layer, still compile. Linux
# Qt's configuration is not Windows Qt's, so a pass is not a Windows build; a failure in
# our code is a real one. A file that needs a third-party header the cross compiler
# cannot see (tinyxml2, ...) is listed as not checked.
# usage: check_windows_branches.sh SOURCE_DIR CXX QT_INCLUDE_DIR
set -uo pipefail
src=$1 cxx=$2 qt=$3
cd "$src" || exit 2

check() {
  local f=$1 out
  out=$("$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Wcast-qual -Werror \
    -DUNICODE -D_UNICODE -DKESTRUNE_LIBRARY -DQT_NO_CAST_FROM_ASCII -DQT_NO_NARROWING_CONVERSIONS_IN_CONNECT \
    -Ikestrune -Ikestrune/include -Ipellmark -Iwendlow \
    -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" \
    -isystem "$qt/QtNetwork" -isystem "$qt/QtDBus" -isystem "$qt/QtSvg" "$f" 2>&1)
  if [ -z "$out" ]; then
    echo "ok           $f"
  elif missing=$(grep -oE "fatal error: [^:]+: No such file" <<<"$out") &&
    ! grep -v "fatal error: .*No such file" <<<"$out" | grep -q "error:"; then
    echo "not checked  $f (${missing#fatal error: })"
  else
    echo "FAILED       $f"
    echo "$out"
    return 1
  fi
}
export -f check
export cxx qt

mapfile -t files < <(grep -rlE "Q_OS_WIN|_WIN32" kestrune wendlow pellmark tools --include=*.cpp | sort)
[ ${#files[@]} -gt 0 ] || { echo "no source with a Windows branch found"; exit 1; }
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 2 bash -c 'check "$0"'
