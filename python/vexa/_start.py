"""Starts of a run other than the task's own: an accepted point or an event of
an earlier run (`run(..., start=...)`, vexa-batch --start-from), and the
requested parameter values reported besides Qsolv (`run(..., at=[...])`,
vexa-batch --at)."""

from pathlib import Path

import numpy as np

from ._bunch import Bunch

START_NAME = "vexa-start.rsl"  # the start's table in the run's working folder


def points(result):
    """The accepted points of `result` as a list of Bunch(q, mesh, solution,
    unknown), each usable as `run(..., start=point)`."""
    return [Bunch(q=float(result.q[k]), mesh=np.asarray(result.mesh[k]),
                  solution=np.asarray(result.solution[k]),
                  unknown=tuple(int(u) for u in result.unknown[k]))
            for k in range(len(result.q))]


def write_start(point, path):
    """The start `point` (anything with q, mesh, solution and unknown = (I9,
    J9): an accepted point of `points`, an Event) as one record of the
    solution tables that vexa-batch --start-from reads, at full precision.
    An unknown that is not a node value (J9 <= 0, or not recorded) holds the
    parameter."""
    mesh = np.asarray(point.mesh, dtype=float)
    y = np.asarray(point.solution, dtype=float).reshape(mesh.size, -1)
    i9, j9 = (int(u) for u in getattr(point, "unknown", (-1, -1)))
    if j9 <= 0 or not 1 <= i9 <= mesh.size:
        i9, j9 = mesh.size + 1, 0
    lines = [" --- start --- ", "ISTEP = 0",
             f"Решение при Q = {float(point.q)!r}    ({i9},{j9})"]
    for first in range(0, y.shape[1], 4):
        lines.append("_I_   X" + "".join(f"   y{j + 1}" for j in range(first, min(first + 4, y.shape[1]))))
        for i, x in enumerate(mesh):
            lines.append(f"{i + 1:03d}   {x!r}" + "".join(f"   {v!r}" for v in y[i, first:first + 4]))
    Path(path).write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1251"))


def start_args(folder, start=None, at=None):
    """vexa-batch's options for `start` (written into `folder`) and `at`."""
    args = []
    if start is not None:
        write_start(start, Path(folder) / START_NAME)
        args += ["--start-from", START_NAME]
    if at is not None and len(at):
        args += ["--at", ",".join(repr(float(v)) for v in at)]
    return args
