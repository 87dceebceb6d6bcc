"""A task built from Python: the equations, boundary conditions and method
values written as a task folder (Model.eqn and the data files), run as any
other task is."""

import math
import re
import shutil
import tempfile
from pathlib import Path

import numpy as np

from ._data import METHOD_KEYS
from ._errors import VexaError

# Methd.dat's values of a new task, with the comment of each line. Ndel, I9,
# J9 and the parameter's values are set from the task's own arguments.
METHOD_DEFAULTS = {
    "Ndel": (10, "start number of mesh intervals"),
    "I9": (12, "start continuation unknown: node (Ndel+2 = the parameter)"),
    "J9": (0, "component (0 = the parameter)"),
    "I2": (0, "choice of the continuation unknown (0 = largest scaled tangent)"),
    "QMOD": (0.0, "start value of {p}"),
    "H9": (0.05, "first step of {p}"),
    "H8": (1.0, "direction (+1 = {p} increasing)"),
    "HMOD": (0.1, "reference step of {p}"),
    "E1": (0.001, "smallest relative step"),
    "E2": (1.5, "step factor"),
    "E3": (4.0, "largest relative step"),
    "E4": (0.5, "restart threshold"),
    "E0": (1e-8, "Newton tolerance"),
    "N8": (6, "iterations per step"),
    "N9": (30, "iterations at the starting point"),
    "I7": (1, "component driving mesh adaptation"),
    "N7": (5, "points before the restart test"),
    "MSTEP": (200, "step budget"),
    "JN": (0, "derivatives: 0 = analytic"),
    "Dmax": (0.2, "largest interval after adaptation"),
    "HDIF": (1e-4, "start increment of numerical derivatives"),
    "EXD": (1e-6, "agreement of numerical derivatives"),
    "HMIN": (1e-12, "smallest increment"),
    "Qsolv": (None, "{p} at which solutions are reported"),
    "Qmin": (0.0, "smallest {p}"),
    "Qmax": (1.0, "largest {p}"),
    "Qmods": (1.0, "scale of {p}"),
    "IPRD": (0, "passed to InpNst"),
    "IPAUS": (0, "ask at every solution at Qsolv"),
}
DIMENSION_DEFAULTS = {"NCOM": 0, "EStep": 500}
BOUNDS = (-100.0, 100.0)  # the region of a component not bounded by the caller
_NAME = re.compile(r"^[A-Za-z_][A-Za-z_0-9]*$")
_DERIVATIVE = re.compile(r"^\s*([A-Za-z_]\w*)\s*'\s*=(.*)$")


def _token(value):
    """A data file's token for a number (integers without a point)."""
    if isinstance(value, (bool, np.bool_)):
        raise VexaError(f"a number is needed, not {value!r}")
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    x = float(value)
    if not math.isfinite(x):
        raise VexaError(f"a finite number is needed, not {value!r}")
    return repr(x)


def _expression(text, what):
    text = str(text).strip()
    if not text or "\n" in text or "#" in text:
        raise VexaError(f"{what}: {text!r} is not one expression on one line")
    return text


def _right_hand_sides(equations, unknowns):
    """{unknown: right-hand side} from a dict or from lines "u' = ..."."""
    if isinstance(equations, dict):
        rhs = {str(k).rstrip("'").strip(): v for k, v in equations.items()}
    else:
        rhs = {}
        for line in ([equations] if isinstance(equations, str) else equations):
            m = _DERIVATIVE.match(str(line))
            if not m:
                raise VexaError(f"equations: {line!r} is not of the form \"u' = expression\"")
            rhs[m.group(1)] = m.group(2)
    unknowns = list(rhs) if unknowns is None else [str(u) for u in unknowns]
    if sorted(unknowns) != sorted(rhs):
        raise VexaError(f"equations: the right-hand sides are of {sorted(rhs)}, "
                        f"the unknowns {sorted(unknowns)}")
    return unknowns, {u: _expression(rhs[u], f"equation of {u}") for u in unknowns}


