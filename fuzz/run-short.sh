#!/usr/bin/env bash
# Runs each fuzz target of a build for a short fixed number of runs from a
# seed corpus: a smoke test for CI. Long runs are made by hand (README.md).
#
#   bash fuzz/run-short.sh BUILD-FOLDER [RUNS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run-short.sh BUILD-FOLDER [RUNS]}" && pwd)"
runs="${2:-2000}"
work="$build/fuzz/short-run"
rm -rf "$work"
mkdir -p "$work"

bash "$here/make-seeds.sh" "$work/seeds-pdf" >/dev/null
regressions="$here/../tests/fuzz/regressions"

status=0
for target in load text write parse content decode security; do
  binary="$build/fuzz/${target}_fuzzer"
  [ -x "$binary" ] || continue
  case "$target" in
    load | write) seeds=("$work/seeds-pdf") ;;
    *) seeds=("$here/seeds/$target") ;;
  esac
  [ -d "$regressions/$target" ] && seeds+=("$regressions/$target")
  # The decoder's input is mostly compressed data: words would not help.
  case "$target" in
    text) options=(-dict="$here/text.dict") ;;
    content) options=(-dict="$here/content.dict") ;;
    decode) options=() ;;
    *) options=(-dict="$here/pdf.dict") ;;
  esac
  mkdir -p "$work/$target-corpus" "$work/$target-artifacts"
  echo "== $target: $runs runs"
  # A fresh folder first: libFuzzer writes new inputs there, never into the seeds.
  if ! nice "$binary" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 ${options[@]+"${options[@]}"} \
       -malloc_limit_mb=128 -print_final_stats=1 \
       -artifact_prefix="$work/$target-artifacts/" \
       "$work/$target-corpus" "${seeds[@]}" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "== $target: FAILED (artifacts in $work/$target-artifacts)"
    status=1
  else
    grep -E '^(Done|stat::number_of_executed_units|#[0-9]+ +DONE)' "$work/$target.log" || true
  fi
done
exit "$status"
