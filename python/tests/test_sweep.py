"""Sweeps on a LocalCluster of two workers, and vexa-sweep."""

import csv
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pytest

import vexa

SCRIPT = Path(__file__).resolve().parents[1] / "scripts" / "vexa-sweep"
BETAS = [0.3, 0.5, 0.7]


@pytest.fixture(scope="module")
def table(examples):
    # Nmax = 10 leaves no room for the 20 intervals of Methd.dat: those runs fail.
    return vexa.sweep(examples / "ZERNO_P", over={"beta": BETAS, "Nmax": [80, 10]},
                      params={"Qmax": 0.6}, n_workers=2, progress=False)


def test_turning_points_against_beta_match_shooting(table, zerno_reference):
    turning = table["kind"] == "turning point"
    for beta in BETAS:
        rows = turning & (table["beta"] == beta)
        expected = sorted(phi for _, phi in zerno_reference(beta))
        assert len(expected) == 2
        np.testing.assert_allclose(np.sort(table["q"][rows]), expected, rtol=2e-5)
        centre = sorted(c0 for c0, _ in zerno_reference(beta))
        np.testing.assert_allclose(np.sort(table["c(0)"][rows]), centre, atol=2e-4)
    assert set(table["status"][table["Nmax"] == 80]) == {7}


def test_worker_processes_give_the_same_table(examples, table):
    forked = vexa.sweep(examples / "ZERNO_P", over={"beta": BETAS, "Nmax": [80, 10]},
                        params={"Qmax": 0.6}, n_workers=2, processes="fork", progress=False)
    assert forked.columns == table.columns
    assert [r["kind"] for r in forked] == [r["kind"] for r in table]
    np.testing.assert_array_equal(forked["q"], table["q"])
    with pytest.raises(vexa.VexaError, match="processes='threads'"):
        vexa.sweep(examples / "ZERNO_P", over={"beta": BETAS}, processes="threads")


@pytest.mark.parametrize("count, workers, sizes", [
    (64, 15, [4] * 11 + [5] * 4),       # one chunk per worker, shares within one run
    (3, 15, [1, 1, 1]),                 # fewer runs than workers: one run per task
    (15, 15, [1] * 15),
    (1000, 15, [7] * 80 + [8] * 55),    # at most 8 runs a chunk: 9 chunks per worker
    (17, 2, [4, 4, 4, 5]),
])
def test_runs_are_cut_into_even_chunks_per_worker(count, workers, sizes):
    from vexa._sweep import _chunks
    chunks = _chunks(count, workers)
    assert [k for c in chunks for k in c] == list(range(count))  # each run once, in order
    assert sorted(len(c) for c in chunks) == sorted(sizes)


def test_failed_runs_have_one_row_saying_why(table):
    failed = table["kind"] == "failed"
    assert failed.sum() == 3 and set(table["Nmax"][failed]) == {10}
    for message in table["message"][failed]:
        assert "Ndel = 20 is out of range" in message
    assert sorted(set(table["run"])) == list(range(6))  # every run has its rows


def test_rows_masks_and_estimate_columns(table, zerno_reference):
    rows = list(table)
    assert len(rows) == len(table) and rows[0] == table[0] and rows[0]["run"] == 0
    turning = table[table["kind"] == "turning point"]
    assert isinstance(turning, vexa.SweepTable) and len(turning) == 6
    assert turning.columns == table.columns and set(turning["kind"]) == {"turning point"}
    assert [r["run"] for r in table[[1, 3]]] == [table[1]["run"], table[3]["run"]]
    assert len(table[2:4]) == 2
    with pytest.raises(IndexError, match="a mask of 2 values"):
        table[np.array([True, False])]
    # The improved values are closer to the shooting reference than q itself.
    for beta in BETAS:
        chosen = turning[turning["beta"] == beta]
        order = np.argsort(chosen["q"])
        expected = np.sort([phi for _, phi in zerno_reference(beta)])
        improved = chosen["improved"][order]
        assert np.all(chosen["estimate"] != 0)
        np.testing.assert_allclose(improved, expected, rtol=1e-7)
    assert np.isnan(table["estimate"][table["kind"] == "failed"]).all()


def test_to_pandas(table, monkeypatch):
    pytest.importorskip("pandas")
    frame = table.to_pandas()
    assert list(frame.columns) == table.columns and len(frame) == len(table)
    np.testing.assert_array_equal(frame["q"].to_numpy(dtype=float), table["q"])
    monkeypatch.setitem(sys.modules, "pandas", None)  # as where pandas is not installed
    with pytest.raises(ImportError, match="to_pandas needs pandas, which is not installed"):
        table.to_pandas()


