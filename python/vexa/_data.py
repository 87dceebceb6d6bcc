"""Values of a task's data files: where each one stands, and overriding them.

A data file holds one value per line after its header lines; a value is the
first token of its line (blank lines before it are skipped), and what follows
on the line is a comment. Overriding a value replaces its token and keeps
every other byte of the file, so comments, line ends and the code page stay.
"""

import re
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
_SPAR_COMMENT = re.compile(rb"SPar\s*\[\s*(\d+)\s*\]\s*([^\s,;:()]+)")
# A constant of an equations file bound to a model constant: "beta = SPar[1]".
_EQN_CONSTANT = re.compile(r"([A-Za-z_]\w*)\s*[=:]\s*SPar\s*\[\s*(\d+)\s*\]")


def value_spans(data, count, header_lines=HEADER_LINES):
    """Byte spans of the first `count` values of a data file.

    Parameters
    ----------
    data : bytes
        The file's contents.
    count : int
        Number of values wanted.
    header_lines : int
        Lines skipped before the first value.

    Returns
    -------
    list of (int, int)
        (start, end) of each value's token; shorter than `count` when the
        file ends first.
    """
    pos = 0
    for _ in range(header_lines):
        nl = data.find(b"\n", pos)
        pos = len(data) if nl < 0 else nl + 1
    spans = []
    while len(spans) < count:
        while pos < len(data) and data[pos] <= 32:
            pos += 1
        if pos >= len(data):
            break
        end = pos
        while end < len(data) and data[end] > 32:
            end += 1
        spans.append((pos, end))
        nl = data.find(b"\n", end)
        pos = len(data) if nl < 0 else nl + 1
    return spans


def constant_names(task):
    """Names the task gives its model constants: {name: SPar index}.

    The comment after "SPar[k]" on a value's line of Model.dat names it
    ("0.4  SPar[1]  beta, heat of reaction" names SPar[1] "beta"); an
    equations file Model.eqn binds names as "beta = SPar[1]".
    """
    task = Path(task)
    names = {}
    eqn = task / "Model.eqn"
    if eqn.is_file():
        for match in _EQN_CONSTANT.finditer(eqn.read_bytes().decode("cp1251", "replace")):
            names.setdefault(match.group(1), int(match.group(2)))
    model = task / "Model.dat"
    if model.is_file():
        for line in model.read_bytes().splitlines()[HEADER_LINES:]:
            match = _SPAR_COMMENT.search(line)
            if match:
                names.setdefault(match.group(2).decode("cp1251"), int(match.group(1)))
    return names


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


def plan_overrides(task, params):
    """Sorts overrides by data file: {file name: {value index: token}}.

    Parameters
    ----------
    task : path
        The task folder (its data files name the model constants).
    params : dict
        Keys are Methd.dat or Dimns.dat keys ("Qmax", "Nmax"), "SPar[k]" or
        an integer k (model constant k, from 0), or a name the task gives a
        model constant ("beta"); values are numbers.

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
                    f"Methd.dat or Dimns.dat, nor SPar[k], nor a named model constant "
                    f"(named: {known})")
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
    for name, values in plan.items():
        path = task / name
        if not path.is_file():
            raise VexaError(f"File not found: {path}")
        data = path.read_bytes()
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
