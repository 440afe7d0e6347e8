#!/usr/bin/env python3
"""Runs many randomly damaged versions of real files through the command line.

    python3 fuzz/mutation-campaign.py CLI [COUNT] [SEED] [CORPUS-FOLDER]

Each mutant (a truncation, flipped bytes, huge or shifted numbers, references
turned into loops, a spliced chunk) goes through `info` and `delete`. A run is
reported when it ends by a signal, runs longer than a few seconds, or reports
success with an output that qpdf --check finds errors in, unless those errors
are stream data damaged in the source (stream data is copied as it is). The
offending mutants are kept in ./mutation-campaign/ for replay.
"""

import glob
import os
import random
import re
import subprocess
import sys
import time

SLOW_SECONDS = 3
HUGE = [b"2147483647", b"2147483648", b"-1", b"0", b"4294967295", b"99999999999999", b"-2147483648"]


def mutate(data, rnd):
    b = bytearray(data)
    kind = rnd.choice(["truncate", "flip", "flip-tail", "huge", "same-width", "references", "splice"])
    if kind == "truncate":
        return bytes(b[: rnd.randrange(len(b))]), kind
    if kind == "flip":
        for _ in range(rnd.randrange(1, 8)):
            b[rnd.randrange(len(b))] = rnd.randrange(256)
    elif kind == "flip-tail":  # the table and trailer
        tail = max(0, len(b) - 2000)
        for _ in range(rnd.randrange(1, 4)):
            b[rnd.randrange(tail, len(b))] = rnd.choice(b"0123456789 \r\n/<>[]fnR")
    elif kind == "huge":
        for _ in range(rnd.randrange(1, 4)):
            numbers = list(re.finditer(rb"-?\d+", b))
            if not numbers:
                break
            m = rnd.choice(numbers)
            b[m.start() : m.end()] = rnd.choice(HUGE)
    elif kind == "same-width":  # offsets stay right
        numbers = list(re.finditer(rb"\d+", b))
        for _ in range(rnd.randrange(1, 4)):
            if not numbers:
                break
            m = rnd.choice(numbers)
            width = m.end() - m.start()
            b[m.start() : m.end()] = str(rnd.randrange(10**width)).zfill(width).encode()
    elif kind == "references":  # a reference to another object: loops and wrong kinds
        refs = list(re.finditer(rb"(\d+) 0 R", b))
        objects = [m.group(1) for m in re.finditer(rb"(\d+) 0 obj", b)]
        for _ in range(rnd.randrange(1, 4)):
            if not refs or not objects:
                break
            m, o = rnd.choice(refs), rnd.choice(objects)
            if len(o) <= len(m.group(1)):
                b[m.start(1) : m.end(1)] = o.rjust(len(m.group(1)))
    else:
        i = rnd.randrange(len(b))
        j = min(len(b), i + rnd.randrange(1, 500))
        b = b[:j] + b[i:j] + b[j:]
    return bytes(b), kind


def damages_stream_data(original, mutant):
    """True when a byte changed in place lies inside stream data of the original."""
    if len(original) != len(mutant):
        return False
    changed = [i for i in range(len(original)) if original[i] != mutant[i]]
    for m in re.finditer(rb"stream\r?\n", original):
        end = original.find(b"endstream", m.end())
        if end >= 0 and any(m.end() <= i < end for i in changed):
            return True
    return False


def qpdf_report(path):
    run = subprocess.run(["qpdf", "--check", path], capture_output=True)
    return run.returncode, (run.stdout + run.stderr).decode(errors="replace")


def main():
    cli = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    corpus = sys.argv[4] if len(sys.argv) > 4 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus", "pdf")
    files = [f for f in glob.glob(os.path.join(corpus, "*.pdf")) if os.path.getsize(f) < 200000]
    if not files:
        sys.exit("no corpus files in " + corpus)
    keep = os.path.abspath("mutation-campaign")
    os.makedirs(keep, exist_ok=True)
    source, output = os.path.join(keep, "current.pdf"), os.path.join(keep, "current-out.pdf")
    problems, started = 0, time.time()
    for n in range(count):
        origin = rnd.choice(files)
        with open(origin, "rb") as f:
            original = f.read()
        data, kind = mutate(original, rnd)
        with open(source, "wb") as f:
            f.write(data)
        delete = ["delete", source, rnd.choice(["1", "2", "1-2", "3"]), "-o", output, "--quiet", "--force"]
        for args in (["info", source], delete):
            if os.path.exists(output):
                os.remove(output)
            began = time.time()
            try:
                status = subprocess.run([cli] + args, capture_output=True, timeout=60).returncode
            except subprocess.TimeoutExpired:
                status = "timeout"
            seconds = time.time() - began
            problem = None
            if status not in (0, 1):
                problem = "ended with %s" % status
            elif seconds > SLOW_SECONDS:
                problem = "took %.1f s" % seconds
            elif args[0] == "delete" and status == 0:
                code, report = qpdf_report(output)
                if code == 2:
                    errors = [l for l in report.splitlines() if l.startswith("ERROR")]
                    _, source_report = qpdf_report(source)
                    # qpdf may not reach the damaged stream in the source (a
                    # reference it cannot follow), so the mutation itself is asked too.
                    inherited = all("decoding content stream" in l for l in errors) and (
                        "error decoding stream data" in source_report
                        or "errors while decoding content stream" in source_report
                        or damages_stream_data(original, data))
                    if not inherited:
                        problem = "qpdf: " + "; ".join(errors[:2])
            if problem:
                problems += 1
                kept = os.path.join(keep, "%d-%s-%s" % (n, kind, os.path.basename(origin)))
                with open(kept, "wb") as f:
                    f.write(data)
                print("%s: %s (%s)" % (args[0], problem, kept), flush=True)
    print("%d mutants, %d problems, %.0f s" % (count, problems, time.time() - started))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
