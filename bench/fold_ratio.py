#!/usr/bin/python3
"""Time of a fold curve against one one-parameter run of the same task.

Runs vexa-batch on ZERNO_P without and with ``--fold beta=0.2..0.6`` in
alternation (same Ndel, no picture), and prints the medians and the ratio of
the fold curve's own time (the run with --fold minus the plain run) to the
plain run (minus the start-up: the answer No to the start question).

With --instructions the same three runs are counted once each under
valgrind --tool=callgrind (vexa-batch --in-process), which a shared machine's
load does not move.

Usage: bench/fold_ratio.py [--instructions] [BUILD_DIR] [REPEATS]
"""
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

args = sys.argv[1:]
instructions = "--instructions" in args
args = [a for a in args if a != "--instructions"]
build = Path(args[0] if args else "build")
repeats = int(args[1]) if len(args) > 1 else 21
batch = build / "bin" / "vexa-batch"


def counted(cmd, work):
    """Instructions of one run under callgrind."""
    out = work / "callgrind.out"
    run = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + cmd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


with tempfile.TemporaryDirectory() as tmp:
    work = Path(tmp)
    shutil.copy(build / "examples" / "Global.dat", work)
    shutil.copytree(build / "examples" / "ZERNO_P", work / "ZERNO_P")
    base = [str(batch), "-C", str(work), "--quiet", "--no-png", "ZERNO_P"]
    fold = base[:-1] + ["--fold", "beta=0.2..0.6", "ZERNO_P"]
    idle = base[:-1] + ["--start=no", "ZERNO_P"]
    if instructions:
        inproc = lambda cmd: cmd[:1] + ["--in-process"] + cmd[1:]
        idle, plain, both = (counted(inproc(c), work) for c in (idle, base, fold))
        unit, scale, what = "M", 1e-6, "instructions"
    else:
        times = {"idle": [], "plain": [], "fold": []}
        for _ in range(repeats):
            for name, cmd in (("idle", idle), ("plain", base), ("fold", fold)):
                t0 = time.perf_counter()
                subprocess.run(cmd, check=False, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                times[name].append(time.perf_counter() - t0)
        idle, plain, both = (statistics.median(times[k]) for k in ("idle", "plain", "fold"))
        unit, scale, what = "ms", 1e3, f"median of {repeats}"
    print(f"start-up, no run       {idle * scale:8.1f} {unit} ({what})")
    print(f"one-parameter run      {plain * scale:8.1f} {unit}")
    print(f"run + fold curve       {both * scale:8.1f} {unit}")
    print(f"fold curve / run       {(both - plain) / (plain - idle):8.2f}")
