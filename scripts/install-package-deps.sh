#!/usr/bin/env bash
# What `make package` needs beyond the build: dpkg-shlibdeps (dpkg-dev) and file for
# CPack's Debian generator; appstream, desktop-file-utils and man-db to check the result.
set -euo pipefail
PACKAGES=(dpkg-dev file appstream desktop-file-utils man-db)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
