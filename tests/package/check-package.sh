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

# A build without a maintainer address is given one that cannot be
# anyone's, the way a packager sets theirs; without an address lintian
# rightly refuses the field.
maintainer=$(sed -n 's/^PDFEX_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
if [[ $maintainer != *"<"*"@"*">" ]]; then
  maintainer="PDF Excisor package check <package-check@example.invalid>"
  cmake -DPDFEX_PACKAGE_MAINTAINER="$maintainer" "$build" >/dev/null
fi
cmake --build "$build" >/dev/null
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
cli_deb=$(echo "$work"/out/pdf-excisor-cli_*_"$arch".deb)
gui_deb=$(echo "$work"/out/pdf-excisor_*_"$arch".deb)
for deb in "$cli_deb" "$gui_deb"; do
  [ -f "$deb" ] || { echo "package check: $(basename "$deb") was not made" >&2; exit 1; }
  echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
done
version=$(dpkg-deb -f "$gui_deb" Version)
[ "$(dpkg-deb -f "$cli_deb" Version)" = "$version" ] || fail "the two packages differ in version"

# The files of each package, and nothing else.
cli_expected="usr/bin/pdf-excisor-cli
usr/share/bash-completion/completions/pdf-excisor-cli
usr/share/doc/pdf-excisor-cli/changelog.gz
usr/share/doc/pdf-excisor-cli/copyright
usr/share/man/man1/pdf-excisor-cli.1.gz"
gui_expected="usr/bin/pdf-excisor
usr/share/applications/org.pdfexcisor.pdfexcisor.desktop
usr/share/doc/pdf-excisor/changelog.gz
usr/share/doc/pdf-excisor/copyright
usr/share/icons/hicolor/256x256/apps/pdf-excisor.png
usr/share/icons/hicolor/scalable/apps/pdf-excisor.svg
usr/share/man/man1/pdf-excisor.1.gz
usr/share/metainfo/org.pdfexcisor.pdfexcisor.metainfo.xml"
expected=$(printf '%s\n%s\n' "$cli_expected" "$gui_expected" | sort)
file_list() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort; }
for pair in "$cli_deb:$cli_expected" "$gui_deb:$gui_expected"; do
  deb=${pair%%:*}
  want=${pair#*:}
  listed=$(file_list "$deb")
  [ "$listed" = "$want" ] ||
    fail "$(basename "$deb"): unexpected file list:$(diff <(echo "$want") <(echo "$listed") | sed 's/^/\n  /')"
done

# Dependencies come from dpkg-shlibdeps, each with the version it found;
# the command line needs no Qt, the window needs the command line's package.
depends_have() {
  local deb=$1 package=$2
  sed 's/, /\n/g' <<<"$(dpkg-deb -f "$deb" Depends)" |
    awk -v want="$package (" 'index($0, want) == 1 { found = 1 } END { exit !found }'
}
echo "Depends (cli): $(dpkg-deb -f "$cli_deb" Depends)"
echo "Depends (window): $(dpkg-deb -f "$gui_deb" Depends)"
for package in libc6 libstdc++6 zlib1g libssl3; do
  depends_have "$cli_deb" "$package" || fail "pdf-excisor-cli's Depends lacks $package with its version"
done
dpkg-deb -f "$cli_deb" Depends | grep -qi 'qt' && fail "pdf-excisor-cli depends on Qt"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  depends_have "$gui_deb" "$package" || fail "pdf-excisor's Depends lacks $package with its version"
done
sed 's/, /\n/g' <<<"$(dpkg-deb -f "$gui_deb" Depends)" | grep -qx "pdf-excisor-cli (= $version)" ||
  fail "pdf-excisor does not depend on pdf-excisor-cli (= $version)"
for deb in "$cli_deb" "$gui_deb"; do
  grep -q -- '-dev\b' <<<"$(dpkg-deb -f "$deb" Depends)" && fail "$(basename "$deb") depends on a development package"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "$(basename "$deb"): the maintainer was not taken"
done

# Debian's own checks: no error (warnings are shown).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$cli_deb" "$gui_deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
  sed 's/^/lintian: /' "$work/lintian.log"
else
  fail "lintian is not installed"
fi

# The installed tree, unpacked.
root="$work/root"
dpkg-deb -x "$cli_deb" "$root"
dpkg-deb -x "$gui_deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.pdfexcisor.pdfexcisor.desktop" ||
  fail "desktop entry refused"
metainfo="$root/usr/share/metainfo/org.pdfexcisor.pdfexcisor.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "metainfo refused"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lacks the release $version"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  lint=$(zcat "$page" | mandoc -Tlint -W warning 2>&1) || fail "$(basename "$page"): $lint"
  zcat "$page" | grep -q "pdf-excisor $version" || fail "$(basename "$page") lacks the version"
done
[ "$("$root/usr/bin/pdf-excisor" --version)" = "pdf-excisor $version" ] ||
  fail "the window's --version does not give $version"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/pdf-excisor" --help |
  grep -q '^Usage: pdf-excisor' || fail "the window's --help needs a display"
completion="$root/usr/share/bash-completion/completions/pdf-excisor-cli"
bash -n "$completion" || fail "bash completion does not parse"
# What the completion offers after a line, in a folder of PDF files whose
# extensions differ in case.
mkdir "$work/files" && touch "$work/files/"{a.pdf,B.PDF,c.Pdf,d.txt}
offered() {
  (cd "$work/files" && bash -c '
    source /usr/share/bash-completion/bash_completion && source "$1"
    COMP_LINE=$2
    read -r -a COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_POINT=${#COMP_LINE}
    _pdf_excisor_cli pdf-excisor-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' _ "$completion" "$1")
}
[ "$(offered "pdf-excisor-cli info ")" = "B.PDF a.pdf c.Pdf" ] ||
  fail "completion does not offer PDF files in every case: $(offered "pdf-excisor-cli info ")"
[ "$(offered "pdf-excisor-cli delete a.pdf 2 --force -o x.pdf --")" = \
  "--decrypt --help --page-bookmarks --pages-only --password-file --quiet" ] ||
  fail "completion offers options already given: $(offered "pdf-excisor-cli delete a.pdf 2 --force -o x.pdf --")"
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
