"""Reading a run's results into objects: from the run record that
``vexa-batch --json`` writes (full precision), or else from the text tables
(*.rsl, six significant digits) that every run of vexa or vexa-batch leaves in
its working folder.
"""

import contextlib
import json
import re
from pathlib import Path

import numpy as np

from ._bunch import Bunch
from ._errors import VexaError
from ._start import points as _points

RECORD_NAME = "Run_.json"  # the run record a run of this package asks for
RESULT_FILES = ["Check.rsl", "Step_.rsl", "Solv_.rsl", "Bif1_.rsl", "Bif2_.rsl", "Branch_.rsl",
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
    11: "The model ended the run.",
}
# The message of a run that ended before its final report (a plug-in that
# crashed, a run that was ended): no stop code, status -1.
EARLY_END = ("The run ended before its final report: Check.rsl holds no stop code "
             "(the results are those recorded up to then).")
# The stop codes of a normal end, as vexa-batch exits 0 for them: the step
# budget, the edge of the region, a No to "Continue calculations?".
SUCCESS_CODES = (0, 7, 8)


# Each stop code in plain words; the message of a result is this sentence
# followed by vexa's own stop text.
STOP_SENTENCES = {
    0: "The run ended at its step budget",
    2: "The starting point did not converge within N9 iterations",
    3: "The step fell to its least size inside the region: its iterations did not converge",
    4: "Numerical differentiation reached its least step HMIN",
    5: "The converged starting point lies outside the region",
    7: "The branch reached the edge of the region",
    8: "The run was stopped at the question \"Continue calculations?\"",
    9: "A divisor of the step processing was zero",
    10: "A value of the run was not finite",
    11: "The model ended the run (an exception from one of its entry points, or the process running it ended)",
}


def stop_message(code, message=""):
    """The message of a stop code: vexa's own when it has one."""
    message = (message or "").strip()
    return message or STOP_MESSAGES.get(code, f"Stop code {code}")


def plain_message(code, text="", reason=None, detail=""):
    """A result's message: the stop code in plain words, what stopped it
    (`reason`, the component and bound reached, when the record says), and
    the stop text of vexa in parentheses when it has one.

    Examples
    --------
    >>> plain_message(7, "Stop: IREG, abs(H7)<E1*H5")
    'The branch reached the edge of the region (Stop: IREG, abs(H7)<E1*H5).'
    """
    sentence = STOP_SENTENCES.get(code, f"The run stopped with stop code {code}")
    if reason and code == 7:  # the bound reached; other codes' causes are the sentence
        sentence += ": " + reason.strip().rstrip(".")
    if detail and detail.strip():
        sentence += "; " + detail.strip().rstrip(".")
    text = (text or "").strip() or STOP_MESSAGES.get(code, "")
    if text.startswith("Stop"):
        sentence += f" ({text})"
    return sentence + "."


class Event(Bunch):
    """An event located between two accepted points of a branch.

    Keys
    ----
    kind : str
        "turning point", "crossing" (of Qsolv) or "branch point".
    index : int
        Its number among the events of its kind, from 1.
    istep : int
        The accepted point after which it was located (-1 when not known).
    q : float
        The parameter value reported for the event: the discrete solution's
        where the run corrected it (`corrected`), else the located one.
    located : float
        The value located between the two points (interpolated); the same
        as `q` in records that do not tell the two apart.
    corrected : bool
        Whether `q` is the corrected discrete value.
    value, estimate, improved, order : float or None
        From the event's error estimate of the parameter: its value, the
        estimated error, the improved value and the observed order; None
        where no estimate was made.
    diagram : ndarray
        Diagram function values there (NaN when not known).
    unknown : (int, int)
        (I9, J9) of the step.
    mesh, solution : ndarray
        The event's mesh (N5,) and solution (rows: nodes, columns:
        components).
    x, y : ndarray
        The same as `solve_bvp` has them: `x` the mesh, `y` the solution
        of shape (components, nodes).
    error_estimate : dict
        From a run record, the whole error estimate when one was made:
        available, failure, values (name, value, fine, estimate, improved,
        order of each quantity), solution_estimate.
    """


