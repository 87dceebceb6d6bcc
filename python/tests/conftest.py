"""Fixtures of the package's tests: the built vexa-batch, the build's working
folder of examples and its test plug-ins (ctest passes their paths in
VEXA_BATCH, VEXA_EXAMPLES and VEXA_TEST_PLUGINS), and the independent
reference of ZERNO_P's turning points."""

import atexit
import os
import shutil
import sys
import tempfile
from pathlib import Path

import matplotlib
import numpy as np
import pytest
from scipy.integrate import solve_ivp
from scipy.optimize import minimize_scalar

matplotlib.use("Agg")

BUILD = Path(__file__).resolve().parents[2] / "build"

# A temporary folder of this session's own: the runs' scratch folders, the
# clusters' and pytest's go there, and whatever a run leaves behind shows.
PRIVATE_TMP = tempfile.mkdtemp(prefix="vexa-pytest-")
os.environ["TMPDIR"] = tempfile.tempdir = PRIVATE_TMP
# Registered before pytest's own clean-up of its folders there, so run after it.
atexit.register(shutil.rmtree, PRIVATE_TMP, ignore_errors=True)


def pytest_sessionfinish(session, exitstatus):
    left = sorted(p.name for p in Path(PRIVATE_TMP).iterdir() if p.name != f"pytest-of-{_user()}")
    if left:
        sys.stderr.write(f"\nthe tests left in the temporary folder: {', '.join(left)}\n")
        session.exitstatus = 1


def _user():
    import getpass
    try:
        return getpass.getuser()
    except Exception:
        return "unknown"


def _path(variable, default):
    path = Path(os.environ.get(variable, default))
    if not path.exists():
        pytest.skip(f"{path} not built (set {variable})")
    return path


@pytest.fixture(scope="session")
def examples():
    _path("VEXA_BATCH", BUILD / "bin" / "vexa-batch")
    os.environ.setdefault("VEXA_BATCH", str(BUILD / "bin" / "vexa-batch"))
    return _path("VEXA_EXAMPLES", BUILD / "examples")


@pytest.fixture(scope="session")
def plugins():
    return _path("VEXA_TEST_PLUGINS", BUILD / "testplugins")


@pytest.fixture
def task_with(tmp_path, examples, plugins):
    """A copy of the LUSS task (NPAR = 1) running the test plug-in `name`."""
    def make(name):
        task = tmp_path / "LUSS"
        shutil.copytree(examples / "LUSS", task)
        shutil.copy(plugins / name / "Special.so", task / "Special.so")
        return task
    return make


# --------------------------------------------------- ZERNO_P by shooting
# c'' = phi^2 c E(c), c'(0) = 0, c(1) = 1. With z = phi x the problem is
# c_zz = c E(c), c(0) = s, c_z(0) = 0, and phi(s) is the first z where c = 1:
# one initial-value integration per centre value s. The turning points of the
# branch are the extrema of phi(s).

def zerno_phi(s, beta, gamma=20.0):
    def f(z, y):
        c = y[0]
        return [y[1], c * np.exp(gamma * beta * (1 - c) / (1 + beta * (1 - c)))]

    def surface(z, y):
        return y[0] - 1.0
    surface.terminal, surface.direction = True, 1
    sol = solve_ivp(f, (0.0, 50.0), [s, 0.0], events=surface, method="DOP853",
                    rtol=1e-11, atol=1e-13)
    return sol.t_events[0][0]


def zerno_turning_points(beta, gamma=20.0):
    """[(c(0), phi)] at the turning points, in increasing c(0)."""
    s = np.linspace(0.02, 0.98, 49)
    p = np.array([zerno_phi(x, beta, gamma) for x in s])
    found = []
    for k in range(1, len(s) - 1):
        if (p[k] - p[k - 1]) * (p[k + 1] - p[k]) < 0:
            sign = -1.0 if p[k] > p[k - 1] else 1.0
            r = minimize_scalar(lambda x: sign * zerno_phi(x, beta, gamma),
                                bounds=(s[k - 1], s[k + 1]), method="bounded",
                                options={"xatol": 1e-8})
            found.append((r.x, zerno_phi(r.x, beta, gamma)))
    return found


@pytest.fixture(scope="session")
def zerno_reference():
    cache = {}

    def turning_points(beta):
        if beta not in cache:
            cache[beta] = zerno_turning_points(beta)
        return cache[beta]
    return turning_points
