"""Values of a task's data files: where each one stands, and overriding them.

A data file holds one value per line after its header lines; a value is the
first token of its line (blank lines before it are skipped), and what follows
on the line is a comment. Overriding a value replaces its token and keeps
every other byte of the file, so comments, line ends and the code page stay.
"""

import functools
import hashlib
import json
import re
import subprocess
from pathlib import Path

from ._errors import VexaError

# Values of Methd.dat and Dimns.dat in file order, with their kind.
METHOD_KEYS = [
    ("Ndel", int), ("I9", int), ("J9", int), ("I2", int), ("QMOD", float),
    ("H9", float), ("H8", float), ("HMOD", float), ("E1", float), ("E2", float),
    ("E3", float), ("E4", float), ("E0", float), ("N8", int), ("N9", int),
    ("I7", int), ("N7", int), ("MSTEP", int), ("JN", int), ("Dmax", float),
    ("HDIF", float), ("EXD", float), ("HMIN", float), ("Qsolv", float),
    ("Qmin", float), ("Qmax", float), ("Qmods", float), ("IPRD", int), ("IPAUS", int),
]
DIMENSION_KEYS = [("NPAR", int), ("NCOM", int), ("NDIM", int), ("Nmax", int),
                  ("NDop", int), ("EStep", int)]
HEADER_LINES = 2  # header lines of Methd.dat, Dimns.dat and Model.dat

_SPAR_KEY = re.compile(r"^SPar\[(\d+)\]$")
# Stand.dat's values by their echo labels: V[1,j], H[j], Ys[j], Ql[j], Qr[j].
STAND_SECTIONS = ["V", "H", "Ys", "Ql", "Qr"]
_STAND_KEY = re.compile(r"^(V)\[1,(\d+)\]$|^(H|Ys|Ql|Qr)\[(\d+)\]$")
_SPAR_COMMENT = re.compile(rb"SPar\s*\[\s*(\d+)\s*\]\s*([^\s,;:()]+)")


def _skip_lines(data, pos, count):
    for _ in range(count):
        nl = data.find(b"\n", pos)
        pos = len(data) if nl < 0 else nl + 1
    return pos


def layout_spans(data, layout):
    """Byte spans of the values of a data file read by `layout`.

    Parameters
    ----------
    data : bytes
        The file's contents.
    layout : list of (str, int)
        ("skip", k): move to the start of the k-th following line;
        ("values", n): n values, each the first token after blanks and line
        ends, the rest of its line skipped.

    Returns
    -------
    list of (int, int)
        (start, end) of each value's token, in reading order; shorter than
        the layout asks when the file ends first.
    """
    pos, spans = 0, []
    for action, count in layout:
        if action == "skip":
            pos = _skip_lines(data, pos, count)
            continue
        for _ in range(count):
            while pos < len(data) and data[pos] <= 32:
                pos += 1
            if pos >= len(data):
                return spans
            end = pos
            while end < len(data) and data[end] > 32:
                end += 1
            spans.append((pos, end))
            pos = _skip_lines(data, end, 1)
    return spans


def value_spans(data, count, header_lines=HEADER_LINES):
    """Byte spans of the first `count` values after the header lines."""
    return layout_spans(data, [("skip", header_lines), ("values", count)])


def stand_layout(ndim):
    """Stand.dat: three header lines, then five sections of NDIM values (V[1,j],
    H, Ys, Ql, Qr), each after one heading line."""
    layout = [("skip", 3), ("values", ndim)]
    for _ in range(4):
        layout += [("skip", 1), ("values", ndim)]
    return layout


def task_ndim(task, plan):
    """NDIM of the task, as overridden or as Dimns.dat gives it."""
    index = [k for k, _ in DIMENSION_KEYS].index("NDIM")
    if index in plan.get("Dimns.dat", {}):
        return int(plan["Dimns.dat"][index][1])
    data = (Path(task) / "Dimns.dat").read_bytes()
    spans = value_spans(data, index + 1)
    if len(spans) <= index:
        raise VexaError(f"{Path(task) / 'Dimns.dat'}: NDIM not found")
    start, end = spans[index]
    try:
        return int(data[start:end])
    except ValueError:
        raise VexaError(f"{Path(task) / 'Dimns.dat'}: NDIM is not an integer") from None


def constant_names(task):
    """Names the task gives its model constants: {name: SPar index}.

    The comment after "SPar[k]" on a value's line of Model.dat names it
    ("0.4  SPar[1]  beta, heat of reaction" names SPar[1] "beta"); an
    equations file Model.eqn binds names as "constant beta = SPar[1]", read
    by the program's own equations reader (``vexa-batch --constants``).
    The names are read once per contents of the task's data files and
    equations file, so that a loop of runs of one task does not start
    ``vexa-batch --constants`` for each of them.
    """
    task = Path(task)
    files = _files_state(task)
    from ._run import find_batch
    batch = find_batch() if (task / "Model.eqn").is_file() else None
    return dict(_constant_names(task, files, batch))


def _files_state(task):
    """The key of the names' cache: (name, SHA-256 of its bytes) of every
    *.dat and *.eqn file of the task folder, in the order of the names."""
    state = []
    for f in sorted(Path(task).glob("*")):
        if f.suffix in (".dat", ".eqn") and f.is_file():
            try:
                state.append((f.name, hashlib.sha256(f.read_bytes()).hexdigest()))
            except OSError:
                pass
    return tuple(state)