class Result(Bunch):
    """The results of a run, in the manner of `scipy.integrate.solve_bvp`.

    Keys
    ----
    success : bool
        True when the run ended normally (stop code 0, 7 or 8).
    status : int
        The stop code ISTOP (see `STOP_SENTENCES`); -1 when the run ended
        before its final report.
    message : str
        Why the run stopped, in plain words, followed by vexa's own stop
        text, e.g. "The branch reached the edge of the region (Stop: IREG,
        abs(H7)<E1*H5)."
    stop_text : str
        vexa's own stop text ("Stop: IREG, abs(H7)<E1*H5"), or the error of
        a failed run.
    stop_reason : str or None
        The component and bound that stopped the run, when the record says.
    warnings : list of str
        What the run could not vouch for (empty when the record says
        nothing).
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
    x, y : ndarray
        The last accepted point as `solve_bvp` gives its solution: `x` the
        mesh (N5,), `y` the solution of shape (NDIM, N5); empty when the run
        accepted no point.
    events : list of Event
        Turning points and crossings, in the order they were located.
    files : dict
        Result file name -> path.
    workdir : str
        The folder of the result files.
    source : str
        "record" (full precision) or "tables" (six significant digits).

    Methods
    -------
    sol(x, point=-1)
        The solution of an accepted point between its nodes.
    """

    def sol(self, x, point=-1):
        """The solution of accepted point `point` at `x`, as solve_bvp's `sol`.

        A cubic spline through the point's nodes (scipy's CubicSpline, not-a-
        knot ends) for each component: the record holds the nodes' values,
        not their derivatives.

        Parameters
        ----------
        x : array_like
            Where to evaluate, within the mesh.
        point : int
            Which accepted point (an index into `q`; the last by default).

        Returns
        -------
        ndarray, shape (NDIM,) + shape of x
        """
        from scipy.interpolate import CubicSpline
        if not len(self.mesh):
            raise ValueError("the run accepted no point")
        mesh, y = self.mesh[point], self.solution[point]
        if mesh.size < 2:
            raise ValueError(f"point {point} has fewer than two nodes")
        return CubicSpline(mesh, y, axis=0)(np.asarray(x, dtype=float)).T if mesh.size > 2 \
            else np.array([np.interp(x, mesh, y[:, j]) for j in range(y.shape[1])])

    points = property(_points, doc="The accepted points, each a start for `run` (vexa._start).")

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


def _rows(rows, width=0):
    a = np.array([[np.nan if v is None else v for v in row] for row in rows], dtype=float)
    return a.reshape(0, width) if a.size == 0 else a


ESTIMATE_FIELDS = ("value", "estimate", "improved", "order")


def _number_or_none(v):
    return None if v is None else float(v)


def _estimate_of(error_estimate, parameter):
    """The flat fields (value, estimate, improved, order) of the entry for
    the parameter in an event's error estimate; None where there is none."""
    flat = dict.fromkeys(ESTIMATE_FIELDS)
    values = (error_estimate or {}).get("values") or []
    entry = next((v for v in values if v.get("name") == parameter), None)
    if entry is not None:
        flat = {k: _number_or_none(entry.get(k)) for k in ESTIMATE_FIELDS}
    return flat


def make_event(kind, index, istep, q, diagram, unknown, mesh, solution, located=None,
               corrected=False, error_estimate=None, parameter="", **more):
    """An Event with its derived keys: `located`, the flat fields of the
    parameter's error estimate (None where absent), `x` and `y`."""
    flat = _estimate_of(error_estimate, parameter)
    event = Event(kind=kind, index=index, istep=istep, q=q,
                  located=q if located is None else located, corrected=bool(corrected),
                  **flat, diagram=diagram, unknown=unknown, mesh=mesh, solution=solution,
                  x=mesh, y=solution.T, **more)
    if error_estimate is not None:
        event.error_estimate = error_estimate
    return event


def _event_from_record(e, parameter, width):
    known = ("kind", "index", "ISTEP", "q", "q_located", "corrected", "estimate", "diagram",
             "I9", "J9", "mesh", "solution")
    return make_event(e["kind"], e["index"], e["ISTEP"],
                      np.nan if e["q"] is None else float(e["q"]),
                      _array(e["diagram"]), (e["I9"], e["J9"]),
                      _array(e["mesh"]), _rows(e["solution"], width),
                      located=_number_or_none(e.get("q_located")),
                      corrected=e.get("corrected", False),
                      error_estimate=e.get("estimate"), parameter=parameter,
                      **{k: v for k, v in e.items() if k not in known})


