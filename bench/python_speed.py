#!/usr/bin/python3
"""Speed of the Python package, measured side by side in one process:

1. 64 runs of ZERNO_P (beta from 0.3 to 0.7) one after another with
   vexa.run, against the same 64 runs in vexa.sweep with N workers (N = the
   cores, or the first argument): on a running LocalCluster of N worker
   processes, and with sweep's own default LocalCluster, its start
   included.
2. One vexa.run of ZERNO_P against the same run of vexa-batch started
   directly on a prepared working folder (31 interleaved pairs), and the
   part of vexa.run spent in the interpreter.

    PYTHONPATH=python /usr/bin/python3 bench/python_speed.py [N]
Uses build/bin/vexa-batch and build/examples.
"""
import logging
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import vexa

ROOT = Path(__file__).resolve().parents[1]
TASK = ROOT / "build" / "examples" / "ZERNO_P"
BATCH = ROOT / "build" / "bin" / "vexa-batch"


def sweep_speed(n_workers):
    from distributed import Client, LocalCluster
    betas = np.linspace(0.3, 0.7, 64)
    start = time.perf_counter()
    for b in betas:
        try:
            vexa.run(TASK, {"beta": b}, keep=False, batch=BATCH)
        except vexa.VexaError:
            pass  # a failed run is one row of the sweep's table too
    sequential = time.perf_counter() - start

    start = time.perf_counter()
    cluster = LocalCluster(n_workers=n_workers, threads_per_worker=1, dashboard_address=None,
                           silence_logs=logging.CRITICAL)
    client = Client(cluster)
    client.submit(sum, [1]).result()  # every worker is up
    load = os.getloadavg()[0]
    start = time.perf_counter()
    table = vexa.sweep(TASK, over={"beta": betas}, client=client, progress=False, batch=BATCH)
    parallel = time.perf_counter() - start
    client.close()
    cluster.close()
    start = time.perf_counter()
    vexa.sweep(TASK, over={"beta": betas}, n_workers=n_workers, progress=False, batch=BATCH)
    default = time.perf_counter() - start
    failed = sum(1 for r in table.rows if r["kind"] == "failed")
    print(f"64 runs of ZERNO_P, {n_workers} workers (load average {load:.1f}, "
          f"{os.cpu_count()} cores)")
    print(f"  one after another        {sequential:7.2f} s")
    print(f"  sweep, running cluster   {parallel:7.2f} s   speed-up {sequential / parallel:5.2f}"
          f"  = {sequential / parallel / n_workers:4.2f} N   ({failed} failed)")
    print(f"  sweep, own LocalCluster  {default:7.2f} s   speed-up {sequential / default:5.2f}"
          f"  = {sequential / default / n_workers:4.2f} N   (its own cluster, its start included)")


def single_run_speed(pairs=31):
    work = Path(tempfile.mkdtemp(prefix="vexa-bench-"))
    shutil.copytree(TASK.parent, work / "examples")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    direct, through = [], []
    def batch_directly():
        subprocess.run([str(BATCH), "-C", str(work / "examples"), "--quiet", "--no-png",
                        "ZERNO_P"], stdout=subprocess.DEVNULL, env=env, check=False)

    def through_python():
        vexa.run(TASK, keep=False, batch=BATCH)

    for k in range(pairs):  # which of the two goes first alternates
        for f, times in ([(batch_directly, direct), (through_python, through)][::1 - 2 * (k % 2)]):
            start = time.perf_counter()
            f()
            times.append(time.perf_counter() - start)
    # What vexa.run adds in the interpreter: the scratch folder, the record read.
    from vexa._read import read
    from vexa._run import prepare_workdir
    result = vexa.run(TASK, batch=BATCH, keep=True)
    prepare, reading = [], []
    for k in range(pairs):
        start = time.perf_counter()
        prepare_workdir(TASK, {"beta": 0.4}, work / f"scratch{k}")
        prepare.append(time.perf_counter() - start)
        start = time.perf_counter()
        read(result.workdir)
        reading.append(time.perf_counter() - start)
    shutil.rmtree(work)
    shutil.rmtree(result.workdir)
    d, t = statistics.median(direct), statistics.median(through)
    ratio = statistics.median(b / a for a, b in zip(direct, through))
    print(f"one run of ZERNO_P, median of {pairs} pairs")
    print(f"  vexa-batch directly    {d * 1000:7.1f} ms")
    print(f"  vexa.run               {t * 1000:7.1f} ms   median ratio of the pairs {ratio:4.2f}")
    print(f"  of which in Python     {statistics.median(prepare) * 1000:7.1f} ms scratch folder, "
          f"{statistics.median(reading) * 1000:.1f} ms reading the record")


if __name__ == "__main__":
    single_run_speed()
    sweep_speed(int(sys.argv[1]) if len(sys.argv) > 1 else os.cpu_count())
