#!/usr/bin/env bash
# Measures `pdf-excisor-cli delete IN 2-3 -o OUT` on a password-protected
# file beside qpdf: the 20,000-page Ghostscript text benchmark (bench/writer)
# encrypted by qpdf with AES-256 (user password "u", owner "o"), the password
# given to each program. qpdf keeps the protection with --copy-encryption, as
# the CLI does; plain `--empty --pages` writes an unprotected file (a password
# in --pages follows the file name). qpdf's `IN --pages . 1,4-z`, which keeps
# it too, takes minutes on this file and is left out.
# The unencrypted file alongside gives the cost of the encryption. Wall time and peak memory from
# GNU time (bench/measure.py: each run writes a fresh output after a sync).
# Run by hand after a release build:
#   bash bench/encrypted/run.sh [build-dir]
set -euo pipefail
source "$(dirname "$0")/../common.sh" "$@"

plain=$work/gs-text-20000.pdf
[ -f "$plain" ] ||
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
    -dPages=20000 -sOutputFile="$plain" "$root/bench/writer/text.ps"
in=$work/aes256-20000.pdf
[ -f "$in" ] || qpdf --encrypt u o 256 -- "$plain" "$in"
printf 'u\n' >"$work/password"

out=$work/out.pdf
echo "== $(basename "$in") ($(du -h "$in" | cut -f1)), deleting pages 2-3"
python3 "$root/bench/measure.py" --out "$out" --runs "$runs" -- \
  pdf-excisor-cli "$cli" delete "$in" 2-3 -o "$out" --password-file "$work/password" --force \
  --quiet --- \
  "qpdf --copy-encryption" qpdf --empty --copy-encryption="$in" --encryption-file-password=u \
  --pages "$in" --password=u 1,4-z -- "$out" --- \
  "qpdf --empty --pages" qpdf --empty --pages "$in" --password=u 1,4-z -- "$out" --- \
  "cli, unencrypted" "$cli" delete "$plain" 2-3 -o "$out" --force --quiet --- \
  "qpdf, unencrypted" qpdf --empty --pages "$plain" 1,4-z -- "$out"
