"""Sweeps on a LocalCluster of two workers, and vexa-sweep."""

import csv
import os
import subprocess
import sys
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


def test_failed_runs_have_one_row_saying_why(table):
    failed = table["kind"] == "failed"
    assert failed.sum() == 3 and set(table["Nmax"][failed]) == {10}
    for message in table["message"][failed]:
        assert "Ndel = 20 is out of range" in message
    assert sorted(set(table["run"])) == list(range(6))  # every run has its rows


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
