#!/usr/bin/env bash
# The Windows command line under Wine on what users give it by mistake or by
# nature: device names, a folder, the source as its own output, Japanese
# names, a path longer than MAX_PATH, and the standard streams as source and
# output. Each case must end with its exit code and message, never a crash
# or a hang. Messages are the Japanese ones, as under a Japanese locale.
#   bash scripts/windows-bad-input.sh WINDOWS_CLI_EXE
set -uo pipefail
cli=$(realpath "$1")
sample=$(realpath "$(dirname "$0")/../samples/sample.pdf")
: "${WINE:=wine}"
# For the program alone (the locale need not be installed): LC_ALL would
# override the message locale, LC_CTYPE keeps UTF-8 arguments.
wine_run=(env -u LC_ALL -u LANGUAGE LANG=C.UTF-8 LC_CTYPE=C.UTF-8 LC_MESSAGES=ja_JP.UTF-8 "$WINE")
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
    output=$(timeout 60 "${wine_run[@]}" "$cli" "$@" < /dev/null 2>&1)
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
# NUL takes the output as /dev/null does on Linux; other devices are refused.
expect 0 "" delete 資料.pdf 2 -o NUL
expect 0 "" delete 資料.pdf 2 -o nul.pdf
expect 1 "$in_use" delete 資料.pdf 2 -o COM1 --force
expect 1 "$in_use" delete 資料.pdf 2 -o 資料.pdf --force
expect 0 "file: 資料.pdf" info 資料.pdf
expect 0 "" delete 資料.pdf 2-3 -o "$deep/抜粋.pdf"
expect 0 "pages: 3" info "Z:${deep//\//\\}\\抜粋.pdf"
# The source from standard input and the result to standard output: the
# same bytes as the file written above, the copy of the input gone after.
temp_before=$(ls "${WINEPREFIX:-$HOME/.wine}/drive_c/users"/*/Temp 2>/dev/null | grep -c stdin)
timeout 60 "${wine_run[@]}" "$cli" delete - 2-3 -o - < 資料.pdf > piped.pdf 2> piped.err
got=$?
if [ "$got" -ne 0 ] || ! cmp -s piped.pdf "$deep/抜粋.pdf"; then
    echo "FAILED: delete - 2-3 -o - -> exit $got, output differs from the file's"
    sed 's/^/  /' piped.err
    failures=$((failures + 1))
fi
temp_after=$(ls "${WINEPREFIX:-$HOME/.wine}/drive_c/users"/*/Temp 2>/dev/null | grep -c stdin)
if [ "$temp_after" -ne "$temp_before" ]; then
    echo "FAILED: the copy of standard input was left in the temporary folder"
    failures=$((failures + 1))
fi
info=$(timeout 60 "${wine_run[@]}" "$cli" info - < 資料.pdf 2>&1)
[[ "$info" == *"pages: 5"* ]] || {
    echo "FAILED: info - -> $info"
    failures=$((failures + 1))
}
expect 1 "--force" delete 資料.pdf 2-3 -o "$deep/抜粋.pdf"
expect 0 "" delete 資料.pdf 1 -o "$deep/抜粋.pdf" --force
expect 0 "pages: 4" info "$deep/抜粋.pdf"
[ "$failures" -eq 0 ] && echo "Windows command line: every bad input answered."
[ "$failures" -eq 0 ]
