#!/usr/bin/python3
"""vexa.sweep against the same runs one after another, side by side.

64 runs of ZERNO_P (beta from 0.3 to 0.7): in a loop of vexa.run, and in
vexa.sweep on its own LocalCluster (threads, its start included); REPEATS
rounds, which of the two goes first alternating; the median of each and of
the rounds' ratios sweep / loop.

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


def loop():
    for b in BETAS:
        try:
            vexa.run(TASK, {"beta": b}, batch=BATCH)
        except vexa.VexaError:
            pass  # a failed run is one row of the sweep's table too


def sweep(n_workers):
    vexa.sweep(TASK, over={"beta": BETAS}, n_workers=n_workers, progress=False, batch=BATCH)


def timed(f, *args):
    start = time.perf_counter()
    f(*args)
    return time.perf_counter() - start


if __name__ == "__main__":  # the sweep's workers may import this file again
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    workers = int(sys.argv[2]) if len(sys.argv) > 2 else None
    sweep(workers)  # the imports of distributed, once
    loops, sweeps = [], []
    for k in range(repeats):
        pair = [(loops, loop, ()), (sweeps, sweep, (workers,))][::1 - 2 * (k % 2)]
        for times, f, args in pair:
            times.append(timed(f, *args))
    ratio = statistics.median(s / l for s, l in zip(sweeps, loops))
    print(f"64 runs of ZERNO_P, {repeats} rounds, {workers or os.cpu_count()} workers, "
          f"load average {os.getloadavg()[0]:.1f}")
    print(f"  loop of vexa.run   {statistics.median(loops):6.3f} s")
    print(f"  vexa.sweep         {statistics.median(sweeps):6.3f} s")
    print(f"  sweep / loop       {ratio:6.3f}   (median of the rounds' ratios)")
