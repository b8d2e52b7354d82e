#!/usr/bin/env bash
# What `make package` needs beyond the build: dpkg-shlibdeps (dpkg-dev) and file for
# CPack's Debian generator; appstream, desktop-file-utils and man-db to check the result.
set -euo pipefail
PACKAGES=(dpkg-dev file appstream desktop-file-utils man-db)
# shellcheck source=apt-ensure.sh
. "$(dirname "$0")/apt-ensure.sh"
apt_ensure "${PACKAGES[@]}"
