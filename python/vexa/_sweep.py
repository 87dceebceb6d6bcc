"""Parameter studies: one continuation per value of some data-file values,
run in parallel on Dask distributed."""

import csv
import itertools
import logging
import math
import os
import shutil
import sys
import tempfile

import numpy as np

from ._errors import VexaError
from ._run import _run

FIXED_COLUMNS = ["run", "kind", "index", "q"]
TAIL_COLUMNS = ["status", "message"]


def _job(task, params, options):
    """One run of a sweep, on a worker: plain data back, never an exception."""
    try:
        r = _run(task, params, keep_failed=False, **options)
    except VexaError as e:
        return {"params": params, "error": str(e) or type(e).__name__}
    return {
        "params": params, "error": None, "status": r.status, "message": r.message,
        "parameter": r.parameter, "diagram_names": list(r.diagram_names),
        "events": [(e.kind, e.index, e.q, [float(v) for v in e.diagram]) for e in r.events],
    }


def grid(over):
    """The points of the grid spanned by the values in `over`, as dicts."""
    names = list(over)
    axes = [np.atleast_1d(np.asarray(over[n])).tolist() for n in names]
    return [dict(zip(names, combo)) for combo in itertools.product(*axes)]


class SweepTable:
    """The rows of a sweep: one per run and event.

    Columns: the swept values, ``run`` (number of the run), ``kind``
    ("turning point", "crossing"; "none" for a run without events, "failed"
    for a run that failed), ``index`` (number of the event among its kind),
    ``q`` (its parameter value), the diagram function values there, the
    run's ``status`` (stop code, -1 when it failed) and ``message`` (why it
    stopped, or why it failed).

    Examples
    --------
    >>> t["q"][t["kind"] == "turning point"]                   # doctest: +SKIP
    >>> t.to_csv("sweep.csv"); t.plot()                        # doctest: +SKIP
    """

    def __init__(self, rows, columns, swept, parameter="q", task=""):
        self.rows = rows
        self.columns = columns
        self.swept = swept
        self.parameter = parameter
        self.task = task

    def __len__(self):
        return len(self.rows)

    def __getitem__(self, column):
        """The column as a NumPy array (numbers as floats, texts as objects)."""
        if column not in self.columns:
            raise KeyError(column)
        values = [row.get(column) for row in self.rows]
        if column in ("kind", "message"):
            return np.array(values, dtype=object)
        return np.array([np.nan if v is None else v for v in values], dtype=float)

    def __repr__(self):
        failed = sum(1 for r in self.rows if r["kind"] == "failed")
        runs = len({r["run"] for r in self.rows})
        return (f"<SweepTable of {self.task}: {runs} runs, {len(self.rows)} rows, "
                f"{failed} failed; columns {self.columns}>")

    def to_csv(self, path):
        """Writes the table as CSV (UTF-8, a heading line, full precision)."""
        with open(path, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(self.columns)
            for row in self.rows:
                w.writerow(["" if row.get(c) is None else
                            (repr(row[c]) if isinstance(row[c], float) else row[c])
                            for c in self.columns])

    def to_pandas(self):
        """The table as a pandas DataFrame (needs pandas)."""
        import pandas
        return pandas.DataFrame(self.rows, columns=self.columns)

    def plot(self, ax=None, kind="turning point", x=None, labels=None):
        """Draws the events' parameter values against a swept value.

        Parameters
        ----------
        ax : matplotlib Axes, optional
        kind : str
            The events drawn ("turning point" or "crossing").
        x : str, optional
            The swept value on the horizontal axis (default: the first one).
        labels : list of str, optional
            Names of the curves: the first, second ... event of that kind in
            each run (for ZERNO_P ["ignition", "extinction"]).

        Returns
        -------
        matplotlib Axes
        """
        from ._plot import plot_sweep
        return plot_sweep(self, ax, kind, x, labels)


def _rows(results, swept):
    names = next((r["diagram_names"] for r in results if r["error"] is None), [])
    parameter = next((r["parameter"] for r in results if r["error"] is None), "q")
    rows = []
    for number, r in enumerate(results):
        base = {n: r["params"][n] for n in swept}
        base["run"] = number
        if r["error"] is not None:
            rows.append({**base, "kind": "failed", "index": None, "q": None,
                         "status": -1, "message": r["error"]})
            continue
        tail = {"status": r["status"], "message": r["message"]}
        if not r["events"]:
            rows.append({**base, "kind": "none", "index": None, "q": None, **tail})
        for kind, index, q, diagram in r["events"]:
            row = {**base, "kind": kind, "index": index, "q": q, **tail}
            row.update(zip(names, diagram))
            rows.append(row)
    columns = swept + FIXED_COLUMNS + names + TAIL_COLUMNS
    return rows, columns, parameter


class _Progress:
    """A one-line progress report on a text stream."""

    def __init__(self, total, stream):
        self.total, self.stream, self.done, self.failed = total, stream, 0, 0

    def update(self, failed):
        self.done += 1
        self.failed += failed
        if self.stream is None:
            return
        if not getattr(self.stream, "isatty", lambda: False)():
            # A log, not a terminal: a line at every tenth of the runs.
            step = max(1, self.total // 10)
            if self.done % step == 0 or self.done == self.total:
                self.stream.write(f"vexa: {self.done}/{self.total} runs done, "
                                  f"{self.failed} failed\n")
                self.stream.flush()
            return
        width = 30
        filled = width * self.done // self.total
        self.stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total}"
                          f" runs, {self.failed} failed")
        if self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()


