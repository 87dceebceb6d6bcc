"""Results as SciPy's: the solution as solve_bvp gives it and its interpolant
against an independent shooting, the events' flat estimate fields, the facts
of newer run records, and the documented success codes against the C++
stop-code table."""

import json
import re
import shutil
from pathlib import Path

import numpy as np
import pytest
from scipy.integrate import solve_ivp

import vexa
from vexa._read import STOP_SENTENCES, SUCCESS_CODES

SOURCE = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def zerno(examples, tmp_path_factory):
    folder = tmp_path_factory.mktemp("zerno") / "work"
    return vexa.run(examples / "ZERNO_P", {"beta": 0.4}, workdir=folder)


def shoot(c0, phi, x, beta=0.4, gamma=20.0):
    """c and c' at x of c'' = phi^2 c E(c), c(0) = c0, c'(0) = 0."""
    def f(t, y):
        c = y[0]
        return [y[1], phi**2 * c * np.exp(gamma * beta * (1 - c) / (1 + beta * (1 - c)))]
    return solve_ivp(f, (0, 1), [c0, 0.0], t_eval=x, method="DOP853", rtol=1e-12,
                     atol=1e-14).y


def test_solution_and_interpolant_match_shooting(zerno):
    r = zerno
    assert r.x is r.mesh[-1] and r.y.shape == (2, r.x.size)
    np.testing.assert_array_equal(r.y, r.solution[-1].T)
    between = 0.5 * (r.x[:-1] + r.x[1:])
    np.testing.assert_allclose(r.sol(r.x), r.y, rtol=1e-14, atol=1e-15)  # through the nodes
    for point in (5, 40, -1):
        c0, phi = r.solution[point][0, 0], r.q[point]
        exact = shoot(c0, phi, r.mesh[point])
        mid = 0.5 * (r.mesh[point][:-1] + r.mesh[point][1:])
        # A cubic spline, not a broken line: on the ignited branch's thin
        # layer it errs by some 1e-4, the broken line by far more.
        scale = np.abs(exact).max(axis=1, keepdims=True)
        reference = shoot(c0, phi, mid)
        err = np.abs(r.sol(mid, point) - reference) / scale
        line = np.array([np.interp(mid, r.mesh[point], r.solution[point][:, j])
                         for j in range(2)])
        assert err.max() < 5e-4 and err.max() < 0.1 * (np.abs(line - reference) / scale).max()
    assert r.sol(between).shape == (2, between.size)


def test_events_carry_the_parameters_estimate_flat(zerno):
    for e in zerno.turning_points:
        entry = next(v for v in e.error_estimate["values"] if v["name"] == "phi")
        assert (e.value, e.estimate, e.improved, e.order) == \
            (entry["value"], entry["estimate"], entry["improved"], entry["order"])
        # Reported at the discrete fold; the interpolant's location beside it.
        assert e.corrected is True and e.located != e.q and abs(e.located - e.q) < 1e-5
        assert e.y.shape == (2, e.x.size)
    for e in zerno.crossings:  # the parameter is fixed there: no estimate of it
        assert (e.value, e.estimate, e.improved, e.order) == (None,) * 4
    assert zerno.warnings == [] and zerno.stop_reason == "phi = 0.500029084 is above its upper bound Qmax = 0.5"


def test_newer_record_facts_are_read(zerno, tmp_path):
    folder = tmp_path / "work"
    shutil.copytree(zerno.workdir, folder)
    record = json.loads((folder / "Run_.json").read_text())
    event = next(e for e in record["events"] if e["kind"] == "turning point")
    event.update(q_located=event["q"], q=event["estimate"]["values"][0]["value"], corrected=True)
    record.update(warnings=["the fold estimate is not converged"],
                  stop_reason="c(0) reached its bound Qr[1] = 1")
    (folder / "Run_.json").write_text(json.dumps(record))
    r = vexa.read(folder)
    tp = r.turning_points[0]
    assert (tp.q, tp.located, tp.corrected) == (tp.value, event["q_located"], True)
    assert r.warnings == ["the fold estimate is not converged"]
    assert r.message == ("The branch reached the edge of the region: c(0) reached its bound "
                         "Qr[1] = 1 (Stop: IREG, abs(H7)<E1*H5).")


def test_documented_success_codes_are_the_normal_ends_of_the_stop_code_table():
    header = (SOURCE / "state" / "ProblemState.h").read_text()
    codes = dict(re.findall(r"(Stop\w+) = (\d+),", header))
    rows = re.findall(r"\{(Stop\w+), \"[^\"]*\", (true|false),", header)
    normal = {int(codes[name]) for name, flag in rows if flag == "true"}
    assert {int(codes[name]) for name, _ in rows} == set(STOP_SENTENCES)
    documented = re.search(r"run ended normally \(stop code ([\d, or]+)\)",
                           " ".join(vexa.Result.__doc__.split()))
    assert documented, "Result's docstring names the success codes"
    assert {int(c) for c in re.findall(r"\d+", documented.group(1))} == normal == \
        set(SUCCESS_CODES)


def test_the_docstring_examples_that_need_no_run_hold():
    import doctest
    import vexa._bunch
    import vexa._read
    import vexa._task
    for module in (vexa, vexa._bunch, vexa._read, vexa._task):
        failed, _ = doctest.testmod(module, extraglobs={"vexa": vexa})
        assert failed == 0, module.__name__
