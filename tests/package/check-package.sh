#!/usr/bin/env bash
# Makes the Debian package from a built tree (with the window program) and
# checks what it installs: the file list, the dependencies worked out from
# the binaries, and each installed file against its own validator. The same
# install rules through `cmake --install` must give the same files.
#   bash tests/package/check-package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/pdf-excisor_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || { echo "package check: no package was made" >&2; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# The files, and nothing else.
expected="usr/bin/pdf-excisor
usr/bin/pdf-excisor-cli
usr/share/applications/pdf-excisor.desktop
usr/share/bash-completion/completions/pdf-excisor-cli
usr/share/icons/hicolor/256x256/apps/pdf-excisor.png
usr/share/icons/hicolor/scalable/apps/pdf-excisor.svg
usr/share/man/man1/pdf-excisor-cli.1.gz
usr/share/man/man1/pdf-excisor.1.gz
usr/share/metainfo/org.pdfexcisor.PDFExcisor.metainfo.xml"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort)
[ "$listed" = "$expected" ] ||
  fail "unexpected file list:$(diff <(echo "$expected") <(echo "$listed") | sed 's/^/\n  /')"

# Dependencies come from dpkg-shlibdeps, each with the version it found.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
entries=$(sed 's/, /\n/g' <<<"$depends")
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  awk -v want="$package (>= " 'index($0, want) == 1 { found = 1 } END { exit !found }' \
    <<<"$entries" || fail "Depends lacks $package with its version"
done
grep -q -- '-dev\b' <<<"$depends" && fail "Depends names a development package"

# The installed tree, unpacked.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/pdf-excisor.desktop" ||
  fail "desktop entry refused"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.pdfexcisor.PDFExcisor.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "metainfo refused"; }
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  zcat "$page" | grep -q "pdf-excisor $version" || fail "$(basename "$page") lacks the version"
done
bash -n "$root/usr/share/bash-completion/completions/pdf-excisor-cli" ||
  fail "bash completion does not parse"
file -b "$root/usr/share/icons/hicolor/256x256/apps/pdf-excisor.png" |
  grep -q '^PNG image data, 256 x 256' || fail "the PNG icon is not 256 pixels"

cli="$root/usr/bin/pdf-excisor-cli"
[ "$("$cli" --version)" = "pdf-excisor-cli $version" ] || fail "--version does not give $version"
"$cli" --help | grep -q '^Usage: pdf-excisor-cli' || fail "--help does not answer"
"$cli" delete --help | grep -q -- '--pages-only' || fail "delete --help does not answer"

# cmake --install lays out the same files under its prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./|usr/|' | sort)
[ "$installed" = "$expected" ] ||
  fail "cmake --install differs:$(diff <(echo "$expected") <(echo "$installed") | sed 's/^/\n  /')"

if [ "$failures" -gt 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check passed"
