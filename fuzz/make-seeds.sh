#!/usr/bin/env bash
# Builds a seed corpus for the PDF fuzz targets: the small hand-made seeds
# committed here, the real files of the shared corpus up to a size limit
# (large inputs slow every run of the fuzzer), and, when qpdf is present,
# the first page of each larger file rewritten with classic cross-reference
# tables so that its structure is still seen.
#
#   bash fuzz/make-seeds.sh OUT-FOLDER [CORPUS-FOLDER]
#
# PDFEX_SEED_MAX_BYTES sets the size limit (default 200000).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: make-seeds.sh OUT-FOLDER [CORPUS-FOLDER]}"
corpus="${2:-}"
if [ -z "$corpus" ]; then
  for candidate in "$here/../../shared/corpus/pdf" /work/shared/corpus/pdf; do
    if [ -d "$candidate" ]; then corpus="$candidate"; break; fi
  done
fi
limit="${PDFEX_SEED_MAX_BYTES:-200000}"

mkdir -p "$out"
cp "$here"/seeds/load/* "$out"/

if [ -z "$corpus" ] || [ ! -d "$corpus" ]; then
  echo "make-seeds: no shared corpus found; hand-made seeds only" >&2
  exit 0
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The modern (cross-reference and object streams) and damaged folders beside it.
folders=("$corpus")
for sibling in pdf-modern pdf-damaged; do
  [ -d "$corpus/../$sibling" ] && folders+=("$corpus/../$sibling")
done
for file in $(for folder in "${folders[@]}"; do ls "$folder"/*.pdf 2>/dev/null; done); do
  [ -f "$file" ] || continue
  name="$(basename "$file")"
  size=$(stat -c %s "$file")
  if [ "$size" -le "$limit" ]; then
    cp "$file" "$out/$name"
  elif command -v qpdf >/dev/null 2>&1; then
    extract="$tmp/$name"
    # Modern files keep their object streams, so that those paths are seeded too.
    streams=disable
    case "$file" in */pdf-modern/*) streams=generate ;; esac
    if qpdf --empty --pages "$file" 1 -- --object-streams=$streams \
         "$extract" >/dev/null 2>&1 || [ -s "$extract" ]; then
      if [ "$(stat -c %s "$extract")" -le "$limit" ]; then
        cp "$extract" "$out/first-page-$name"
      fi
    fi
  fi
done
echo "make-seeds: $(ls "$out" | wc -l) seeds in $out"
