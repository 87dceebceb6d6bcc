#!/usr/bin/python3
"""vexa.sweep against the same runs one after another, side by side.

64 runs of ZERNO_P (beta from 0.3 to 0.7):

  loop      vexa.run 64 times, one after another;
  running   vexa.sweep on a LocalCluster of N worker processes started
            before the round (client=), its start not counted;
  default   vexa.sweep with its own cluster (the default), its start and
            close counted;
  threads   vexa.sweep with its own cluster of threads (processes=False).

REPEATS rounds, the order of the four turning with the round; per way the
median time and the median of each round's speed-up over the loop (loop
time / its time), also as a multiple of N.

    PYTHONPATH=python /usr/bin/python3 bench/sweep_speed.py [REPEATS] [N_WORKERS]
Uses build/bin/vexa-batch and build/examples.
"""
import logging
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


def loop(workers, client):
    for b in BETAS:
        try:
            vexa.run(TASK, {"beta": b}, batch=BATCH)
        except vexa.VexaError:
            pass  # a failed run is one row of the sweep's table too


def running(workers, client):
    vexa.sweep(TASK, over={"beta": BETAS}, client=client, progress=False, batch=BATCH)


def default(workers, client):
    vexa.sweep(TASK, over={"beta": BETAS}, n_workers=workers, progress=False, batch=BATCH)


def threads(workers, client):
    vexa.sweep(TASK, over={"beta": BETAS}, n_workers=workers, processes=False,
               progress=False, batch=BATCH)


def timed(f, workers, client):
    start = time.perf_counter()
    f(workers, client)
    return time.perf_counter() - start


if __name__ == "__main__":  # the sweep's workers may import this file again
    from distributed import Client, LocalCluster

    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    workers = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.CRITICAL)
    client = Client(cluster)
    running(workers, client)  # the workers' imports, once
    default(workers, client)
    ways = [("loop of vexa.run", loop), ("sweep, running cluster", running),
            ("sweep, default cluster", default), ("sweep, own threads", threads)]
    times = {name: [] for name, _ in ways}
    loads = []
    for k in range(repeats):
        for name, f in ways[k % 4:] + ways[:k % 4]:
            times[name].append(timed(f, workers, client))
        loads.append(os.getloadavg()[0])
    client.close()
    cluster.close()
    print(f"64 runs of ZERNO_P, {repeats} rounds, N = {workers} workers, "
          f"load average {min(loads):.1f} to {max(loads):.1f}")
    base = times["loop of vexa.run"]
    for name, _ in ways:
        speedup = statistics.median(b / t for t, b in zip(times[name], base))
        print(f"  {name:<24} {statistics.median(times[name]):6.3f} s   x{speedup:5.2f}"
              f" = {speedup / workers:4.2f} N")
