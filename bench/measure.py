#!/usr/bin/env python3
"""Runs commands and prints their best and median wall time and peak memory.

  measure.py [--out PATH] [--runs N] -- NAME CMD... [--- NAME CMD...]...

For commands that write one output file, give it as --out: before every run
PATH is removed and the page cache's dirty data is written
out (sync), so that no command pays for deleting the file the previous one
wrote, nor for its writeback. The table shows the fastest and the median
wall time, the largest peak resident memory of any run (GNU time) and the
fastest time relative to the first command.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv, out):
    if out is not None:
        if os.path.exists(out):
            os.remove(out)
        os.sync()
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + argv,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        lines = [line for line in report.read().split() if line.isdigit()]
    return elapsed, int(lines[-1]) / 1024.0 if lines else 0.0, code


def main(argv):
    runs, out = 3, None
    while argv and argv[0] != "--":
        if argv[0] == "--runs":
            runs, argv = int(argv[1]), argv[2:]
        elif argv[0] == "--out":
            out, argv = argv[1], argv[2:]
        else:
            sys.exit(__doc__)
    groups, current = [], []
    for arg in argv[1:]:
        if arg == "---":
            groups.append(current)
            current = []
        else:
            current.append(arg)
    if current:
        groups.append(current)
    results = []
    for name, *cmd in groups:
        times, peak, code = [], 0.0, 0
        for _ in range(runs):
            elapsed, rss, code = run_once(cmd, out)
            times.append(elapsed)
            peak = max(peak, rss)
        results.append((name, min(times), statistics.median(times), peak, code))
    if out is not None and os.path.exists(out):
        os.remove(out)
    base = results[0][1] if results else 1.0
    print(f"{'command':<24} {'best s':>8} {'median s':>9} {'peak MB':>8} {'x first':>8} {'exit':>5}")
    for name, best, median, peak, code in results:
        print(f"{name:<24} {best:>8.3f} {median:>9.3f} {peak:>8.1f} {best / base:>8.2f} {code:>5}")


if __name__ == "__main__":
    main(sys.argv[1:])
