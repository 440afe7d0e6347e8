#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing:
#   bash scripts/install-deps.sh          what building and running need
#   bash scripts/install-deps.sh test     that and what the tests need
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev zlib1g-dev libcli11-dev qt6-pdf-dev libssl-dev
  qt6-translations-l10n fonts-ipafont-gothic
)
if [ "${1:-}" = test ]; then
  packages+=(
    clang libclang-rt-14-dev libgtest-dev
    qpdf poppler-utils ghostscript mupdf-tools xvfb xauth
    desktop-file-utils appstream man-db mandoc lintian dpkg-dev file bash-completion
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 zip unzip
  )
fi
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
