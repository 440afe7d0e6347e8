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
for target in load text write; do
  binary="$build/fuzz/${target}_fuzzer"
  [ -x "$binary" ] || continue
  case "$target" in
    text) seeds=("$here/seeds/text") ;;
    *) seeds=("$work/seeds-pdf") ;;
  esac
  [ -d "$regressions/$target" ] && seeds+=("$regressions/$target")
  mkdir -p "$work/$target-corpus" "$work/$target-artifacts"
  echo "== $target: $runs runs"
  # A fresh folder first: libFuzzer writes new inputs there, never into the seeds.
  dict="$here/pdf.dict"
  [ "$target" = text ] && dict="$here/text.dict"
  if ! nice "$binary" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 -dict="$dict" \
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
