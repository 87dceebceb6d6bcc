#!/usr/bin/python3
"""Time of a fold curve against one one-parameter run of the same task.

Runs vexa-batch on ZERNO_P without and with ``--fold beta=0.2..0.6`` in
alternation (same Ndel, no picture), and prints the medians and the ratio of
the fold curve's own time (the run with --fold minus the plain run) to the
plain run.

Usage: bench/fold_ratio.py [BUILD_DIR] [REPEATS]
"""
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 21
batch = build / "bin" / "vexa-batch"
with tempfile.TemporaryDirectory() as tmp:
    work = Path(tmp)
    shutil.copy(build / "examples" / "Global.dat", work)
    shutil.copytree(build / "examples" / "ZERNO_P", work / "ZERNO_P")
    base = [str(batch), "-C", str(work), "--quiet", "--no-png", "ZERNO_P"]
    fold = base[:-1] + ["--fold", "beta=0.2..0.6", "ZERNO_P"]
    idle = base[:-1] + ["--start=no", "ZERNO_P"]
    times = {"idle": [], "plain": [], "fold": []}
    for _ in range(repeats):
        for name, cmd in (("idle", idle), ("plain", base), ("fold", fold)):
            t0 = time.perf_counter()
            subprocess.run(cmd, check=False, stdout=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - t0)
    idle = statistics.median(times["idle"])
    plain = statistics.median(times["plain"])
    both = statistics.median(times["fold"])
    print(f"start-up, no run       {idle * 1e3:8.1f} ms (median of {repeats})")
    print(f"one-parameter run      {plain * 1e3:8.1f} ms")
    print(f"run + fold curve       {both * 1e3:8.1f} ms")
    print(f"fold curve / run       {(both - plain) / (plain - idle):8.2f}")