def _piecewise_linear(ts, values):
    """An expression of t through the points (ts[k], values[k]), linear in
    between: v0 + s0 (t - t0) + sum over inner k of (s_k - s_{k-1}) max(0, t - t_k),
    s_k the slope after t_k."""
    ts, values = np.asarray(ts, dtype=float), np.asarray(values, dtype=float)
    if not np.all(np.isfinite(values)):
        raise VexaError("values must be finite")
    slopes = np.diff(values) / np.diff(ts)
    terms = [f"({values[0]!r})", f"({slopes[0]!r})*(t - ({ts[0]!r}))"]
    for k in range(1, len(ts) - 1):
        change = slopes[k] - slopes[k - 1]
        if change != 0.0:
            terms.append(f"({change!r})*max(0, t - ({ts[k]!r}))")
    return " + ".join(terms)


def _mesh(mesh):
    """(Ndel, mesh expression of t or None, the start nodes or None) from an
    int, an expression with its number of intervals, or the start nodes as
    solve_bvp's x (an expression through them unless they are equally spaced
    on 0..1)."""
    if isinstance(mesh, (int, np.integer)) and not isinstance(mesh, bool):
        return int(mesh), None, None
    if isinstance(mesh, str):
        return None, _expression(mesh, "mesh"), None
    if isinstance(mesh, tuple) and len(mesh) == 2 and isinstance(mesh[0], str):
        return int(mesh[1]), _expression(mesh[0], "mesh"), None
    x = np.asarray(mesh, dtype=float)
    if x.ndim != 1 or x.size < 2 or not np.all(np.isfinite(x)) or np.any(np.diff(x) <= 0):
        raise VexaError("mesh: nodes must be finite and strictly increasing, at least two")
    n = x.size - 1
    uniform = np.linspace(0.0, 1.0, n + 1)
    if np.array_equal(x, uniform):
        return n, None, x
    return n, _piecewise_linear(uniform, x), x