def _last_point(mesh, solution, ncomponents):
    if not mesh:
        return np.empty(0), np.empty((ncomponents, 0))
    return mesh[-1], solution[-1].T


RECORD_FORMAT, RECORD_VERSION = "vexa-run", 1  # the run record this package reads


def result_from_record(record, workdir):
    """A Result from a parsed run record (the JSON of ``vexa-batch --json``).

    Raises
    ------
    VexaError
        For a record of another format or version.
    KeyError, TypeError, ValueError
        For a record that lacks a field or holds one of the wrong kind.
    """
    if not isinstance(record, dict) or record.get("format") != RECORD_FORMAT:
        raise ValueError(f"not a run record of vexa (format is not \"{RECORD_FORMAT}\")")
    if record.get("version") != RECORD_VERSION:
        raise ValueError(f"run record version {record.get('version')!r} is not supported "
                         f"(this package reads version {RECORD_VERSION})")
    points = record["points"]
    names = record["diagram_names"]
    files = {name: path for name, path in record["files"].items() if Path(path).exists()}
    mesh = [_array(p["mesh"]) for p in points]
    width = len(record["components"])
    solution = [_rows(p["solution"], width) for p in points]
    failed = record["outcome"] == "failed"
    x, y = _last_point(mesh, solution, len(record["components"]))
    return Result(
        success=record["outcome"] == "finished" and record["ISTOP"] in SUCCESS_CODES,
        status=record["ISTOP"],
        message=record["error"] if failed else
        plain_message(record["ISTOP"], record["message"], record.get("stop_reason"),
                      record["detail"]),
        stop_text=record["error"] if failed else stop_message(record["ISTOP"], record["message"]),
        stop_reason=record.get("stop_reason"),
        warnings=[str(w) for w in record.get("warnings", [])],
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
        mesh=mesh,
        solution=solution,
        x=x,
        y=y,
        events=[_event_from_record(e, record["parameter"], width) for e in record["events"]],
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


class TableError(ValueError):
    """A line of a result table that is not in the form vexa writes."""

    def __init__(self, line, reason, text):
        super().__init__(f"line {line}: {reason}: {text.strip()!r}")
        self.line = line


def _number(token, line, text):
    try:
        return float(token)
    except ValueError:
        raise TableError(line, f"{token!r} is not a number", text) from None


def parse_records(path):
    """The records of a solution table (Step_, Solv_, Bif1_, Sdop_, Sold_).

    Returns
    -------
    list of dict
        number, parameter, q, unknown, names, mesh (N5,), values (N5, columns).

    Raises
    ------
    TableError
        For a line of a record that is not a row of numbers of its width.
    """
    records = []
    record = None
    block = None
    for number, line in enumerate(_lines(path)[1:], start=2):
        m = _COUNTER.match(line)
        if m:
            record = {"number": int(m.group(2)), "names": [], "mesh": [], "rows": [],
                      "line": number}
            records.append(record)
            continue
        if record is None:
            continue
        m = _VALUE.match(line)
        if m:
            record.update(parameter=m.group(1).strip(), q=_number(m.group(2), number, line),
                          unknown=(int(m.group(3)), int(m.group(4))))
        elif line.startswith("_I_"):
            cells = line.split("   ____")[2:]  # after the cells of I and X
            record["names"] += [c.rstrip()[:-2] if c.rstrip().endswith("__") else c.strip()
                                for c in cells]
            block = 0
            width = len(cells)
        elif line.strip() and block is not None:
            tokens = line.split()
            if len(tokens) != 2 + width:
                raise TableError(number, f"expected {2 + width} numbers", line)
            values = [_number(t, number, line) for t in tokens[2:]]
            if len(record["rows"]) <= block:
                record["mesh"].append(_number(tokens[1], number, line))
                record["rows"].append(values)
            elif block < len(record["rows"]):
                record["rows"][block] += values
            block += 1
    for r in records:
        if "q" not in r:
            raise TableError(r["line"], "the record has no parameter line", f"ISTEP = {r['number']}")
        widths = {len(row) for row in r["rows"]}
        if len(widths) > 1:
            raise TableError(r["line"], "the record's rows differ in width", f"{r['number']}")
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
    head = _parsed(check, _lines)
    header = _HEADER.match(head[0]) if head else None
    if not (folder / "Step_.rsl").is_file():
        raise VexaError(f"no results in {folder}: Step_.rsl not found")
    status = _stop_code(check)
    steps = _parsed(folder / "Step_.rsl", parse_records)
    # A point after which the branch restarts is solved again under the same
    # number: its last record is the point that was completed.
    steps = list({r["number"]: r for r in steps}.values())
    names, table = (_parsed(folder / "Bif2_.rsl", parse_diagram_table)
                    if (folder / "Bif2_.rsl").is_file() else ([], {}))
    sdop = _parsed(folder / "Sdop_.rsl", parse_records) if (folder / "Sdop_.rsl").is_file() else []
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
            for r in _parsed(folder / name, parse_records):
                events.append(make_event(kind, r["number"], -1, r["q"], np.array(nan_row),
                                         r["unknown"], r["mesh"], r["values"]))
    x, y = _last_point([r["mesh"] for r in steps], [r["values"] for r in steps],
                       len(components))
    return Result(
        success=status in SUCCESS_CODES,
        status=-1 if status is None else status,
        message=EARLY_END if status is None else plain_message(status),
        stop_text="" if status is None else stop_message(status),
        stop_reason=None,
        warnings=[],
        detail="",
        task=header.group(1) if header else "",
        parameter=steps[0]["parameter"] if steps else "",
        components=components,
        diagram_names=names,
        SPar=_model_constants(check),
        istep=np.array([r["number"] for r in steps], dtype=int),
        q=np.array([r["q"] for r in steps], dtype=float),
        diagram=np.array([table.get(r["number"], (0, nan_row))[1] if len(names) else []
                          for r in steps],
                         dtype=float).reshape(len(steps), len(names)),
        unknown=np.array([chosen.get(r["number"], (-1, -1)) for r in steps],
                         dtype=int).reshape(-1, 2),
        iterations=np.full(len(steps), -1, dtype=int),
        mesh=[r["mesh"] for r in steps],
        solution=[r["values"] for r in steps],
        x=x,
        y=y,
        events=events,
        files={n: str(folder / n) for n in RESULT_FILES if (folder / n).is_file()},
        workdir=str(folder),
        source="tables",
    )


def _parsed(path, parser):
    """parser(path), its failures as one VexaError naming the file and line."""
    try:
        return parser(path)
    except UnicodeDecodeError as e:
        raise VexaError(f"{path}: not a text of code page 1251 (byte {e.start})") from None
    except (ValueError, KeyError, IndexError, TypeError) as e:
        raise VexaError(f"{path}: not a result table of vexa ({e})") from None


@contextlib.contextmanager
def _record_errors(path):
    """Every failure of reading the run record at path as one VexaError
    naming the file (and the line, for JSON that is not)."""
    try:
        yield
    except UnicodeDecodeError as e:
        raise VexaError(f"{path}: not UTF-8 text (byte {e.start})") from None
    except json.JSONDecodeError as e:
        raise VexaError(f"{path}, line {e.lineno}: not JSON ({e.msg})") from None
    except KeyError as e:
        raise VexaError(f"{path}: the run record has no field {e}") from None
    except (ValueError, TypeError, IndexError, AttributeError) as e:
        raise VexaError(f"{path}: not a run record of vexa ({e})") from None


def _load_record(path, folder):
    """The Result of a run record, its failures as one VexaError naming the file."""
    with _record_errors(path):
        with open(path, encoding="utf-8") as f:
            record = json.load(f)
        return result_from_record(record, folder)


def read_summary(folder):
    """What a sweep keeps of a run, read from its record without the
    branch's arrays: status, message, parameter, diagram_names and the
    events as (kind, index, q, diagram values, estimate, improved).

    A folder without a run record is read in full (`read`).

    Raises
    ------
    VexaError
        As `read` does, for a damaged or unsupported record.
    """
    path = Path(folder) / RECORD_NAME
    if not path.is_file():
        return _summary_of(read(folder))
    with _record_errors(path):
        with open(path, encoding="utf-8") as f:
            record = _without_points(f.read())
        if not isinstance(record, dict) or record.get("format") != RECORD_FORMAT or \
                record.get("version") != RECORD_VERSION:
            return _summary_of(_load_record(path, folder))  # its own message
        parameter = record["parameter"]
        events = []
        for e in record["events"]:
            flat = _estimate_of(e.get("estimate"), parameter)
            events.append((e["kind"], e["index"], np.nan if e["q"] is None else float(e["q"]),
                           [np.nan if v is None else float(v) for v in e["diagram"]],
                           flat["estimate"], flat["improved"]))
        failed = record["outcome"] == "failed"
        return {"status": record["ISTOP"],
                "message": record["error"] if failed else
                plain_message(record["ISTOP"], record["message"], record.get("stop_reason"),
                              record["detail"]),
                "parameter": parameter, "diagram_names": list(record["diagram_names"]),
                "events": events}


def _without_points(text):
    """The run record decoded with an empty list of points: the points,
    which hold numbers only (no strings, so no key "events" inside them),
    come before "events" and are cut out undecoded. A record of another
    shape is decoded in full."""
    start = text.find('"points":')
    end = text.find('"events":', start)
    if start >= 0 and end > start:
        try:
            return json.loads(text[:start] + '"points": [], ' + text[end:])
        except json.JSONDecodeError:
            pass
    return json.loads(text)


def _summary_of(r):
    return {"status": r.status, "message": r.message, "parameter": r.parameter,
            "diagram_names": list(r.diagram_names),
            "events": [(e.kind, e.index, e.q, [float(v) for v in e.diagram], e.estimate,
                        e.improved) for e in r.events]}


def _check_shapes(result, path):
    """Refuses arrays of a result that cannot be those of a run: points out
    of order, a mesh that does not increase, solutions whose shape is not
    (nodes, components), values of accepted points that are not finite."""
    def fail(reason):
        raise VexaError(f"{path}: {reason}")
    n = len(result.istep)
    if not (len(result.q) == len(result.mesh) == len(result.solution) ==
            len(result.diagram) == len(result.unknown) == n):
        fail("the points' arrays differ in length")
    if n > 1 and np.any(np.diff(result.istep) <= 0):
        fail("the accepted points are not in increasing order")
    if not np.all(np.isfinite(result.q)):
        fail("a parameter value of an accepted point is not finite")
    width = len(result.components)
    shaped = [(f"point {k}", m, y) for k, m, y in zip(result.istep, result.mesh, result.solution)]
    shaped += [(f"{e.kind} {e.index}", e.mesh, e.solution) for e in result.events]
    for what, mesh, y in shaped:
        if mesh.ndim != 1 or y.shape != (mesh.size, width):
            fail(f"the solution of {what} has shape {y.shape}, not ({mesh.size}, {width})")
        if mesh.size > 1 and np.any(np.diff(mesh) <= 0):
            fail(f"the mesh of {what} is not strictly increasing")
        if not (np.all(np.isfinite(mesh)) and np.all(np.isfinite(y))):
            fail(f"the mesh or solution of {what} is not finite")
    return result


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
        A run that ended before its final report (a plug-in that crashed,
        a run that was ended: Check.rsl without its stop code) reads as a
        Result with `success` False, `status` -1 and the points recorded up
        to then.

    Raises
    ------
    VexaError
        One error naming the file (and the line, where known) for a folder
        without Check.rsl or Step_.rsl, a damaged or truncated file, a run
        record of another format or of a version other than 1, and arrays
        that cannot be a run's (points out of order, a mesh that does not
        increase, a solution of the wrong shape, values that are not
        finite).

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
        # a later run of vexa replaced the tables
        return _check_shapes(result_from_tables(folder), folder / "Step_.rsl")
    if path.is_file():
        return _check_shapes(_load_record(path, folder), path)
    if record is not None:
        raise VexaError(f"File not found: {path}")
    return _check_shapes(result_from_tables(folder), folder / "Step_.rsl")
