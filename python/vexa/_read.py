"""Reading a run's results into objects: from the run record that
``vexa-batch --json`` writes (full precision), or else from the text tables
(*.rsl, six significant digits) that every run of vexa or vexa-batch leaves in
its working folder.
"""

import json
import re
from pathlib import Path

import numpy as np

from ._bunch import Bunch
from ._errors import VexaError

RECORD_NAME = "Run_.json"  # the run record a run of this package asks for
RESULT_FILES = ["Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Bif2_.rsl",
                "Graf_.rsl", "Cont_.rsl", "Sdop_.rsl", "Sold_.rsl", "Estim_.rsl"]

# The stop codes' messages as vexa prints them; codes 0 and 8 show none, and
# get a description here.
STOP_MESSAGES = {
    0: "The step budget ended the run.",
    2: "Stop: I1=0, I0=N9",
    3: "Stop: ITER, abs(H7)<E1*H5",
    4: "Stop: H < HMIN",
    5: "Stop: IREG=1, I1=0",
    7: "Stop: IREG, abs(H7)<E1*H5",
    8: "The run was stopped at the question \"Continue calculations?\".",
    9: "Stop: zero divisor",
    10: "Stop: non-finite value",
}
# The stop codes of a normal end, as vexa-batch exits 0 for them: the step
# budget, the edge of the region, a No to "Continue calculations?".
SUCCESS_CODES = (0, 7, 8)


def stop_message(code, message=""):
    """The message of a stop code: vexa's own when it has one."""
    message = (message or "").strip()
    return message or STOP_MESSAGES.get(code, f"Stop code {code}")


class Event(Bunch):
    """An event located between two accepted points of a branch.

    Keys: `kind` ("turning point" or "crossing" of Qsolv), `index` (its
    number among the events of its kind, from 1), `istep` (the accepted point
    after which it was located, -1 when not known), `q` (parameter value),
    `diagram` (diagram function values there, NaN when not known),
    `unknown` ((I9, J9) of the step), `mesh` and `solution` (rows: nodes,
    columns: components); from a run record also `estimate`, the event's
    error estimate (dict: available, failure, values with name, value,
    fine, estimate, improved, order; solution_estimate) when one was made.
    """


class Result(Bunch):
    """The results of a run, in the manner of `scipy.integrate.solve_bvp`.

    Keys
    ----
    success : bool
        True when the run ended normally (stop code 0 or 8).
    status : int
        The stop code ISTOP.
    message : str
        Why the run stopped.
    task, parameter : str
        The task's name and the name of its parameter.
    components, diagram_names : list of str
        Short names of the unknown functions; captions of the diagram functions.
    istep : ndarray of int, shape (n,)
        Numbers of the accepted points.
    q : ndarray, shape (n,)
        Parameter value at each accepted point.
    diagram : ndarray, shape (n, MGrB)
        Diagram function values at each point (NaN where not recorded).
    unknown : ndarray of int, shape (n, 2)
        (I9, J9): the continuation unknown chosen at each point for the step
        that leaves it (-1 where not recorded).
    iterations : ndarray of int, shape (n,)
        Newton iterations of each point (-1 when read from text tables).
    mesh, solution : list of ndarray
        Per point, the mesh nodes (N5,) and the solution (N5, NDIM).
    events : list of Event
        Turning points and crossings, in the order they were located.
    files : dict
        Result file name -> path.
    workdir : str
        The folder of the result files.
    source : str
        "record" (full precision) or "tables" (six significant digits).
    """

    @property
    def turning_points(self):
        """The turning points among `events`."""
        return [e for e in self.events if e.kind == "turning point"]

    @property
    def crossings(self):
        """The crossings of Qsolv among `events`."""
        return [e for e in self.events if e.kind == "crossing"]

    def plot(self, ax=None, **kwargs):
        """Draws the bifurcation diagram with its turning points and crossings.

        Parameters
        ----------
        ax : matplotlib Axes or sequence of Axes, optional
            Where to draw; by default a new figure with one panel per diagram
            function.
        **kwargs
            Passed to `Axes.plot` for the branch.

        Returns
        -------
        list of matplotlib Axes
        """
        from ._plot import plot_result
        return plot_result(self, ax, **kwargs)


# ------------------------------------------------------------ the record

def _array(values, shape_tail=0):
    a = np.array([np.nan if v is None else v for v in values], dtype=float)
    if shape_tail and a.size == 0:
        a = a.reshape(0, shape_tail)
    return a