@functools.lru_cache(maxsize=32)
def _constant_names(task, files, batch):
    """constant_names for the task's files in the state `files` (the key of
    the cache, see `_files_state`): (name, index) pairs."""
    names = {}
    if batch is not None:
        proc = subprocess.run([batch, "-C", str(task.parent), "--constants", task.name],
                              capture_output=True)
        if proc.returncode != 0:
            raise VexaError(proc.stderr.decode("utf-8", "replace").strip()
                            or f"vexa-batch --constants failed with exit status {proc.returncode}")
        for name, constant in json.loads(proc.stdout).items():
            names.setdefault(name, int(constant["index"]))
    if (task / "Model.dat").is_file():
        for line in (task / "Model.dat").read_bytes().splitlines()[HEADER_LINES:]:
            match = _SPAR_COMMENT.search(line)
            if match:
                names.setdefault(match.group(2).decode("cp1251"), int(match.group(1)))
    return tuple(names.items())


def _format(key, kind, value):
    """The token written for `value`; integers must be integral."""
    if isinstance(value, bool) or not isinstance(value, (int, float)) and \
            not hasattr(value, "__float__"):
        raise VexaError(f"{key} takes a number, not {value!r}")
    if kind is int:
        as_float = float(value)
        if not as_float.is_integer():
            raise VexaError(f"{key} takes an integer, not {value!r}")
        return str(int(as_float))
    x = float(value)
    if x != x or x in (float("inf"), float("-inf")):
        raise VexaError(f"{key} takes a finite number, not {value!r}")
    return repr(x)


def names_constant(key):
    """True for an override key that can only be the name of a model
    constant: not a Methd.dat or Dimns.dat key, an index, "SPar[k]" nor a
    Stand.dat label."""
    return isinstance(key, str) and all(key != k for k, _ in METHOD_KEYS + DIMENSION_KEYS) \
        and not _STAND_KEY.match(key) and not _SPAR_KEY.match(key)


def plan_overrides(task, params):
    """Sorts overrides by data file: {file name: {value index: token}}.

    Parameters
    ----------
    task : path
        The task folder (its data files name the model constants).
    params : dict
        Keys are Methd.dat or Dimns.dat keys ("Qmax", "Nmax"), "SPar[k]" or
        an integer k (model constant k, from 0), a name the task gives a
        model constant ("beta"), or a value of Stand.dat by its echo label
        ("V[1,2]" initial approximation, "H[j]" standard step, "Ys[j]" scale,
        "Ql[j]", "Qr[j]" bounds of component j); values are numbers.

    Raises
    ------
    VexaError
        For an unknown key or a value of the wrong kind.
    """
    method = {k: (i, kind) for i, (k, kind) in enumerate(METHOD_KEYS)}
    dims = {k: (i, kind) for i, (k, kind) in enumerate(DIMENSION_KEYS)}
    names = None
    plan = {}
    for key, value in (params or {}).items():
        if isinstance(key, str) and key in method:
            index, kind = method[key]
            plan.setdefault("Methd.dat", {})[index] = (key, _format(key, kind, value))
            continue
        if isinstance(key, str) and key in dims:
            index, kind = dims[key]
            plan.setdefault("Dimns.dat", {})[index] = (key, _format(key, kind, value))
            continue
        stand = _STAND_KEY.match(key) if isinstance(key, str) else None
        if stand:
            section = STAND_SECTIONS.index(stand.group(1) or stand.group(3))
            j = int(stand.group(2) or stand.group(4))
            plan.setdefault("Stand.dat", {})[(section, j)] = (key, _format(key, float, value))
            continue
        if isinstance(key, int) and not isinstance(key, bool):
            index = key
        elif isinstance(key, str) and _SPAR_KEY.match(key):
            index = int(_SPAR_KEY.match(key).group(1))
        else:
            if names is None:
                names = constant_names(task)
            if key not in names:
                known = ", ".join(sorted(names)) or "none"
                raise VexaError(
                    f"unknown value {key!r} for task {Path(task).name}: not a key of "
                    f"Methd.dat or Dimns.dat, nor SPar[k], nor a Stand.dat label (V[1,j], "
                    f"H[j], Ys[j], Ql[j], Qr[j]), nor a named model constant (named: {known})")
            index = names[key]
        if index < 0:
            raise VexaError(f"model constant index {index} is negative")
        plan.setdefault("Model.dat", {})[index] = (f"SPar[{index}]", _format(key, float, value))
    return plan


def apply_overrides(task, plan):
    """Writes the planned values into the data files of the task folder.

    Raises
    ------
    VexaError
        When a file holds fewer values than the override needs.
    """
    task = Path(task)
    if "Stand.dat" in plan:  # (section, j) -> the index of the value in the file
        ndim = task_ndim(task, plan)
        stand = {}
        for (section, j), value in plan["Stand.dat"].items():
            if not 1 <= j <= ndim:
                raise VexaError(f"{value[0]}: the component must be 1..NDIM = {ndim}")
            stand[section * ndim + j - 1] = value
        plan = {**plan, "Stand.dat": stand}
    for name, values in plan.items():
        path = task / name
        if not path.is_file():
            raise VexaError(f"File not found: {path}")
        data = path.read_bytes()
        if name == "Stand.dat":
            spans = layout_spans(data, stand_layout(ndim))
        else:
            spans = value_spans(data, max(values) + 1)
        edits = []
        for index, (label, token) in values.items():
            if index >= len(spans):
                raise VexaError(f"{path}: {label} cannot be set, the file holds only "
                                f"{len(spans)} values")
            edits.append((spans[index], token.encode("ascii")))
        for (start, end), token in sorted(edits, reverse=True):
            data = data[:start] + token + data[end:]
        path.write_bytes(data)