def test_csv_and_plot(table, tmp_path):
    table.to_csv(tmp_path / "t.csv")
    with open(tmp_path / "t.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert list(rows[0]) == table.columns
    assert table.columns[:4] == ["beta", "Nmax", "run", "kind"]
    q = [float(r["q"]) for r in rows if r["kind"] == "turning point"]
    np.testing.assert_array_equal(q, table["q"][table["kind"] == "turning point"])  # full precision
    ax = table.plot(labels=["ignition", "extinction"])
    assert [line.get_label() for line in ax.lines[:2]] == ["ignition", "extinction"]


def test_command_writes_csv_and_picture(examples, tmp_path):
    env = dict(os.environ, PYTHONPATH=str(SCRIPT.parents[1]))
    cmd = [sys.executable, str(SCRIPT), str(examples / "ZERNO_P"), "--over", "beta=0.4:0.5:2",
           "--set", "Qmax=0.6", "--workers", "2", "--processes", "--csv", str(tmp_path / "s.csv"),
           "--png", str(tmp_path / "s.png"), "--quiet"]
    done = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    rows = list(csv.DictReader(open(tmp_path / "s.csv")))
    assert {r["beta"] for r in rows} == {"0.4", "0.5"}
    assert (tmp_path / "s.png").read_bytes()[:4] == b"\x89PNG"
    bad = subprocess.run(cmd[:3] + ["--over", "beta=1:2"], capture_output=True, text=True,
                         env=env, timeout=60)
    assert bad.returncode == 2 and "START:STOP:COUNT" in bad.stderr


SWEEP_SCRIPT = """
import os, signal, sys, threading, time
import vexa

def runs_of(task):
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if task.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found

def interrupt(scratch, signum):
    while len(runs_of(scratch)) < 4:
        time.sleep(0.05)
    print(f"sent at {time.time()!r}", flush=True)
    os.kill(os.getpid(), signum)

if __name__ == "__main__":
    task, kind, signum = sys.argv[1], sys.argv[2], getattr(signal, sys.argv[3])
    threading.Thread(target=interrupt, args=(os.environ["TMPDIR"], signum), daemon=True).start()
    try:  # each run hangs in the plug-in until it is killed
        vexa.sweep(task, over={"Qmax": [1.0 + k for k in range(8)]}, params={0: 2},
                   n_workers=4, processes={"threads": False, "processes": True}.get(kind, kind),
                   progress=False)
    except KeyboardInterrupt:
        print(f"interrupted at {time.time()!r}", flush=True)
        sys.exit(130)
"""


def processes_running(path):
    found = []
    for pid in os.listdir("/proc"):
        try:
            if str(path).encode() in Path(f"/proc/{pid}/cmdline").read_bytes():
                found.append(pid)
        except OSError:
            pass
    return found


@pytest.mark.parametrize("kind, signum, code", [
    ("threads", "SIGINT", 130), ("processes", "SIGINT", 130),
    ("threads", "SIGTERM", -signal.SIGTERM), ("processes", "SIGTERM", -signal.SIGTERM),
    ("fork", "SIGINT", 130),
])
def test_an_interrupted_sweep_ends_its_runs_and_removes_its_folders(task_with, tmp_path, kind,
                                                                    signum, code):
    task = task_with("misbehaving")
    script = tmp_path / "interrupted.py"
    script.write_text(SWEEP_SCRIPT)
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    env = dict(os.environ, PYTHONPATH=str(SCRIPT.parents[1]), TMPDIR=str(scratch))
    done = subprocess.run([sys.executable, str(script), str(task), kind, signum],
                          capture_output=True, text=True, env=env, timeout=60)
    ended = time.time()
    assert done.returncode == code, done.stderr
    sent = float(done.stdout.split("sent at ")[1].split()[0])
    if code == 130:  # the KeyboardInterrupt reached the script
        assert float(done.stdout.split("interrupted at ")[1].split()[0]) - sent < 2.0
    assert ended - sent < 2.5  # and the interpreter's end
    assert processes_running(scratch) == []  # vexa-batch and its worker alike
    assert list(scratch.iterdir()) == []


def test_a_sweep_leaves_port_8787_alone(examples, recwarn):
    holder = socket.socket()
    try:
        holder.bind(("", 8787))
        holder.listen()
    except OSError:
        pass  # held already: the case itself
    try:
        t = vexa.sweep(examples / "ZERNO_P", over={"MSTEP": [1]}, n_workers=1, progress=False)
    finally:
        holder.close()
    assert len(t) == 1
    assert not [w for w in recwarn if "8787" in str(w.message)]


def test_a_misspelled_name_is_one_error_before_any_run(examples):
    with pytest.raises(vexa.VexaError, match=r"unknown value 'betta' .*named: beta, gamma"):
        vexa.sweep(examples / "ZERNO_P", over={"betta": [0.3, 0.4]}, n_workers=1,
                   progress=False, batch="/nonexistent/vexa-batch")


def test_a_script_without_the_main_guard_is_told_to_add_it(examples, tmp_path):
    script = tmp_path / "unguarded.py"
    script.write_text(f"import vexa\nvexa.sweep({str(examples / 'ZERNO_P')!r}, "
                      f"over={{'beta': [0.3]}}, processes=True, progress=False)\n")
    env = dict(os.environ, PYTHONPATH=str(SCRIPT.parents[1]))
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                          env=env, timeout=60)
    assert done.returncode == 1
    assert f"{script}, line 2: a sweep on worker processes must be called under " \
           "'if __name__ == \"__main__\":'" in done.stderr
