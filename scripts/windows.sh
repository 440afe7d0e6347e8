#!/usr/bin/env bash
# The Windows build of the core and the command line, cross-compiled with
# mingw-w64 and tested under Wine: its tests, the comparison with the Linux
# program over the corpus, and the zip for users.
#   bash scripts/windows.sh [LINUX_BUILD_DIR]
# LINUX_BUILD_DIR (default build) holds the Linux pdf-excisor-cli that the
# comparison runs beside the Windows one; without it the comparison is
# skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
jobs=$(nproc)

# Wine in a fresh prefix of its own, without a display, quiet, and with no
# offer to install Mono or Gecko; one wineserver for all the runs (the build
# runs the tests already, to list them). Arguments reach Windows programs
# through the locale's character set: UTF-8.
WINEPREFIX=$(mktemp -d)/wine
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$(dirname "$WINEPREFIX")"' EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1

cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFEX_BUILD_GUI=OFF
cmake --build build-win64 -j "$jobs"

# A Wine process now and then dies at its start, before the test prints a
# line; a test that fails is run once more, and fails the step if it fails again.
ctest --test-dir build-win64 --output-on-failure -j "$jobs" --repeat until-pass:2

cli=build-win64/src/cli/pdf-excisor-cli.exe
bash scripts/windows-bad-input.sh "$cli"
if [ -x "$linux_build/src/cli/pdf-excisor-cli" ]; then
    bash scripts/compare-windows.sh "$linux_build/src/cli/pdf-excisor-cli" "$cli"
else
    echo "No Linux build in $linux_build: the corpus comparison is skipped."
fi

bash scripts/package-win64.sh build-win64
# The zipped program runs alone in a folder of its own.
unpacked=$(mktemp -d)
unzip -q build-win64/pdf-excisor-cli-*-win64.zip -d "$unpacked"
wine "$unpacked"/pdf-excisor-cli-*-win64/pdf-excisor-cli.exe --version
rm -rf "$unpacked"
