#!/usr/bin/env bash
# Measures `pdf-excisor-cli delete IN 2-3 -o OUT` beside qpdf, mutool and cp
# doing the same job (or, for cp, the physical floor, with and without the
# fsync that ends every output of the CLI) on the same inputs in
# one run: a Ghostscript text file of 20,000 pages (PDF 1.4, classic table,
# one shared font), the same with 40,000 pages for the doubling check, and a
# 200-page file with about 400 MB of image data. Wall time and peak memory
# come from GNU time (bench/measure.py: each run writes a fresh output
# after a sync). Also prints the page-count doubling ratio of the CLI. Run by
# hand after a release build:
#   bash bench/writer/run.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/../common.sh" "$@"

gs_text() {  # gs_text PAGES OUT
  [ -f "$2" ] || gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
    -dPages="$1" -sOutputFile="$2" "$here/text.ps"
}
gs_text 20000 "$work/gs-text-20000.pdf"
gs_text 40000 "$work/gs-text-40000.pdf"
[ -f "$work/image-400mb.pdf" ] ||
  python3 "$root/samples/make_pdf.py" image "$work/image-400mb.pdf" 200 400

out=$work/out.pdf
measure() {  # measure IN
  local in=$1 pages
  pages=$("$cli" info "$in" | sed -n 's/^pages: //p')
  echo "== $(basename "$in") ($(du -h "$in" | cut -f1), $pages pages), deleting pages 2-3"
  python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
    pdf-excisor-cli "$cli" delete "$in" 2-3 -o "$out" --force --quiet --- \
    "qpdf --empty --pages" qpdf --empty --pages "$in" 1,4-z -- "$out" --- \
    "mutool merge" mutool merge -o "$out" "$in" "1,4-$pages" --- \
    "mutool clean" mutool clean "$in" "$out" "1,4-$pages" --- \
    cp cp "$in" "$out" --- \
    "cp + fsync" sh -c 'cp "$1" "$2" && sync "$2"' cp "$in" "$out"
}
measure "$work/gs-text-20000.pdf"
measure "$work/gs-text-40000.pdf"
measure "$work/image-400mb.pdf"

echo "== doubling: pdf-excisor-cli on 40,000 pages against 20,000"
python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
  20000 "$cli" delete "$work/gs-text-20000.pdf" 2-3 -o "$out" --force --quiet --- \
  40000 "$cli" delete "$work/gs-text-40000.pdf" 2-3 -o "$out" --force --quiet
