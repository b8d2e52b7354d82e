#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the benchmarks need.
# Idempotent and quick when everything is present: apt-get update runs only when a package is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # application framework
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # picture codecs
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev
  libwebp-dev libheif-dev libjxl-dev
  # XML
  libtinyxml2-dev
  # X11 root-window wallpaper (the tests count the server's pixmaps with xcb-res)
  libx11-dev libxtst-dev libxcb1-dev libxcb-randr0-dev libxcb-res0-dev
  # the desktop-tool tests add monitors to the private display
  x11-xserver-utils
  # tests
  locales googletest libgtest-dev libgmock-dev xvfb xauth x11-utils
  # desktop services the wallpaper tests run privately: session bus, GSettings with
  # the GNOME, Cinnamon and MATE schemas, xfconf; gio launches the autostart entry
  dbus libglib2.0-bin gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf libxfconf-0-3
  # the desktops' own wallpaper components, run on a private display by the real-desktop
  # tests: XFCE, LXDE, LXQt, MATE, the GNOME flashback desktop (which needs the settings
  # daemon's schemas) (chattr, from e2fsprogs, locks a folder against root)
  xfdesktop4 pcmanfm pcmanfm-qt caja gnome-flashback gnome-settings-daemon-common e2fsprogs
  # a JavaScript engine runs the Plasma shell's script against stand-in desktops
  nodejs
  # benchmarks
  libbenchmark-dev
  # the engine's Windows layer: cross-built with mingw-w64 (the posix thread model, for
  # GoogleTest), its tests run under Wine (wine64 alone: its tests call it by path)
  g++-mingw-w64-x86-64-posix wine64
)

# A comma-decimal locale lets the tests prove that number text ignores the process locale.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ "$(id -u)" -eq 0 ]; then
      localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
    else
      sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
    fi
  fi
}

# shellcheck source=apt-ensure.sh
. "$(dirname "$0")/apt-ensure.sh"
apt_ensure "${PACKAGES[@]}"
ensure_test_locale
