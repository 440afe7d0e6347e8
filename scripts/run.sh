#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the window when a
# display is there, otherwise the command line on the sample file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPDFEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build-release/src/ui/pdf-excisor ]; then
  exec build-release/src/ui/pdf-excisor
fi
exec build-release/src/cli/pdf-excisor-cli info samples/sample.pdf
