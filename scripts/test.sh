#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, the
# release build's Debian package, the Windows build under Wine (its tests,
# the same bytes as Linux over the corpus, the zip), and a build under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The release build as the Debian package, and what it installs.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPDFEX_BUILD_TESTS=OFF
cmake --build build-release -j "$jobs"
bash tests/package/check-package.sh build-release

bash scripts/windows.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPDFEX_SANITIZE=ON -DPDFEX_BUILD_GUI=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if command -v clang++ >/dev/null 2>&1 && [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPDFEX_BUILD_FUZZ=ON \
    -DPDFEX_BUILD_GUI=OFF -DPDFEX_BUILD_TESTS=OFF
  cmake --build build-fuzz -j "$jobs"
  bash fuzz/run-short.sh build-fuzz
fi
echo "All tests passed."