class Task:
    """A task built from its equations, in the spirit of `solve_bvp`'s call.

    The unknowns y_1..y_NDIM of the system y' = f(x, y, p) on the mesh, the
    NDIM boundary conditions on their end values, and the parameter p that
    the continuation follows; `write` makes a task folder of them (Model.eqn
    and the data files), `run` runs it as `vexa.run` runs any task.

    Parameters
    ----------
    equations : dict or list of str
        The right-hand sides: ``{"u": "du", "du": "-lam*exp(u)"}``, or lines
        ``["u' = du", "du' = -lam*exp(u)"]``. Expressions of t (the
        abscissa), the unknowns, the parameter and the constants, with exp
        log sqrt pow ^ sin cos tan sinh cosh tanh atan abs sign min max
        ifpos(c, a, b) pi.
    bc : list of str
        NDIM boundary conditions on left(u), right(u) and the parameter;
        ``"left(u) = 0"``, or an expression meaning ``= 0``.
    parameter : str or (str, float, float)
        The parameter's name, or its name, start value and the value where
        the run stops: ``("lam", 0.0, 4.0)`` (QMOD, and Qmin, Qmax around
        them; H8 points from start to stop). A name alone starts at 0 and
        stops at 1 unless `QMOD`, `Qmin`, `Qmax` are given.
    unknowns : list of str, optional
        Their names and order; by default the order of `equations`.
    mesh : int, array_like, str or (str, int)
        The start mesh: a number of equal intervals on 0..1; the start nodes
        themselves (as `solve_bvp`'s x, increasing); an expression of t in
        0..1 giving the nodes; or such an expression with the number of
        intervals.
    constants : dict, optional
        Named model constants and their values (SPar[0], SPar[1], ... in
        this order): ``{"gamma": 20.0}``; `run` can override them by name.
    start : dict or array_like, optional
        Start approximation of unknowns: {unknown: a number, an expression
        of t, or its values at the nodes of `mesh`}, or an array of shape
        (NDIM, nodes) as solve_bvp's y (default 0). Values at the nodes are
        joined by straight lines.
    bounds : dict, optional
        {unknown: (low, high)}: the region; the run ends where a component
        leaves it (default -100..100).
    diagram : list of str or dict, optional
        One or two diagram functions (of end values, the parameter, at(e, x),
        node(e, x), maxval(e), minval(e), integral(e)); a dict gives their
        captions. By default the largest value of the first unknown.
    aux : dict, optional
        Additional functions at the nodes {name: expression}.
    lets : dict, optional
        Definitions used by the expressions {name: expression}.
    name : str
        The task's name (its folder's).
    **method
        Any value of Methd.dat (Ndel, E0, MSTEP, Dmax, Qsolv, ...) or of
        Dimns.dat (Nmax, EStep).

    Examples
    --------
    The Bratu problem y'' + lam e^y = 0, y(0) = y(1) = 0, and its fold:

    >>> bratu = vexa.Task({"y": "dy", "dy": "-lam*exp(y)"},
    ...                   bc=["left(y) = 0", "right(y) = 0"],
    ...                   parameter=("lam", 0.0, 4.0), mesh=20)
    >>> r = bratu.run()                                        # doctest: +SKIP
    >>> r.turning_points[0].q                                  # doctest: +SKIP
    3.5138...
    """

    def __init__(self, equations, bc, parameter, unknowns=None, mesh=10, *, constants=None,
                 start=None, bounds=None, diagram=None, aux=None, lets=None, name="TASK",
                 **method):
        self.unknowns, self.rhs = _right_hand_sides(equations, unknowns)
        n = len(self.unknowns)
        names = self.unknowns + list(constants or {}) + list(aux or {}) + list(lets or {})
        if isinstance(parameter, str):
            parameter = (parameter, None, None)
        self.parameter, begin, end = parameter
        names.append(self.parameter)
        for word in names:
            if not _NAME.match(str(word)):
                raise VexaError(f"{word!r} is not a name (letters, digits, _)")
        if len(set(names)) != len(names):
            raise VexaError(f"a name is given twice among {names}")
        if not _NAME.match(str(name)):
            raise VexaError(f"{name!r} is not a task name (letters, digits, _)")
        self.name = str(name)
        self.bc = [_expression(b, "bc") for b in bc]
        if len(self.bc) != n:
            raise VexaError(f"bc: {len(self.bc)} boundary conditions for {n} unknowns")
        self.constants = {k: float(v) for k, v in (constants or {}).items()}
        self.bounds = {u: tuple(map(float, b)) for u, b in (bounds or {}).items()}
        for u in self.bounds:
            if u not in self.unknowns:
                raise VexaError(f"{u!r} is not an unknown of the task ({self.unknowns})")
        if diagram is None:
            diagram = {f"max {self.unknowns[0]}": f"maxval({self.unknowns[0]})"}
        elif not isinstance(diagram, dict):
            diagram = {f"diagram {k + 1}": d for k, d in enumerate(diagram)}
        if not 1 <= len(diagram) <= 2:
            raise VexaError("diagram: one or two diagram functions")
        self.diagram = {str(k): _expression(v, "diagram") for k, v in diagram.items()}
        self.aux = {k: _expression(v, f"aux {k}") for k, v in (aux or {}).items()}
        self.lets = {k: _expression(v, f"let {k}") for k, v in (lets or {}).items()}
        ndel, self.mesh, nodes = _mesh(mesh)
        self.start = {u: self._start_of(u, v, nodes) for u, v in self._starts(start).items()}
        self.method = self._method_values(ndel, begin, end, method)

    def _starts(self, start):
        """{unknown: start value} from a dict, or from an array of shape
        (NDIM, nodes) as solve_bvp's y."""
        if start is None or isinstance(start, dict):
            return dict(start or {})
        y = np.asarray(start, dtype=float)
        if y.ndim != 2 or y.shape[0] != len(self.unknowns):
            raise VexaError(f"start: an array of shape (NDIM, nodes) = ({len(self.unknowns)}, "
                            f"...) or a dict, not shape {y.shape}")
        return dict(zip(self.unknowns, y))

    def _start_of(self, unknown, value, nodes):
        """A start approximation as written: a number, an expression of t, or
        values at the start nodes (then an expression through them)."""
        if unknown not in self.unknowns:
            raise VexaError(f"{unknown!r} is not an unknown of the task ({self.unknowns})")
        if isinstance(value, str):
            return _expression(value, f"start {unknown}")
        values = np.asarray(value, dtype=float)
        if values.ndim == 0:
            return float(values)
        if nodes is None or values.shape != nodes.shape:
            raise VexaError(f"start {unknown}: values at the nodes need the nodes as mesh "
                            f"(mesh=x with x of the same length)")
        return _piecewise_linear(nodes, values)

    def _method_values(self, ndel, begin, end, given):
        known = {k for k, _ in METHOD_KEYS} | {"Nmax", "EStep", "NCOM"}
        unknown = sorted(set(given) - known)
        if unknown:
            raise VexaError(f"{', '.join(unknown)}: not a value of Methd.dat or Dimns.dat "
                            f"(these are {', '.join(k for k, _ in METHOD_KEYS)}, Nmax, EStep)")
        values = {k: v for k, (v, _) in METHOD_DEFAULTS.items()}
        values.update(DIMENSION_DEFAULTS)
        if begin is not None:
            lo, hi = sorted((float(begin), float(end)))
            span = hi - lo
            if not span > 0:
                raise VexaError("parameter: the start and stop values must differ")
            values.update(QMOD=float(begin), Qmin=lo, Qmax=hi, H8=1.0 if end > begin else -1.0,
                          H9=span / 50, HMOD=span / 40, Qmods=max(abs(lo), abs(hi), 1.0))
        values.update(given)
        values["Ndel"] = int(given.get("Ndel", ndel if ndel is not None else values["Ndel"]))
        values.setdefault("Nmax", max(40, 4 * values["Ndel"]))
        values["I9"], values["J9"] = given.get("I9", values["Ndel"] + 2), given.get("J9", 0)
        if values["Qsolv"] is None:  # no crossings unless asked for
            values["Qsolv"] = values["Qmax"] + abs(values["Qmax"] - values["Qmin"]) + 1.0
        return values

    # ------------------------------------------------------------ the files

    def equations_text(self, name=None):
        """The text of Model.eqn (of the task `name`, by default its own)."""
        p = self.parameter
        lines = [f"# {name or self.name}: a task written by vexa.Task", "",
                 "unknowns " + ", ".join(self.unknowns), f"parameter {p}"]
        lines += [f"constant {k} = SPar[{i}]" for i, k in enumerate(self.constants)]
        lines += [f"let {k} = {v}" for k, v in self.lets.items()]
        lines += [""] + [f"{u}' = {self.rhs[u]}" for u in self.unknowns] + [""]
        lines += [f"bc {b}" if "=" in b else f"bc {b} = 0" for b in self.bc]
        lines += [f"aux {k} = {v}" for k, v in self.aux.items()]
        lines += [f"diagram{k + 1} = {v}" for k, v in enumerate(self.diagram.values())]
        if self.mesh is not None:
            lines.append(f"mesh = {self.mesh}")
        for u, v in self.start.items():
            lines.append(f"start {u} = {v if isinstance(v, str) else _token(v)}")
        lines.append(f"continuation = {p}")
        return "\n".join(lines) + "\n"

    def data_files(self, name=None):
        """{file name: text} of the data files and Model.eqn."""
        v, p, n = self.method, self.parameter, len(self.unknowns)

        def table(title, rows):
            return "\n".join([title, "-" * len(title)] + rows) + "\n"

        method = [f"{_token(v[k]):<10}{k:<7}{c.format(p=p)}"
                  for k, (_, c) in METHOD_DEFAULTS.items()]
        dims = [f"{max(1, len(self.constants))}       NPAR", f"{v['NCOM']}       NCOM",
                f"{n}       NDIM", f"{v['Nmax']}      Nmax", f"{len(self.aux)}       NDop",
                f"{v['EStep']}     EStep"]
        model = [f"{_token(x):<10}SPar[{i}]  {k}" for i, (k, x) in enumerate(self.constants.items())] \
            or ["0.0       SPar[0]  (not used by the model)"]
        start = [_token(self.start[u]) if u in self.start and not isinstance(self.start[u], str)
                 else "0.0" for u in self.unknowns]
        low = [_token(self.bounds.get(u, BOUNDS)[0]) for u in self.unknowns]
        high = [_token(self.bounds.get(u, BOUNDS)[1]) for u in self.unknowns]
        stand = ["Initial approximation"] + start + ["Standard steps"] + ["0.05"] * n + \
            ["Scales"] + ["1.0"] * n + ["Lower bounds"] + low + ["Upper bounds"] + high
        curves = []
        for j, u in enumerate(self.unknowns[:2], start=1):
            curves += [f"{j:<14}component of curve {j}", f"{u}(x)", "-1.0", "1.0"]
        graph = [p, f"{len(curves) // 4:<14}profile curves"] + curves + \
            [f"{len(self.diagram):<14}diagram functions"]
        for caption in self.diagram:
            graph += [caption, "0.0", "1.0"]
        graph.append("0             additional-function profiles")
        return {
            "Methd.dat": table("Method parameters", method),
            "Dimns.dat": table("Dimensions", dims),
            "Model.dat": table("Model constants", model),
            "Comp.dat": table("Names", self.unknowns + list(self.aux)),
            "Stand.dat": table("Standard data", stand),
            "Graph.dat": table("What is drawn", graph),
            "Model.eqn": self.equations_text(name),
        }

    def write(self, folder):
        """Writes the task folder `folder` (made when missing; the files of a
        task there are replaced) and returns its path.

        The folder's name is the task's name as vexa shows it.

        Raises
        ------
        VexaError
            When the folder holds a plug-in (Special.so, Special.dll): a run
            would take it instead of Model.eqn.
        """
        folder = Path(folder)
        plugins = [p.name for p in (folder / "Special.so", folder / "Special.dll") if p.exists()]
        if plugins:
            raise VexaError(f"{folder} holds the plug-in {plugins[0]}, which a run would take "
                            f"instead of the task's Model.eqn: write the task elsewhere")
        folder.mkdir(parents=True, exist_ok=True)
        for file, text in self.data_files(folder.name).items():
            (folder / file).write_bytes(text.encode("cp1251"))
        return folder

    def run(self, params=None, **options):
        """Writes the task into a temporary folder and runs it (see `vexa.run`
        for `params` and the options); the folder is removed afterwards.

        Returns
        -------
        Result
        """
        from ._run import run
        home = Path(tempfile.mkdtemp(prefix="vexa-task-"))
        try:
            return run(self.write(home / self.name), params, **options)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def fold_curve(self, name, low, high, params=None, **options):
        """`vexa.fold_curve` of this task, written into a temporary folder."""
        from ._fold import fold_curve
        home = Path(tempfile.mkdtemp(prefix="vexa-task-"))
        try:
            return fold_curve(self.write(home / self.name), name, low, high, params, **options)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def __repr__(self):
        return (f"<vexa.Task {self.name}: {', '.join(self.unknowns)} in {self.parameter}, "
                f"Ndel {self.method['Ndel']}>")
