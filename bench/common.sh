# What every benchmark script sets up, sourced with its arguments:
#   root   the checkout
#   build  the build folder (first argument, else build/)
#   cli    the command line program in it
#   work   where inputs and outputs go (BENCH_DIR, else /tmp/pdfex-bench), made here
#   runs   how often each command runs (RUNS, else 5)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
cli=$build/src/cli/pdf-excisor-cli
work=${BENCH_DIR:-/tmp/pdfex-bench}
runs=${RUNS:-5}
mkdir -p "$work"
