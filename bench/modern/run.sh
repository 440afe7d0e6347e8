#!/usr/bin/env bash
# Files written the way current producers write them, and damaged files:
#  - the 20,000-page text benchmark rewritten with object streams and a
#    cross-reference stream (qpdf --object-streams=generate): `delete 2-3`
#    beside qpdf, and `info` beside `qpdf --show-npages`;
#  - the 400 MB image document with its cross-reference table cut off, and
#    with every /Length wrong, so that `info` rebuilds the table (the second
#    by searching all stream data for its end): beside cp.
# Wall time and peak memory from GNU time (bench/measure.py). Run by hand
# after a release build:
#   bash bench/modern/run.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/../common.sh" "$@"

[ -f "$work/gs-text-20000.pdf" ] ||
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
    -dPages=20000 -sOutputFile="$work/gs-text-20000.pdf" "$root/bench/writer/text.ps"
[ -f "$work/objstm-20000.pdf" ] ||
  qpdf --object-streams=generate "$work/gs-text-20000.pdf" "$work/objstm-20000.pdf"
[ -f "$work/image-400mb.pdf" ] ||
  python3 "$root/samples/make_pdf.py" image "$work/image-400mb.pdf" 200 400
if [ ! -f "$work/image-400mb-no-table.pdf" ]; then
  # Everything up to the last table: the objects stay, the table is gone.
  cut=$(grep -abo '^xref' "$work/image-400mb.pdf" | tail -1 | cut -d: -f1)
  head -c "$cut" "$work/image-400mb.pdf" >"$work/image-400mb-no-table.pdf"
fi

if [ ! -f "$work/image-400mb-bad-lengths.pdf" ]; then
  # Every /Length off by one digit: the table no longer matches and the
  # stream data must be searched for its "endstream", byte by byte.
  python3 - "$work/image-400mb.pdf" "$work/image-400mb-bad-lengths.pdf" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(re.sub(rb"/Length (\d+)", rb"/Length 9\1", data))
PY
fi

out=$work/out.pdf
in=$work/objstm-20000.pdf
echo "== $(basename "$in") ($(du -h "$in" | cut -f1)), deleting pages 2-3"
python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
  pdf-excisor-cli "$cli" delete "$in" 2-3 -o "$out" --force --quiet --- \
  "qpdf --empty --pages" qpdf --empty --pages "$in" 1,4-z -- "$out"
echo "== $(basename "$in"): page count"
python3 "$root/bench/measure.py" --runs "$runs" -- \
  "pdf-excisor-cli info" "$cli" info "$in" --- \
  "qpdf --show-npages" qpdf --show-npages "$in"

for in in "$work/image-400mb-no-table.pdf" "$work/image-400mb-bad-lengths.pdf"; do
  echo "== $(basename "$in") ($(du -h "$in" | cut -f1)): rebuilding the table"
  python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
    "pdf-excisor-cli info" "$cli" info "$in" --- \
    "pdf-excisor-cli delete 2-3" "$cli" delete "$in" 2-3 -o "$out" --force --quiet --- \
    cp cp "$in" "$out"
done