def _rows(rows):
    return np.array([[np.nan if v is None else v for v in row] for row in rows], dtype=float)


def _event_from_record(e):
    return Event(kind=e["kind"], index=e["index"], istep=e["ISTEP"],
                 q=np.nan if e["q"] is None else float(e["q"]),
                 diagram=_array(e["diagram"]), unknown=(e["I9"], e["J9"]),
                 mesh=_array(e["mesh"]), solution=_rows(e["solution"]),
                 **{k: v for k, v in e.items()
                    if k not in ("kind", "index", "ISTEP", "q", "diagram", "I9", "J9",
                                 "mesh", "solution")})


def result_from_record(record, workdir):
    """A Result from a parsed run record (the JSON of ``vexa-batch --json``)."""
    points = record["points"]
    names = record["diagram_names"]
    files = {name: path for name, path in record["files"].items() if Path(path).exists()}
    return Result(
        success=record["outcome"] == "finished" and record["ISTOP"] in SUCCESS_CODES,
        status=record["ISTOP"],
        message=record["error"] if record["outcome"] == "failed"
        else stop_message(record["ISTOP"], record["message"]),
        detail=record["detail"],
        task=record["task"],
        parameter=record["parameter"],
        components=record["components"],
        diagram_names=names,
        SPar=_array(record["SPar"]),
        istep=np.array([p["ISTEP"] for p in points], dtype=int),
        q=_array([p["q"] for p in points]),
        diagram=_array([p["diagram"] for p in points]).reshape(len(points), len(names)),
        unknown=np.array([(p["I9"], p["J9"]) for p in points], dtype=int).reshape(-1, 2),
        iterations=np.array([p["iterations"] for p in points], dtype=int),
        mesh=[_array(p["mesh"]) for p in points],
        solution=[_rows(p["solution"]) for p in points],
        events=[_event_from_record(e) for e in record["events"]],
        files=files,
        workdir=str(workdir),
        source="record",
    )


# ------------------------------------------------------------ the tables

_COUNTER = re.compile(r"^(ISTEP|ISOLV|IBIF) = (-?\d+)\s*$")
_VALUE = re.compile(r"^(?:Решение|Дополнение) при (.*?) = +(\S+) +\((-?\d+),(-?\d+)\)\s*$")
_HEADER = re.compile(r"^ --- (.*) --- $")


def _lines(path):
    return path.read_bytes().decode("cp1251").splitlines()


def _float(token):
    try:
        return float(token)
    except ValueError:
        return np.nan


def parse_records(path):
    """The records of a solution table (Step_, Solv_, Bif1_, Sdop_, Sold_).

    Returns
    -------
    list of dict
        number, parameter, q, unknown, names, mesh (N5,), values (N5, columns).
    """
    records = []
    record = None
    block = None
    for line in _lines(path)[1:]:
        m = _COUNTER.match(line)
        if m:
            record = {"number": int(m.group(2)), "names": [], "mesh": [], "rows": []}
            records.append(record)
            continue
        if record is None:
            continue
        m = _VALUE.match(line)
        if m:
            record.update(parameter=m.group(1).strip(), q=_float(m.group(2)),
                          unknown=(int(m.group(3)), int(m.group(4))))
        elif line.startswith("_I_"):
            cells = line.split("   ____")[2:]  # after the cells of I and X
            record["names"] += [c.rstrip()[:-2] if c.rstrip().endswith("__") else c.strip()
                                for c in cells]
            block = 0
        elif line.strip() and block is not None:
            tokens = line.split()
            values = [_float(t) for t in tokens[2:]]
            if len(record["rows"]) <= block:
                record["mesh"].append(_float(tokens[1]))
                record["rows"].append(values)
            else:
                record["rows"][block] += values
            block += 1
    for r in records:
        r["mesh"] = np.array(r.pop("mesh"), dtype=float)
        r["values"] = np.array(r.pop("rows"), dtype=float).reshape(len(r["mesh"]), -1)
    return records


def parse_diagram_table(path):
    """Bif2_.rsl: the diagram names and {ISTEP: (q, values)}."""
    lines = _lines(path)
    names, rows, in_rows = [], {}, False
    for line in lines[1:]:
        if not in_rows and line.lstrip().startswith("ISTEP"):
            names = re.split(r"\s{2,}", line.strip())[2:]
        elif line.startswith("  ----------"):
            in_rows = True
        elif in_rows and line.strip():
            tokens = line.split()
            rows[int(tokens[0])] = (_float(tokens[1]), [_float(t) for t in tokens[2:]])
    return names, rows


