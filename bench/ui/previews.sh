#!/usr/bin/env bash
# Times the range dialog's previews on a 20,000-page text file and on a
# 200-page file with about 400 MB of image data: how long after the click
# the dialog is up, how long until its four previews are drawn, how long
# after the range changes they follow, and the longest stall of the
# user-interface thread meanwhile (a 5 ms timer's longest gap). Runs on a
# real X server (Xvfb when no display is set). Run by hand after a release
# build:
#   bash bench/ui/previews.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi
cmake --build "$build" --target pdf-excisor-preview-bench >/dev/null
bench=$build/bench/ui/pdf-excisor-preview-bench
work=${BENCH_DIR:-/tmp/pdfex-bench}
runs=${RUNS:-3}
mkdir -p "$work"

[ -f "$work/text-20000.pdf" ] || python3 "$root/samples/make_pdf.py" text "$work/text-20000.pdf" 20000
[ -f "$work/image-400mb.pdf" ] || python3 "$root/samples/make_pdf.py" image "$work/image-400mb.pdf" 200 400

for job in "text-20000.pdf 10000 10005" "image-400mb.pdf 100 105"; do
  set -- $job
  echo "== $1 ($(du -h "$work/$1" | cut -f1)), range $2-$3, then $(($2 + 10))-$(($3 + 10))"
  for _ in $(seq "$runs"); do
    QT_QPA_PLATFORM=xcb "$bench" "$work/$1" "$2" "$3" 2>/dev/null
  done
done
