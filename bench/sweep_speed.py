#!/usr/bin/python3
"""vexa.sweep against the same runs one after another, side by side.

64 runs of ZERNO_P (beta from 0.3 to 0.7): in a loop of vexa.run, in
vexa.sweep on its own LocalCluster of threads, and on its own LocalCluster
of worker processes started by fork (each cluster's start and close
included); REPEATS rounds, the order of the three turning with the round;
the medians, and the median of each round's ratio to the loop.

    PYTHONPATH=python /usr/bin/python3 bench/sweep_speed.py [REPEATS] [N_WORKERS]
Uses build/bin/vexa-batch and build/examples.
"""
import os
import statistics
import sys
import time
from pathlib import Path

import numpy as np

import vexa

ROOT = Path(__file__).resolve().parents[1]
TASK = ROOT / "build" / "examples" / "ZERNO_P"
BATCH = ROOT / "build" / "bin" / "vexa-batch"
BETAS = np.linspace(0.3, 0.7, 64)


def loop(workers):
    for b in BETAS:
        try:
            vexa.run(TASK, {"beta": b}, batch=BATCH)
        except vexa.VexaError:
            pass  # a failed run is one row of the sweep's table too


def threads(workers):
    vexa.sweep(TASK, over={"beta": BETAS}, n_workers=workers, progress=False, batch=BATCH)


def forked(workers):
    vexa.sweep(TASK, over={"beta": BETAS}, n_workers=workers, processes="fork",
               progress=False, batch=BATCH)


def timed(f, workers):
    start = time.perf_counter()
    f(workers)
    return time.perf_counter() - start


if __name__ == "__main__":  # the sweep's workers may import this file again
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    workers = int(sys.argv[2]) if len(sys.argv) > 2 else None
    threads(workers)  # the imports of distributed, once
    ways = [("loop of vexa.run", loop), ("sweep, threads", threads),
            ("sweep, processes (fork)", forked)]
    times = {name: [] for name, _ in ways}
    for k in range(repeats):
        for name, f in ways[k % 3:] + ways[:k % 3]:
            times[name].append(timed(f, workers))
    print(f"64 runs of ZERNO_P, {repeats} rounds, {workers or os.cpu_count()} workers, "
          f"load average {os.getloadavg()[0]:.1f}")
    base = times["loop of vexa.run"]
    for name, _ in ways:
        ratio = statistics.median(t / b for t, b in zip(times[name], base))
        print(f"  {name:<24} {statistics.median(times[name]):6.3f} s   / loop {ratio:5.2f}")
