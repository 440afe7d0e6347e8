#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program: the window when a
# display is there, otherwise the command line on the sample file (its info,
# the deletion of two of its pages into a temporary folder, and the result's
# info).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPDFEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build-release/src/ui/pdf-excisor ]; then
  exec build-release/src/ui/pdf-excisor
fi
cli=build-release/src/cli/pdf-excisor-cli
out="$(mktemp -d)/sample-without-2-3.pdf"
run() {
  echo "\$ pdf-excisor-cli $*"
  "$cli" "$@"
  echo
}
run info samples/sample.pdf
run delete samples/sample.pdf 2-3 -o "$out"
run info "$out"
