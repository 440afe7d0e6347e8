#!/usr/bin/env python3
"""Runs commands and prints their best wall time and peak memory.

  measure.py [--runs N] -- NAME CMD... [--- NAME CMD...]...

Each command runs N times (default 3); the table shows the fastest wall
time, the largest peak resident memory of any run (GNU time's figure) and
the time relative to the first command.
"""
import subprocess
import tempfile
import sys
import time


def run_once(argv):
    # GNU time forks from a small process, so its peak memory figure is the
    # command's own (a fork of this Python process would count ours).
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + argv,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        lines = [line for line in report.read().split() if line.isdigit()]
    return elapsed, int(lines[-1]) / 1024.0 if lines else 0.0, code


def main(argv):
    runs = 3
    if argv[:1] == ["--runs"]:
        runs = int(argv[1])
        argv = argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    groups, current = [], []
    for arg in argv:
        if arg == "---":
            groups.append(current)
            current = []
        else:
            current.append(arg)
    if current:
        groups.append(current)
    results = []
    for name, *cmd in groups:
        best, peak, code = float("inf"), 0.0, 0
        for _ in range(runs):
            elapsed, rss, code = run_once(cmd)
            best, peak = min(best, elapsed), max(peak, rss)
        results.append((name, best, peak, code))
    base = results[0][1] if results else 1.0
    print(f"{'command':<28} {'wall s':>9} {'peak MB':>9} {'x first':>8} {'exit':>5}")
    for name, best, peak, code in results:
        print(f"{name:<28} {best:>9.3f} {peak:>9.1f} {best / base:>8.2f} {code:>5}")


if __name__ == "__main__":
    main(sys.argv[1:])
