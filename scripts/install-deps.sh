#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev qt6-base-dev libgl-dev zlib1g-dev libcli11-dev
  qt6-pdf-dev qt6-translations-l10n desktop-file-utils appstream man-db dpkg-dev file
  qpdf poppler-utils ghostscript mupdf-tools
  fonts-ipafont-gothic xvfb xauth
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 zip unzip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