def sweep(task, over, params=None, *, client=None, n_workers=None, processes=False,
          progress=True, **options):
    """Runs one continuation per value, or per point of a grid of values, on Dask.

    Parameters
    ----------
    task : path
        The task folder (as for `run`).
    over : dict
        Name -> values: the data-file values swept (any key `run` takes). With
        several names every combination is run.
    params : dict, optional
        Further overrides, the same for every run.
    client : distributed.Client or str, optional
        The cluster to run on (a Client, or a scheduler's address such as
        "tcp://host:8786"); by default a LocalCluster on this machine with one
        single-threaded worker per core (or `n_workers`), closed at the end.
        On a cluster every worker needs this package and vexa-batch.
    n_workers : int, optional
        Workers of the LocalCluster.
    processes : bool
        The LocalCluster's workers are processes rather than threads. A run
        spends its time in vexa-batch, outside the interpreter, so threads
        suffice and start in a fraction of a second; processes pay off when
        the results are large.
    progress : bool or file
        Report progress on stderr (or on the given stream); False for none.
    **options
        Passed to `run` (add_steps, cont, timeout, batch).

    Returns
    -------
    SweepTable
        One row per run and event; a failed run has one row of kind "failed"
        whose message says why.

    Examples
    --------
    >>> t = vexa.sweep("build/examples/ZERNO_P",
    ...                over={"beta": np.linspace(0.2, 0.7, 11)})  # doctest: +SKIP
    >>> t.plot()                                                   # doctest: +SKIP
    """
    from distributed import Client, LocalCluster, as_completed

    if not over:
        raise VexaError("sweep: nothing to sweep over (over is empty)")
    shared = sorted(set(options) & {"workdir", "keep", "png"})
    if shared:  # each run has a scratch folder of its own, removed after reading
        raise VexaError(f"sweep: {', '.join(shared)} cannot be given for the runs of a sweep")
    swept = list(over)
    points = grid(over)
    jobs = [{**(params or {}), **p} for p in points]
    own = None
    space = tempfile.mkdtemp(prefix="vexa-sweep-")  # the cluster's and the runs' scratch
    if client is None:
        workers = n_workers or os.cpu_count() or 1
        # The cluster's own log stays quiet (its notes on closing the workers
        # are no concern of the sweep's); failures come back as rows.
        own = LocalCluster(n_workers=min(workers, len(jobs)), threads_per_worker=1,
                           processes=processes, dashboard_address=None,
                           local_directory=space, silence_logs=logging.CRITICAL)
        client = Client(own)
    elif isinstance(client, str):
        own = client = Client(client)
    stream = sys.stderr if progress is True else (progress or None)
    bar = _Progress(len(jobs), stream)
    results = [None] * len(jobs)
    try:
        futures = client.map(_job, [str(task)] * len(jobs), jobs,
                             [options] * len(jobs), pure=False)
        index = {f.key: k for k, f in enumerate(futures)}
        for future in as_completed(futures):
            k = index[future.key]
            try:
                results[k] = future.result()
            except Exception as e:  # a worker lost, or the job's own fault
                results[k] = {"params": jobs[k], "error": f"{type(e).__name__}: {e}"}
            bar.update(results[k]["error"] is not None)
    finally:
        if own is not None:
            client.close()
            own.close()
        shutil.rmtree(space, ignore_errors=True)
    rows, columns, parameter = _rows(results, swept)
    return SweepTable(rows, columns, swept, parameter, task=os.path.basename(os.path.normpath(str(task))))


def parse_values(text):
    """Values of the command line: "a:b:n" (n values from a to b) or "v1,v2,..."."""
    if ":" in text:
        parts = text.split(":")
        if len(parts) != 3:
            raise ValueError(f"'{text}': expected START:STOP:COUNT")
        a, b, n = float(parts[0]), float(parts[1]), int(parts[2])
        if n < 1:
            raise ValueError(f"'{text}': COUNT must be at least 1")
        # Rounded to 12 digits, so that 0.2:0.7:11 gives 0.45, not 0.44999999999999996.
        return [float(f"{x:.12g}") for x in np.linspace(a, b, n)]
    values = []
    for part in text.split(","):
        x = float(part)
        values.append(int(x) if x.is_integer() and "." not in part and "e" not in part.lower()
                      else x)
    if any(isinstance(v, float) and not math.isfinite(v) for v in values):
        raise ValueError(f"'{text}': values must be finite")
    return values
