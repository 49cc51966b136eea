#!/usr/bin/env python3
"""Records a pane's output for bench/terminal.py: run by tmux pipe-pane, it copies standard input
to PREFIX.raw and writes one line "MONOTONIC_NS TOTAL_BYTES" to PREFIX.times per chunk read, so
the harness can tell when the program's output went quiet. PREFIX.ready appears once it reads."""
import os
import sys
import time

prefix = sys.argv[1]
raw = os.open(prefix + ".raw", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
times = os.open(prefix + ".times", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
os.close(os.open(prefix + ".ready", os.O_WRONLY | os.O_CREAT, 0o644))
total = 0
while True:
    chunk = os.read(0, 65536)
    now = time.monotonic_ns()
    if not chunk:
        break
    os.write(raw, chunk)
    total += len(chunk)
    os.write(times, f"{now} {total}\n".encode())
