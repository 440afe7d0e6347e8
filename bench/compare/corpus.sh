#!/usr/bin/env bash
# Compares two builds of pdf-excisor-cli over the shared corpus: the `info`
# lines and the bytes `delete` writes for every file. Lists each file whose
# result differs, so that a change of the reader or the writer shows what
# it changed.
#   bash bench/compare/corpus.sh OLD_CLI NEW_CLI [CORPUS_DIR]
set -uo pipefail
old=$1 new=$2
corpus=${3:-$(dirname "$0")/../../../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
same=0 differ=0
while IFS= read -r -d '' file; do
    for side in old new; do
        cli=${!side}
        "$cli" info "$file" > "$work/$side.info" 2>&1
        echo "exit $?" >> "$work/$side.info"
        pages=$(sed -n 's/^pages: //p' "$work/$side.info")
        range=1
        [ "${pages:-0}" -ge 3 ] 2>/dev/null && range=2-3
        rm -f "$work/$side.pdf"
        "$cli" delete "$file" "$range" -o "$work/$side.pdf" --quiet > "$work/$side.delete" 2>&1
        echo "exit $?" >> "$work/$side.delete"
    done
    if cmp -s "$work/old.info" "$work/new.info" && cmp -s "$work/old.delete" "$work/new.delete" &&
        { [ ! -e "$work/old.pdf" ] && [ ! -e "$work/new.pdf" ] || cmp -s "$work/old.pdf" "$work/new.pdf"; }; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        echo "differs: $file"
        diff "$work/old.info" "$work/new.info" | sed 's/^/  info /'
        diff "$work/old.delete" "$work/new.delete" | sed 's/^/  delete /'
        for side in old new; do
            [ -e "$work/$side.pdf" ] || continue
            qpdf --check "$work/$side.pdf" > /dev/null 2>&1 || echo "  $side output fails qpdf --check"
        done
    fi
done < <(find "$corpus" -name '*.pdf' -print0 | sort -z)
echo "same: $same, different: $differ"
