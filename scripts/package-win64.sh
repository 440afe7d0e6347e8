#!/usr/bin/env bash
# Makes pdf-excisor-cli-<version>-win64.zip from a Windows build: the
# executable, a short README in Japanese and English (CRLF, for Notepad),
# and the licence texts of what is linked into the executable.
#   bash scripts/package-win64.sh [WINDOWS_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win64}
version=$(sed -n 's/^project(pdf-excisor .*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=pdf-excisor-cli-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"

x86_64-w64-mingw32-strip -o "$stage/$name/pdf-excisor-cli.exe" "$build/src/cli/pdf-excisor-cli.exe"
sed 's/$/\r/' packaging/windows/README.txt > "$stage/$name/README.txt"

# The program's own licence when the project has one, then the notices of
# the libraries the static executable carries.
{
    for own in LICENSE LICENSE.txt LICENSE.md COPYING; do
        [ -f "$own" ] && { cat "$own"; echo; break; }
    done
    echo "This program contains the following libraries."
    for package in libcli11-dev libz-mingw-w64-dev mingw-w64-x86-64-dev \
        gcc-mingw-w64-x86-64-posix-runtime; do
        echo
        echo "==== ${package} (Debian's copyright file) ===="
        cat "/usr/share/doc/$package/copyright"
    done
} | sed 's/$/\r/' > "$stage/$name/LICENSE.txt"

rm -f "$build/$name.zip"
(cd "$stage" && zip -q -r -X "$OLDPWD/$build/$name.zip" "$name")
echo "Made $build/$name.zip"