def _model_constants(check):
    """SPar as the input echo of Check.rsl shows it (15 significant digits)."""
    values = {}
    for line in _lines(check):
        m = re.match(r"^SPar\[(\d+)\] =\s+(\S+)", line)
        if m:
            values[int(m.group(1))] = _float(m.group(2))
    return np.array([values[k] for k in sorted(values)], dtype=float)


def _stop_code(check):
    for line in reversed(_lines(check)):
        m = re.match(r"^ Infost:   ISTOP = (-?\d+)", line)
        if m:
            return int(m.group(1))
    return None


def result_from_tables(folder):
    """A Result from the text tables of a working folder."""
    folder = Path(folder)
    check = folder / "Check.rsl"
    if not check.is_file():
        raise VexaError(f"no results in {folder}: Check.rsl not found")
    header = _HEADER.match(_lines(check)[0]) if _lines(check) else None
    status = _stop_code(check)
    if status is None:
        raise VexaError(f"{check}: the run did not reach its final report (no ISTOP line)")
    steps = parse_records(folder / "Step_.rsl") if (folder / "Step_.rsl").is_file() else []
    # A point after which the branch restarts is solved again under the same
    # number: its last record is the point that was completed.
    steps = list({r["number"]: r for r in steps}.values())
    names, table = (parse_diagram_table(folder / "Bif2_.rsl")
                    if (folder / "Bif2_.rsl").is_file() else ([], {}))
    sdop = parse_records(folder / "Sdop_.rsl") if (folder / "Sdop_.rsl").is_file() else []
    # The unknown chosen at a point is that of the next step's record, or of
    # the point's record of additional functions (written after the choice).
    chosen = {r["number"]: r["unknown"] for r in sdop}
    for k in range(len(steps) - 1):
        chosen.setdefault(steps[k]["number"], steps[k + 1]["unknown"])
    components = steps[0]["names"] if steps else []
    nan_row = [np.nan] * len(names)
    events = []
    for name, kind in (("Bif1_.rsl", "turning point"), ("Solv_.rsl", "crossing")):
        if (folder / name).is_file():
            for r in parse_records(folder / name):
                events.append(Event(kind=kind, index=r["number"], istep=-1, q=r["q"],
                                    diagram=np.array(nan_row), unknown=r["unknown"],
                                    mesh=r["mesh"], solution=r["values"]))
    return Result(
        success=status in SUCCESS_CODES,
        status=status,
        message=stop_message(status),
        detail="",
        task=header.group(1) if header else "",
        parameter=steps[0]["parameter"] if steps else "",
        components=components,
        diagram_names=names,
        SPar=_model_constants(check),
        istep=np.array([r["number"] for r in steps], dtype=int),
        q=np.array([r["q"] for r in steps], dtype=float),
        diagram=np.array([table.get(r["number"], (0, nan_row))[1] for r in steps],
                         dtype=float).reshape(len(steps), len(names)),
        unknown=np.array([chosen.get(r["number"], (-1, -1)) for r in steps],
                         dtype=int).reshape(-1, 2),
        iterations=np.full(len(steps), -1, dtype=int),
        mesh=[r["mesh"] for r in steps],
        solution=[r["values"] for r in steps],
        events=events,
        files={n: str(folder / n) for n in RESULT_FILES if (folder / n).is_file()},
        workdir=str(folder),
        source="tables",
    )


def read(folder, record=None):
    """Reads the results of an earlier run.

    Parameters
    ----------
    folder : path
        The working folder of the run (of vexa or of vexa-batch).
    record : path, optional
        The run record (``vexa-batch --json FILE``); by default the folder's
        Run_.json when there is one. Without a record the text tables are
        read (six significant digits, no iteration counts, no diagram values
        at events).

    Returns
    -------
    Result

    Examples
    --------
    >>> r = vexa.read("build/examples")                  # doctest: +SKIP
    >>> r.status, r.q[-1]                                # doctest: +SKIP
    (7, 0.5)
    """
    folder = Path(folder)
    path = Path(record) if record is not None else folder / RECORD_NAME
    if record is None and path.is_file() and (folder / "Check.rsl").is_file() and \
            (folder / "Check.rsl").stat().st_mtime > path.stat().st_mtime + 1:
        return result_from_tables(folder)  # a later run of vexa replaced the tables
    if path.is_file():
        with open(path, encoding="utf-8") as f:
            return result_from_record(json.load(f), folder)
    if record is not None:
        raise VexaError(f"File not found: {path}")
    return result_from_tables(folder)
