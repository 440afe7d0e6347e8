#!/usr/bin/env bash
# Runs the Linux and the Windows command line (the latter under Wine) over
# every PDF file of the corpus: `info` must print the same text and exit
# the same way, and `delete` must write byte-identical files with the same
# messages and exit code.
#   bash scripts/compare-windows.sh LINUX_CLI WINDOWS_CLI_EXE [CORPUS_DIR]
# Masked, because it differs by nature: the paths themselves. The Windows
# program is given Windows paths (Z:\...), the Linux program POSIX paths;
# each side's own source and output path is replaced by <source> and
# <output> in what it prints. Nothing in the written files is masked: no
# path or time goes into them on a plain deletion. Both sides run under the
# same message locale (Japanese unless COMPARE_MESSAGES names another), so
# their messages, "pdf-excisor-cli: " lines included, are compared as they
# are; the character set stays UTF-8 for the arguments' sake.
set -uo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
# The shared corpus beside the checkout, else where this machine keeps it.
corpus=${3:-$(dirname "$0")/../../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
corpus=$(realpath "$corpus")
: "${WINE:=wine}"
: "${COMPARE_MESSAGES:=ja_JP.UTF-8}"
# For both programs alone (the locale need not be installed): LC_ALL would
# override the message locale, LC_CTYPE keeps UTF-8 arguments.
locale_env=(env -u LC_ALL -u LANGUAGE LANG=C.UTF-8 LC_CTYPE=C.UTF-8
    "LC_MESSAGES=$COMPARE_MESSAGES")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows form of a path under Wine's drive Z: (the root folder).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs one side: $1 linux|windows, $2 source, $3 output, then the arguments
# (with SOURCE and OUTPUT standing for the paths). Prints what it printed,
# paths masked, and its exit code.
run_side() {
    local side=$1 source=$2 output=$3
    shift 3
    local args=() shown_source=$source shown_output=$output cli=$linux
    if [ "$side" = windows ]; then
        shown_source=$(windows_path "$source")
        shown_output=$(windows_path "$output")
    fi
    for arg in "$@"; do
        case $arg in
            SOURCE) args+=("$shown_source") ;;
            OUTPUT) args+=("$shown_output") ;;
            *) args+=("$arg") ;;
        esac
    done
    local status
    if [ "$side" = windows ]; then
        "${locale_env[@]}" "$WINE" "$windows" "${args[@]}" > "$work/out" 2> "$work/err" < /dev/null
        status=$?
    else
        "${locale_env[@]}" "$cli" "${args[@]}" > "$work/out" 2> "$work/err" < /dev/null
        status=$?
    fi
    cat "$work/out" "$work/err" | SRC=$shown_source OUT=$shown_output perl -pe \
        's/\Q$ENV{SRC}\E/<source>/g; s/\Q$ENV{OUT}\E/<output>/g if length $ENV{OUT}'
    echo "exit $status"
}

same=0 differ=0 written=0
while IFS= read -r -d '' file; do
    mkdir -p "$work/linux" "$work/windows"
    source="$work/source.pdf"
    cp "$file" "$source"
    for side in linux windows; do
        run_side "$side" "$source" "" info SOURCE > "$work/$side.info"
        pages=$(sed -n 's/^pages: //p' "$work/$side.info")
        range=1
        [ "${pages:-0}" -ge 3 ] 2>/dev/null && range=2-3
        rm -f "$work/$side/out.pdf"
        run_side "$side" "$source" "$work/$side/out.pdf" \
            delete SOURCE "$range" -o OUTPUT --quiet > "$work/$side.delete"
    done
    if cmp -s "$work/linux.info" "$work/windows.info" &&
        cmp -s "$work/linux.delete" "$work/windows.delete" &&
        { [ ! -e "$work/linux/out.pdf" ] && [ ! -e "$work/windows/out.pdf" ] ||
            cmp -s "$work/linux/out.pdf" "$work/windows/out.pdf"; }; then
        same=$((same + 1))
        [ -e "$work/linux/out.pdf" ] && written=$((written + 1))
    else
        differ=$((differ + 1))
        echo "differs: $file"
        diff "$work/linux.info" "$work/windows.info" | sed 's/^/  info /'
        diff "$work/linux.delete" "$work/windows.delete" | sed 's/^/  delete /'
        cmp "$work/linux/out.pdf" "$work/windows/out.pdf" 2>&1 | sed 's/^/  output /'
    fi
    rm -f "$source"
done < <(find "$corpus" -name '*.pdf' -print0 | sort -z)
echo "Linux and Windows: same $same ($written of them written by delete), different $differ" \
    "(paths masked)"
# A corpus that yields no file compares nothing: that is no pass.
[ "$same" -gt 0 ] && [ "$differ" -eq 0 ]
