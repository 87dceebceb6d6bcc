"""Parameter studies: one continuation per value of some data-file values,
run in parallel on Dask distributed."""

import ast
import contextlib
import csv
import itertools
import logging
import math
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import uuid

import numpy as np

from ._errors import VexaError
from ._data import constant_names, names_constant, plan_overrides
from ._run import _run, end_runs

FIXED_COLUMNS = ["run", "kind", "index", "q"]
ESTIMATE_COLUMNS = ["estimate", "improved"]  # the error estimate of each event's q
TAIL_COLUMNS = ["status", "message"]


def _job(task, params, options):
    """One run of a sweep, on a worker: plain data back, never an exception."""
    try:
        summary = _run(task, params, keep_failed=False, summary=True, **options)
    except VexaError as e:
        return {"params": params, "error": str(e) or type(e).__name__}
    return {"params": params, "error": None, **summary}


def _jobs(task, chunk, options):
    """Several runs of a sweep on one worker, one after another (`_job` each)."""
    return [_job(task, params, options) for params in chunk]


def _chunks(count, workers, largest=8):
    """The runs 0..count-1 cut into consecutive chunks, one task each: a
    multiple of `workers` chunks whose sizes differ by at most one, each of at
    most `largest` runs (fewer tasks when there are fewer runs). Every task
    costs the scheduler about a millisecond, as much as a tenth of a short
    run; one or a few chunks per worker keep that small and still give every
    worker the same share."""
    tasks = min(count, workers * max(1, -(-count // (workers * largest))))
    bounds = [count * k // tasks for k in range(tasks + 1)]
    return [range(bounds[k], bounds[k + 1]) for k in range(tasks)]


def _end_group(group):
    """On a worker: kills the runs of the sweep `group` (see `end_runs`)."""
    return end_runs(group)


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
    ``q`` (its parameter value), the diagram function values there,
    ``estimate`` and ``improved`` (the error estimate of ``q`` and the
    improved value; empty where none was made), the run's ``status`` (stop
    code, -1 when it failed) and ``message`` (why it stopped, or why it
    failed).

    A column is read by its name, a row by its number; a mask, a slice or a
    list of row numbers gives a table of those rows; iterating gives the
    rows as dicts.

    Examples
    --------
    >>> t["q"][t["kind"] == "turning point"]                   # doctest: +SKIP
    >>> ignition = t[(t["kind"] == "turning point") & (t["index"] == 1)]  # doctest: +SKIP
    >>> [row["q"] for row in ignition]                         # doctest: +SKIP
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

    def __iter__(self):
        """The rows, each a dict column -> value."""
        return iter(self.rows)

    def __getitem__(self, key):
        """A column as a NumPy array (numbers as floats, texts as objects) by
        its name; a row (a dict) by its number; a table of the rows chosen
        by a boolean mask, a slice or a list of row numbers."""
        if isinstance(key, str):
            if key not in self.columns:
                raise KeyError(key)
            values = [row.get(key) for row in self.rows]
            if key in ("kind", "message"):
                return np.array(values, dtype=object)
            return np.array([np.nan if v is None else v for v in values], dtype=float)
        if isinstance(key, (int, np.integer)):
            return self.rows[key]
        if isinstance(key, slice):
            chosen = self.rows[key]
        else:
            key = np.asarray(key)
            if key.dtype == bool:
                if key.shape != (len(self.rows),):
                    raise IndexError(f"a mask of {key.size} values for a table of "
                                     f"{len(self.rows)} rows")
                key = np.flatnonzero(key)
            elif key.size and not np.issubdtype(key.dtype, np.integer):
                raise IndexError(f"rows are chosen by a mask, a slice or row numbers, "
                                 f"not {key.dtype} values")
            chosen = [self.rows[k] for k in key.tolist()]
        return SweepTable(chosen, self.columns, self.swept, self.parameter, self.task)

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
        """The table as a pandas DataFrame (needs pandas).

        Raises
        ------
        ImportError
            When pandas is not installed; the table itself needs only NumPy.
        """
        try:
            import pandas
        except ImportError as e:
            raise ImportError("SweepTable.to_pandas needs pandas, which is not installed "
                              "(apt-get install python3-pandas, or pip install pandas); "
                              "to_csv and the columns as NumPy arrays work without it") from e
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
        for kind, index, q, diagram, estimate, improved in r["events"]:
            row = {**base, "kind": kind, "index": index, "q": q, **tail}
            row.update(zip(names, diagram))
            row.update(estimate=estimate, improved=improved)
            rows.append(row)
    columns = swept + FIXED_COLUMNS + names + ESTIMATE_COLUMNS + TAIL_COLUMNS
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


def _is_main_guard(test):
    """True for the test of ``if __name__ == "__main__":``."""
    if not (isinstance(test, ast.Compare) and len(test.ops) == 1 and
            isinstance(test.ops[0], ast.Eq)):
        return False
    sides = [test.left, test.comparators[0]]
    names = [x for x in sides if isinstance(x, ast.Name) and x.id == "__name__"]
    texts = [x for x in sides if isinstance(x, ast.Constant) and x.value == "__main__"]
    return len(names) == 1 and len(texts) == 1


def unguarded_main_line():
    """The line of the main script from which this call came when that line
    is not inside ``if __name__ == "__main__":``, else None.

    Dask starts a process cluster's workers by running the main script again
    under another name: a sweep on its top level then starts itself in each
    of them, and their nannies fail to start.
    """
    main = sys.modules.get("__main__")
    path = getattr(main, "__file__", None)
    if main is None or not path or not os.path.isfile(path):
        return None  # an interactive session, python -c
    frame = sys._getframe(1)
    while frame is not None and not (frame.f_code.co_name == "<module>" and
                                     frame.f_globals is vars(main)):
        frame = frame.f_back
    if frame is None:
        return None
    line = frame.f_lineno
    try:
        with open(path, "rb") as f:
            tree = ast.parse(f.read())
    except (OSError, SyntaxError, ValueError):
        return None
    for node in ast.walk(tree):
        if isinstance(node, ast.If) and _is_main_guard(node.test) and \
                node.lineno <= line <= node.end_lineno:
            return None
    return (path, line)


class _Terminated(BaseException):
    """SIGTERM during a sweep, turned into an exception so that the sweep
    can end its runs and remove its folders before the process goes."""


@contextlib.contextmanager
def _sigterm_as_exception():
    """During the block SIGTERM raises _Terminated (in the main thread
    only: elsewhere signals cannot be caught), the earlier handler being
    back when the block ends."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return

    def raise_it(signum, frame):
        signal.signal(signal.SIGTERM, lambda *args: None)  # not again while cleaning up
        raise _Terminated()
    previous = signal.signal(signal.SIGTERM, raise_it)
    try:
        yield
    finally:
        signal.signal(signal.SIGTERM, previous)


def _deliver_sigterm():
    """SIGTERM again, now to the handler that was there before the sweep
    (by default the process ends); KeyboardInterrupt when that returns."""
    os.kill(os.getpid(), signal.SIGTERM)
    time.sleep(0.05)  # the handler runs here
    raise KeyboardInterrupt("SIGTERM")


def _check_overrides(task, jobs):
    """The overrides' names, checked once before the sweep starts: an
    unknown name is one early error, not a failed row per run. (A value
    that one run cannot take stays that run's failed row.)"""
    seen = set()
    for job in jobs:
        names = frozenset((type(k), k) for k in job)
        if names not in seen:
            seen.add(names)
            plan_overrides(task, job)


def _by_index(task, jobs):
    """The jobs with each named model constant replaced by its index: the
    task's names are read once here instead of in every run (for a task with
    an equations file that takes a run of ``vexa-batch --constants``). The
    names are known to be valid (`_check_overrides`)."""
    if not any(names_constant(k) for job in jobs for k in job):
        return jobs
    names = constant_names(task)
    return [{(names[k] if names_constant(k) else k): v for k, v in job.items()} for job in jobs]


def _default_processes():
    """The start method of the default cluster's worker processes: "fork"
    where the system forks (Linux), else None (threads)."""
    return "fork" if sys.platform.startswith("linux") and hasattr(os, "fork") else None


def sweep(task, over, params=None, *, client=None, n_workers=None, processes=None,
          progress=True, **options):
    """Runs one continuation per value, or per point of a grid of values, on Dask.

    A script that sweeps on worker processes started afresh (``processes``
    True, "spawn" or "forkserver", or a LocalCluster of its own) must call
    `sweep` under ``if __name__ == "__main__":``: Dask's worker processes run the script
    again, and the guard keeps them from starting a sweep of their own.
    Without it `sweep` raises VexaError saying so.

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
        single-threaded worker per core (or `n_workers`), no dashboard, its
        scratch in a temporary folder, closed at the end.
        On a cluster every worker needs this package and vexa-batch.
    n_workers : int, optional
        Workers of the LocalCluster.
    processes : bool, str or None
        How the LocalCluster's workers run: a string names the start method
        of worker processes ("fork", from a copy of this process, the
        fastest to start; "spawn", Dask's own with True; "forkserver"),
        False makes them threads. By default (None) they are processes
        started by "fork" where the system forks (Linux), else threads. A
        run spends its time in vexa-batch, outside the interpreter, but its
        own Python work (a few ms: the task's copy, the record) holds the
        interpreter's lock, so threads take turns there and worker
        processes do not.
    progress : bool or file
        Report progress on stderr (or on the given stream); False for none.
    **options
        Passed to `run` (add_steps, cont, estimates, tol, step_control, timeout,
        batch).

    Returns
    -------
    SweepTable
        One row per run and event; a failed run has one row of kind "failed"
        whose message says why.

    Raises
    ------
    VexaError
        Before any run, for an override that no run could take (an unknown
        name: the message names it and the names the task knows), and for a
        script that lacks the ``__main__`` guard.
    KeyboardInterrupt
        On Ctrl-C (SIGINT) or SIGTERM: every run of the sweep is killed
        with its process group and every scratch folder removed first; after
        SIGTERM the process then ends as SIGTERM asks.

    Examples
    --------
    >>> if __name__ == "__main__":
    ...     t = vexa.sweep("build/examples/ZERNO_P",
    ...                    over={"beta": np.linspace(0.2, 0.7, 11)})  # doctest: +SKIP
    ...     t.plot()                                                   # doctest: +SKIP
    """
    if not over:
        raise VexaError("sweep: nothing to sweep over (over is empty)")
    shared = sorted(set(options) & {"workdir", "keep", "png", "root", "group", "keep_failed"})
    if shared:  # each run has a scratch folder of its own, removed after reading
        raise VexaError(f"sweep: {', '.join(shared)} cannot be given for the runs of a sweep")
    task = os.path.abspath(str(task))
    swept = list(over)
    points = grid(over)
    jobs = [{**(params or {}), **p} for p in points]
    if not os.path.isfile(os.path.join(task, "Methd.dat")):
        raise VexaError(f"{task} is not a task folder (no Methd.dat)")
    _check_overrides(task, jobs)
    methods = ("spawn", "forkserver", "fork")
    if processes is None:
        processes = _default_processes() or False
    if isinstance(processes, str) and processes not in methods:
        raise VexaError(f"sweep: processes={processes!r}: give True, False or one of "
                        f"{', '.join(methods)}")
    if client is None and processes and processes != "fork":
        unguarded = unguarded_main_line()
        if unguarded:
            raise VexaError(
                f"{unguarded[0]}, line {unguarded[1]}: a sweep on worker processes must be "
                f"called under 'if __name__ == \"__main__\":' (Dask's workers run the script "
                f"again, and each would start the sweep anew): put the sweep under that guard")
    try:
        with _sigterm_as_exception():
            results = _sweep_on_dask(client, n_workers, processes, task, _by_index(task, jobs),
                                     options, progress)
    except _Terminated:
        _deliver_sigterm()  # only now: the runs are ended and the folders gone
    for result, job in zip(results, jobs):
        result["params"] = job  # the values as the caller named them
    rows, columns, parameter = _rows(results, swept)
    return SweepTable(rows, columns, swept, parameter, task=os.path.basename(task))


def _sweep_on_dask(client, n_workers, processes, task, jobs, options, progress):
    """The runs on the client's cluster, or on a LocalCluster made here and
    closed at the end; on any interrupt every run is ended and every folder
    of the sweep removed before the exception goes on."""
    import dask
    from distributed import Client, LocalCluster, as_completed

    group = uuid.uuid4().hex  # this sweep's runs, to end them all on an interrupt
    space = tempfile.mkdtemp(prefix="vexa-sweep-")  # the cluster's and the runs' scratch
    own = None
    futures = []
    try:
        if client is None:
            workers = n_workers or os.cpu_count() or 1
            # The cluster's own log stays quiet (its notes on closing the
            # workers are no concern of the sweep's); failures come back as rows.
            # No dashboard; the scheduler's own HTTP server (health, metrics)
            # takes a free port, not 8787, which another cluster may hold.
            method = {"distributed.worker.multiprocessing-method": processes} \
                if isinstance(processes, str) else {}
            with dask.config.set(method):
                own = LocalCluster(n_workers=min(workers, len(jobs)), threads_per_worker=1,
                                   processes=bool(processes), dashboard_address=None,
                                   scheduler_kwargs={"dashboard_address": ":0"},
                                   local_directory=space, silence_logs=logging.CRITICAL)
            client = Client(own)
            run_options = {**options, "root": space, "group": group}
        else:
            if isinstance(client, str):
                own = client = Client(client)
            run_options = {**options, "group": group}  # the workers' own scratch
        return _gather(client, as_completed, task, jobs, run_options, progress, futures)
    except BaseException:
        _end_sweep(client, futures, group, own)
        raise
    finally:
        if own is not None:
            _close(client, own)
        shutil.rmtree(space, ignore_errors=True)


def _gather(client, as_completed, task, jobs, options, progress, futures):
    """Maps the jobs on the client, in chunks (`_chunks`), and collects their
    results in order."""
    stream = sys.stderr if progress is True else (progress or None)
    bar = _Progress(len(jobs), stream)
    results = [None] * len(jobs)
    workers = sum(client.nthreads().values()) or 1
    chunks = _chunks(len(jobs), workers)
    futures += client.map(_jobs, [task] * len(chunks), [[jobs[k] for k in c] for c in chunks],
                          [options] * len(chunks), pure=False)
    index = {f.key: c for f, c in zip(futures, chunks)}
    # The results come with their futures, fetched on the client's loop:
    # no round trip into it per result.
    for future, result in as_completed(futures, with_results=True, raise_errors=False):
        chunk = index[future.key]
        if future.status == "error":  # a worker lost, or the job's own fault
            e = result[1] if isinstance(result, tuple) else result
            result = [{"params": jobs[k], "error": f"{type(e).__name__}: {e}"} for k in chunk]
        elif isinstance(result, BaseException):  # cancelled
            result = [{"params": jobs[k], "error": f"{type(result).__name__}: {result}"}
                      for k in chunk]
        for k, r in zip(chunk, result):
            results[k] = r
            bar.update(r["error"] is not None)
    return results


def _end_sweep(client, futures, group, own):
    """After an interrupt: no further runs start, and the running ones are
    killed with their process groups, here (threads) and on the workers."""
    if client is None:
        return
    end_runs(group)  # the runs of a cluster of threads, in this process
    try:
        client.cancel(futures)
        if own is None or getattr(own, "processes", True):
            client.run(_end_group, group, wait=True)
    except Exception:
        pass  # a cluster already going down: its workers end their runs as they go


def _close(client, cluster):
    """Closes the client and its own LocalCluster."""
    try:
        client.close()
    finally:
        if cluster is not client:
            cluster.close()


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
