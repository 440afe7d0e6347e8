#!/usr/bin/env bash
# Measures `pdf-excisor-cli info` beside `qpdf --show-npages` and `pdfinfo`
# on a generated 20,000-page file and a file with about 400 MB of image
# data. Run by hand from the repository after a release build:
#   bash bench/info/run.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/../common.sh" "$@"

[ -f "$work/text-20000.pdf" ] || python3 "$root/samples/make_pdf.py" text "$work/text-20000.pdf" 20000
[ -f "$work/image-400mb.pdf" ] || python3 "$root/samples/make_pdf.py" image "$work/image-400mb.pdf" 200 400

for file in text-20000.pdf image-400mb.pdf; do
  in=$work/$file
  echo "== $file ($(du -h "$in" | cut -f1), $("$cli" info "$in" | grep '^pages'))"
  python3 "$root/bench/measure.py" --runs 5 -- \
    pdf-excisor-cli "$cli" info "$in" --- \
    "qpdf --show-npages" qpdf --show-npages "$in" --- \
    pdfinfo pdfinfo "$in"
done
