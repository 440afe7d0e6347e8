#!/usr/bin/env bash
# The Windows command line under Wine on what users give it by mistake or by
# nature: device names, a folder, the source as its own output, Japanese
# names and a path longer than MAX_PATH. Each case must end with its exit
# code and message, never a crash or a hang.
#   bash scripts/windows-bad-input.sh WINDOWS_CLI_EXE
set -uo pipefail
cli=$(realpath "$1")
sample=$(realpath "$(dirname "$0")/../samples/sample.pdf")
: "${WINE:=wine}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$sample" "資料.pdf"
deep=$work
while [ ${#deep} -lt 320 ]; do deep="$deep/とても長いフォルダーの名前-0123456789"; done
mkdir -p "$deep"

failures=0
# expect STATUS TEXT ARGS...: the exit status and a text that the output holds.
expect() {
    local status=$1 text=$2
    shift 2
    local output got
    output=$(timeout 60 "$WINE" "$cli" "$@" < /dev/null 2>&1)
    got=$?
    if [ "$got" -ne "$status" ] || [[ "$output" != *"$text"* ]]; then
        echo "FAILED: $* -> exit $got (expected $status with \"$text\")"
        printf '%s\n' "$output" | sed 's/^/  /'
        failures=$((failures + 1))
    fi
}

not_a_file="通常のファイルではありません。"
in_use="このファイルは使用中です。別名で保存してください。"
expect 1 "$not_a_file" info NUL
expect 1 "$not_a_file" info CON
expect 1 "$not_a_file" info COM1
expect 1 "$not_a_file" info 'C:\windows'
expect 1 "$in_use" delete 資料.pdf 2 -o NUL
expect 1 "$in_use" delete 資料.pdf 2 -o COM1 --force
expect 1 "$in_use" delete 資料.pdf 2 -o 資料.pdf --force
expect 0 "file: 資料.pdf" info 資料.pdf
expect 0 "" delete 資料.pdf 2-3 -o "$deep/抜粋.pdf"
expect 0 "pages: 3" info "Z:${deep//\//\\}\\抜粋.pdf"
expect 1 "--force" delete 資料.pdf 2-3 -o "$deep/抜粋.pdf"
expect 0 "" delete 資料.pdf 1 -o "$deep/抜粋.pdf" --force
expect 0 "pages: 4" info "$deep/抜粋.pdf"
[ "$failures" -eq 0 ] && echo "Windows command line: every bad input answered."
[ "$failures" -eq 0 ]
