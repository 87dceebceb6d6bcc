"""The fold curve of a task: its turning points as a model constant varies
(vexa-batch --fold), read back from Fold_.rsl as NumPy arrays."""

import shutil
from pathlib import Path

import numpy as np

from ._bunch import Bunch
from ._errors import VexaError
from ._run import _batch_failure, call_batch, check_task_place, find_batch, prepare_workdir, \
    working_folder

FOLD_FILE = "Fold_.rsl"


def _rows(lines):
    """The numeric rows "NNN  v1  v2 ...  [(I9,J9)]" at the start of lines."""
    values, unknowns = [], []
    for line in lines:
        parts = line.split()
        if not parts or not parts[0].isdigit():
            break
        unknown = parts[-1] if parts[-1].startswith("(") else None
        numbers = parts[1:-1] if unknown else parts[1:]
        values.append([float(x) for x in numbers])
        if unknown:
            i9, j9 = unknown.strip("()").split(",")
            unknowns.append((int(i9), int(j9)))
    return values, unknowns


def _points(values, names):
    a = np.array(values, dtype=float).reshape(len(values), 2 + len(names))
    return Bunch(constant=a[:, 0], parameter=a[:, 1],
                 diagram={n: a[:, 2 + k] for k, n in enumerate(names)})


CUSP_CORRECTIONS = "Уточнение точек сборки"
ESTIMATES = "Оценки погрешности"


def _estimate_records(lines):
    """The error estimates after "Оценки погрешности: N" (Estim_.rsl's
    records): a list of (kind, number, {name: (estimate, improved, order)}),
    kind "at" for ISOLV records, "cusps" for IBIF ones."""
    records, k = [], 0
    while k < len(lines) and lines[k].split("=")[0].strip() in ("ISOLV", "IBIF"):
        kind = "at" if lines[k].startswith("ISOLV") else "cusps"
        number = int(lines[k].split("=")[1])
        values, k = {}, k + 2  # past the "Оценка при" line
        if k < len(lines) and lines[k].startswith("estimate not available"):
            k += 1
        elif k < len(lines) and lines[k].startswith("____"):
            k += 1
            while k < len(lines) and lines[k] and not lines[k].split("=")[0].strip() in ("ISOLV", "IBIF"):
                parts = lines[k].split()
                if parts[0] != "solution":
                    order = float("nan") if parts[-1] == "---" else float(parts[-1])
                    values[parts[0]] = (float(parts[3]), float(parts[4]), order)
                k += 1
        records.append((kind, number, values))
    return records


def _add_accuracy(curve, lines, k, constant, parameter):
    """The sections after the stop codes, where the file has them: each
    cusp's located constant (`located`, beside the corrected one the rows
    give), and the error estimate, improved value and
    observed order of the constant at the cusps and of the task's parameter
    at the requested points (`estimate`, `improved`, `order`; NaN where no
    estimate was made)."""
    for part in ("cusps", "at"):
        points = curve[part]
        n = len(points.constant)
        for name in ("estimate", "improved", "order"):
            points[name] = np.full(n, np.nan)
    curve.cusps.located = curve.cusps.constant.copy()
    while k < len(lines):
        head, _, count = lines[k].partition(":")
        base = head.split(" (")[0]
        if base == CUSP_CORRECTIONS:
            rows, _ = _rows(lines[k + 1:])
            for i, (located, _corrected) in enumerate(rows[:len(curve.cusps.located)]):
                curve.cusps.located[i] = located
            k += 1 + len(rows)
        elif base == ESTIMATES:
            for kind, number, values in _estimate_records(lines[k + 1:]):
                points = curve[kind]
                which = values.get(constant if kind == "cusps" else parameter)
                if which and 1 <= number <= len(points.estimate):
                    points.estimate[number - 1], points.improved[number - 1], points.order[number - 1] = which
            break
        else:
            k += 1


def read_fold(folder):
    """Reads the fold curve of Fold_.rsl in `folder`.

    Returns
    -------
    Bunch
        `constant` and `parameter` (arrays along the curve), `diagram` (a
        dict: diagram function name -> array), `unknown` (array of the
        continuation unknown (I9, J9), shape (n, 2)), `cusps` and `at` (Bunches
        of the same arrays at the cusps and at the requested value, each
        corrected to the discrete solution on the curve's mesh; the cusps
        with `located`, their constant before the correction; both with
        `estimate`, `improved` and `order`, the error estimate of the
        constant at a cusp and of the task's parameter at a requested point,
        its improved value and the observed order, NaN where none was made),
        `stops`
        (the stop codes of the runs towards larger and smaller values).

    Raises
    ------
    VexaError
        When the file is missing or not in the form vexa-batch writes.
    """
    path = Path(folder) / FOLD_FILE
    if not path.is_file():
        raise VexaError(f"{path} not found: no fold curve was computed there")
    try:
        lines = path.read_bytes().decode("cp1251").splitlines()
    except UnicodeDecodeError as e:
        raise VexaError(f"{path}: not a text of code page 1251 (byte {e.start})") from None
    try:
        heading = lines[2].split()
        names = [h.strip("_") for h in heading[3:-1]]
        values, unknowns = _rows(lines[3:])
        curve = _points(values, names)
        curve.unknown = np.array(unknowns, dtype=int).reshape(len(unknowns), 2)
        k = 3 + len(values)
        cusps = int(lines[k].split(":")[1])
        k += 1
        cusp_values, _ = _rows(lines[k + 1:]) if cusps else ([], [])
        curve.cusps = _points(cusp_values, names)
        k += 1 + len(cusp_values) if cusps else 0
        at_values = []
        if lines[k].startswith("Точки поворота при"):
            at_values, _ = _rows(lines[k + 2:])
            k += 2 + len(at_values)
        curve.at = _points(at_values, names)
        curve.stops = tuple(int(x) for x in lines[k].split(":")[1].split())
        constant = heading[1].strip("_")
        _add_accuracy(curve, lines, k + 1, constant, heading[2].strip("_"))
    except (IndexError, ValueError) as e:
        raise VexaError(f"{path} is not a fold curve of vexa-batch ({e})") from None
    for part, points in (("curve", curve), ("cusps", curve.cusps), ("at", curve.at)):
        values = [points.constant, points.parameter, *points.diagram.values()]
        if not all(np.all(np.isfinite(v)) for v in values):
            raise VexaError(f"{path}: a value of the fold curve's {part} is not finite")
    return curve


