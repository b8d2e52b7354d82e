#!/usr/bin/env bash
# Installs the build as a user and as a packager would and checks what they would find:
# everything under the install-time prefix, commands that run from it, a launcher that
# names the installed program, the picture modules found from the installed library,
# and nothing of the build's own state (its working list, the demo's pictures).
set -euo pipefail
build=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

# check ROOT PREFIX: ROOT is where the files are, PREFIX the path they will run from.
check() {
  local root=$1 prefix=$2 dir="$1/lib/wendlow" f link out
  for f in Wendlow WendlowCollage kestrune libKestrune.so.0 libKestruneUi.so.0 libPellmark.so.0 \
           imageformats/libkestrune_tiff.so imageformats/libkestrune_webp.so imageformats/libkestrune_heif.so \
           imageformats/libkestrune_jxl.so imageformats/libkestrune_jpeg2000.so imageformats/libkestrune_svg.so \
           data/blankphoto.jpg templates/wallpaper/GapGrid.xml templates/portrait/Grid9.xml; do
    [ -e "$dir/$f" ] || fail "missing $dir/$f"
  done
  [ -d "$dir/Wallpaper" ] || fail "the Wallpaper folder is missing"
  out=$(find "$dir/Wallpaper" -type f)
  [ -z "$out" ] || fail "the build's own pictures were installed: $out"
  # Without a Slidelist folder the working list goes to the user's data folder.
  [ ! -e "$dir/Slidelist" ] || fail "the build's Slidelist folder was installed"
  [ -f "$root/share/metainfo/io.github.wendlow.Wendlow.metainfo.xml" ] || fail "no AppStream metainfo"
  [ -f "$root/share/man/man1/kestrune.1.gz" ] && [ -f "$root/share/man/man1/wendlow.1.gz" ] \
    && [ -f "$root/share/man/man1/wendlow-collage.1.gz" ] || fail "no man pages"
  for link in wendlow wendlow-collage kestrune; do
    [ -L "$root/bin/$link" ] || fail "bin/$link is not a link"
    case $(readlink "$root/bin/$link") in /*) fail "bin/$link is an absolute link" ;; esac
    [ -x "$root/bin/$link" ] || fail "bin/$link does not resolve"
  done
  [ -f "$root/share/applications/Wendlow.desktop" ] || fail "no launcher"
  out=$(grep -m1 '^Exec=' "$root/share/applications/Wendlow.desktop")
  [ "$out" = "Exec=\"$prefix/lib/wendlow/Wendlow\"" ] || fail "the launcher's $out does not name $prefix/lib/wendlow/Wendlow"
  # The launcher's actions step the running copy's slideshow.
  grep -qxF "Exec=\"$prefix/lib/wendlow/Wendlow\" --next" "$root/share/applications/Wendlow.desktop" || fail "no Next Wallpaper action"
  grep -qxF "Exec=\"$prefix/lib/wendlow/Wendlow\" --previous" "$root/share/applications/Wendlow.desktop" || fail "no Previous Wallpaper action"
  # The collage editor's launcher, beside Wendlow's, takes the files it is given.
  [ -f "$root/share/applications/WendlowCollage.desktop" ] || fail "no collage editor launcher"
  grep -qxF "Exec=\"$prefix/lib/wendlow/WendlowCollage\" %F" "$root/share/applications/WendlowCollage.desktop" \
    || fail "the collage editor's launcher does not name $prefix/lib/wendlow/WendlowCollage"
  [ -f "$root/share/icons/hicolor/256x256/apps/wendlow.png" ] || fail "no icon"
  # The installed tool runs from its folder and finds its modules there.
  "$root/bin/kestrune" --help | grep -q "usage: kestrune" || fail "kestrune --help"
  out=$("$root/bin/kestrune" info "$fixtures/webp_lossless_rgb.webp") || fail "kestrune info on a WebP picture"
  case $out in *": WebP, "*) ;; *) fail "unexpected info: $out" ;; esac
  "$root/bin/kestrune" info "$fixtures/tif_rgb_lzw_strips.tif" >/dev/null || fail "kestrune info on a TIFF picture"
}

# A user's own prefix (with a space, which the launcher's quoting must hold).
prefix="$work/my prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
check "$prefix" "$prefix"

# A packager's staged install: the files under DESTDIR, the paths inside them the final ones.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "cmake --install with DESTDIR failed"; }
others=$(cd "$work/stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$others" ] || fail "installed outside the prefix: $others"
check "$work/stage/usr" /usr
echo "install check: passed"
