#!/usr/bin/env bash
# Measures a deletion run through the window (open the file, delete pages
# 2-3 through the range, save and progress dialogs) beside
# `pdf-excisor-cli delete` on the same file of about 120 MB (4,000 pages,
# each drawing its own image, so that the writer reports progress about
# 8,000 times). The window runs on a real X server (Xvfb when no display is
# set). Prints the table of bench/measure.py for the whole processes, then
# the window's own time from opening the file to the end of the write. Run by
# hand after a release build:
#   bash bench/ui/run.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi
cmake --build "$build" --target pdf-excisor-cli pdf-excisor-window-bench >/dev/null
cli=$build/src/cli/pdf-excisor-cli
window=$build/bench/ui/pdf-excisor-window-bench
work=${BENCH_DIR:-/tmp/pdfex-bench}
runs=${RUNS:-5}
mkdir -p "$work"

in=$work/image-4000-120mb.pdf
[ -f "$in" ] || python3 "$root/samples/make_pdf.py" image "$in" 4000 120
out=$work/out.pdf
echo "== $(basename "$in") ($(du -h "$in" | cut -f1), $("$cli" info "$in" | grep '^pages')), deleting pages 2-3"
QT_QPA_PLATFORM=xcb python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
  pdf-excisor-cli "$cli" delete "$in" 2-3 -o "$out" --force --quiet --- \
  window "$window" "$in" 2 3 "$out"

echo "== inside the window process (seconds; process start and the dialogs left out)"
for _ in $(seq "$runs"); do
  rm -f "$out"
  sync
  QT_QPA_PLATFORM=xcb "$window" "$in" 2 3 "$out"
done
rm -f "$out"