def fold_curve(task, name, low, high, params=None, *, at=None, start=None, workdir=None,
               keep=False, timeout=600.0, batch=None):
    """Follows a turning point of a task as a model constant varies.

    Runs the task's branch as `run` does, then ``vexa-batch --fold
    NAME=LOW..HIGH``: the curve of turning points (ignition and extinction,
    say) in the constant between the bounds, in both directions from the
    task's own value of it, and the cusps where it turns back.

    Parameters
    ----------
    task : path
        The task folder, as for `run`.
    name : str or int
        The constant: its index, ``"SPar[i]"``, or the name the task gives it
        (the comment after "SPar[i]" in Model.dat, a constant of Model.eqn).
    low, high : float
        The range of the constant; the task's value must lie in it.
    params : dict, optional
        Values of the data files replaced for this run, as for `run`.
    at : float or list of float, optional
        Also report the turning points at this value of the constant, or at
        each of these values (one fold run per value; `at` then holds the
        turning points of all of them, in the order of the values).
    start : (path, int), optional
        Start from turning point k of an earlier run's Bif1_.rsl instead of
        the branch's first.
    workdir, keep, timeout, batch
        As for `run`.

    Returns
    -------
    Bunch
        `constant`, `parameter` and `diagram` along the curve (NumPy arrays),
        `unknown`, `cusps`, `at`, `stops` (see `read_fold`), `status` (the
        branch's stop code), `files` (the working folder's result files) and
        `log` (the output of vexa-batch).

    Raises
    ------
    VexaError
        With vexa-batch's message when the run or the fold curve fails (an
        unknown constant, a range without the task's value, a branch without
        a turning point).

    Examples
    --------
    >>> import vexa
    >>> f = vexa.fold_curve("build/examples/ZERNO_P", "beta", 0.2, 0.6)   # doctest: +SKIP
    >>> f.cusps.constant                                                    # doctest: +SKIP
    array([0.25943831])
    """
    values = None if at is None else np.atleast_1d(np.asarray(at, dtype=float))
    if values is not None and values.ndim == 1 and values.size > 1:
        return _fold_at_each(task, name, low, high, params, values, start=start,
                             workdir=workdir, keep=keep, timeout=timeout, batch=batch)
    if values is not None:
        if values.size != 1:
            raise VexaError(f"fold_curve: at takes a number or a list of numbers, not {at!r}")
        at = float(values[0])
    program = find_batch(batch)
    if workdir is not None:
        check_task_place(task, workdir)
    if isinstance(name, int):
        name = f"SPar[{name}]"
    with working_folder(workdir, "vexa-fold-", keep) as scratch:
        task_name = prepare_workdir(task, params, scratch)
        args = [program, "-C", str(scratch), "--quiet", "--no-png",
                "--fold", f"{name}={float(low)!r}..{float(high)!r}"]
        if at is not None:
            args += ["--fold-at", repr(float(at))]
        if start is not None:
            file, k = start
            copy = scratch / "FoldStart.rsl"
            shutil.copyfile(file, copy)
            args += ["--fold-from", f"{copy.name}:{int(k)}"]
        args.append(task_name)
        returncode, out, err = call_batch(args, timeout, f"the fold curve of {task_name}",
                                          str(scratch))
        if returncode not in (0, 3):
            raise _batch_failure(returncode, out, err, scratch, task_name)
        curve = read_fold(scratch)
        curve.status = 0 if returncode == 0 else None
        for line in out.splitlines():
            if line.startswith("Run of ") and "ISTOP = " in line:
                curve.status = int(line.split("ISTOP = ")[1].split()[0])
        curve.log = out
        curve.files = {} if not keep and workdir is None else \
            {p.name: p for p in sorted(scratch.glob("*.rsl"))}
        return curve


def _fold_at_each(task, name, low, high, params, values, **options):
    """fold_curve with `at` a list: the curve of the first value's run, and
    the turning points at each value joined in the order of the values."""
    curves = [fold_curve(task, name, low, high, params, at=float(v), **options) for v in values]
    curve = curves[0]
    joined = [c.at for c in curves]
    curve.at = Bunch(constant=np.concatenate([a.constant for a in joined]),
                     parameter=np.concatenate([a.parameter for a in joined]),
                     diagram={n: np.concatenate([a.diagram[n] for a in joined])
                              for n in curve.at.diagram},
                     **{k: np.concatenate([a[k] for a in joined])
                        for k in ("estimate", "improved", "order")})
    curve.log = "".join(c.log for c in curves)
    return curve
