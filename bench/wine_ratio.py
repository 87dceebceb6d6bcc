#!/usr/bin/env python3
"""Wall time of vexa-batch.exe under Wine against the Linux build, on LUSS.

    /usr/bin/python3 bench/wine_ratio.py [RUNS]

Runs the two builds alternately (build-noqt/ and build-mingw/, both made by
scripts/setup) on copies of their working folders and prints the medians,
their ratio, and the ratio with each side's start-up (vexa-batch --help)
taken off, since Wine's start-up is most of a short run.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
runs = int(sys.argv[1]) if len(sys.argv) > 1 else 11
wine = shutil.which("wine64") or shutil.which("wine")
os.environ.setdefault("WINEDEBUG", "-all")
os.environ.setdefault("WINEPREFIX", os.path.join(root, "build-mingw", "wine"))
work = tempfile.mkdtemp()
shutil.copytree(os.path.join(root, "build-noqt", "examples"), os.path.join(work, "L"))
shutil.copytree(os.path.join(root, "build-mingw", "examples"), os.path.join(work, "W"))
linux = [os.path.join(root, "build-noqt", "bin", "vexa-batch")]
windows = [wine, os.path.join(root, "build-mingw", "bin", "vexa-batch.exe")]
commands = {
    "linux LUSS": linux + ["--no-png", "--quiet", "-C", os.path.join(work, "L"), "LUSS"],
    "wine LUSS": windows + ["--no-png", "--quiet", "-C", os.path.join(work, "W"), "LUSS"],
    "linux --help": linux + ["--help"],
    "wine --help": windows + ["--help"],
}
times = {name: [] for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)
median = {name: statistics.median(t) for name, t in times.items()}
for name, m in median.items():
    print(f"{name:14s} median {m * 1000:7.1f} ms")
print(f"ratio wine/linux, whole run:       {median['wine LUSS'] / median['linux LUSS']:.2f}")
run_linux = median["linux LUSS"] - median["linux --help"]
run_wine = median["wine LUSS"] - median["wine --help"]
print(f"ratio wine/linux, start-up taken off: {run_wine / run_linux:.2f}")
shutil.rmtree(work)
