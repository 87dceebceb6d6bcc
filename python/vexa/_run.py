"""One run of a task through vexa-batch, in a scratch working folder."""

import contextlib
import functools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from ._data import apply_overrides, plan_overrides
from ._errors import VexaError, VexaTimeout
from ._read import RECORD_NAME, RESULT_FILES, read, read_summary
from ._start import start_args

DEFAULT_GLOBAL = (b"Colours of the plot (palette indices 1..20)\r\n"
                  b"-------------------------------------------\r\n"
                  b"15        background\r\n17        panel fill\r\n20        frame and grid\r\n")


def find_batch(batch=None):
    """The vexa-batch program to run.

    In this order: `batch`, the environment variable VEXA_BATCH, the program
    installed beside this package, vexa-batch on PATH, and build/bin of the
    source tree this package sits in.

    Raises
    ------
    VexaError
        When none of them exists.
    """
    return _find_batch(batch, os.environ.get("VEXA_BATCH"), os.environ.get("PATH"))


@functools.lru_cache(maxsize=16)
def _find_batch(batch, variable, _path):
    """find_batch for given values of its sources (a run of a sweep asks
    once per process and arguments)."""
    candidates = [batch, variable]
    try:
        from ._installed import BATCH
        candidates.append(BATCH)
    except ImportError:
        pass
    candidates.append(shutil.which("vexa-batch"))
    candidates.append(Path(__file__).resolve().parents[2] / "build" / "bin" / "vexa-batch")
    for c in candidates:
        if c and Path(c).is_file() and os.access(c, os.X_OK):
            return os.path.abspath(c)
    raise VexaError("vexa-batch not found: pass batch=, set VEXA_BATCH, or put it on PATH")


# Marks a task copy made by this package in a working folder: only such a
# copy is replaced by the next run there.
COPY_MARK = ".vexa-copy"


def _inside(path, folder):
    """True when `path` is `folder` or lies below it (both resolved)."""
    return path == folder or folder in path.parents


def check_task_place(task, workdir):
    """Refuses a task and working folder that a run would damage.

    A run writes Global.dat and a copy of the task, named as the task, into
    the working folder, replacing an earlier copy made by this package. The
    task must therefore not be the working folder, one of its parents, nor
    the folder where its copy goes; and the copy's place must hold no folder
    that this package did not make.

    Returns
    -------
    (Path, Path)
        The task and its copy's place, resolved.

    Raises
    ------
    VexaError
        Naming the folders and why the run is refused.
    """
    task = Path(task).resolve()
    workdir = Path(workdir).resolve()
    if _inside(workdir, task):
        raise VexaError(f"the task folder {task} holds the working folder {workdir}: "
                        f"a run there would overwrite the task; give another workdir")
    target = workdir / task.name
    if target == task:
        raise VexaError(f"the working folder {workdir} holds the task {task.name} itself: "
                        f"its copy would replace the task; give another workdir")
    if target.is_symlink() or target.exists() and not (target / COPY_MARK).is_file():
        raise VexaError(f"{target} exists and was not made by vexa: the run's copy of the "
                        f"task would replace it; give another workdir or remove it")
    return task, target


def prepare_workdir(task, params, workdir):
    """Fills `workdir` with Global.dat and a copy of the task folder, whose
    data files then receive the overrides; returns the task's name.

    Only a copy made by an earlier call (it holds COPY_MARK) is replaced;
    see `check_task_place` for what is refused."""
    if not (Path(task) / "Methd.dat").is_file():
        raise VexaError(f"{task} is not a task folder (no Methd.dat)")
    task, target = check_task_place(task, workdir)
    plan = plan_overrides(task, params)  # errors before anything is copied
    workdir = target.parent
    workdir.mkdir(parents=True, exist_ok=True)
    glob = task.parent / "Global.dat"
    if glob.is_file():
        shutil.copyfile(glob, workdir / "Global.dat")
    else:
        (workdir / "Global.dat").write_bytes(DEFAULT_GLOBAL)
    if target.exists():
        shutil.rmtree(target)
    target.mkdir()
    (target / COPY_MARK).write_bytes(b"")
    for f in task.iterdir():
        if f.is_file() and f.name not in RESULT_FILES and f.name != COPY_MARK:
            shutil.copy2(f, target / f.name)
    apply_overrides(target, plan)
    return task.name


def _signal_name(returncode):
    try:
        return signal.Signals(-returncode).name
    except ValueError:
        return f"signal {-returncode}"


def _batch_failure(proc_returncode, stdout, stderr, workdir, task):
    """The exception for a run of vexa-batch that failed, with what the run
    recorded before it (from the run record or the text tables)."""
    text = stderr.strip()
    if proc_returncode < 0:
        message = f"vexa-batch was ended by {_signal_name(proc_returncode)} in task {task}"
        if text:
            message += ": " + text
    else:
        message = text or f"vexa-batch failed with exit status {proc_returncode}"
    return VexaError(message, proc_returncode, stderr, partial_result(workdir), str(workdir))


def partial_result(workdir):
    """What a failed run recorded in `workdir` (see `read`), or None."""
    workdir = Path(workdir)
    if (workdir / RECORD_NAME).is_file() or (workdir / "Check.rsl").is_file():
        try:
            return read(workdir)
        except VexaError:
            pass
    return None


@contextlib.contextmanager
def working_folder(workdir, prefix, keep, keep_failed=True, root=None):
    """The working folder of one call: the caller's `workdir`, else a new
    folder made by tempfile.mkdtemp (in `root` when given).

    A folder made here is removed when the call ends, except when `keep`
    is true, or when vexa-batch ran and failed and `keep_failed` is true:
    then the error names the folder, which holds what the run wrote. A
    folder of the caller's always stays.
    """
    own = workdir is None
    folder = Path(tempfile.mkdtemp(prefix=prefix, dir=root)) if own else Path(workdir)
    try:
        yield folder
    except VexaError as e:
        ran = e.workdir is not None
        if own and not (ran and keep_failed):
            shutil.rmtree(folder, ignore_errors=True)
            e.workdir = None
            if e.result is not None:
                e.result.files = {}
        elif ran:
            e.args = (f"{e.args[0]} (the run's files are kept in {folder})",) + e.args[1:]
        raise
    except BaseException:
        if own:
            shutil.rmtree(folder, ignore_errors=True)
        raise
    if own and not keep:
        shutil.rmtree(folder, ignore_errors=True)


# The runs of vexa-batch going on in this process, by group (a sweep's own
# token, or None): `end_runs` kills them when their caller is interrupted,
# and no further run of an ended group (a sweep's token in _ENDED) starts.
_RUNNING = {}
_ENDED = set()
_RUNNING_LOCK = threading.Lock()


def end_runs(group=None):
    """Kills the process groups of the running vexa-batch runs of `group`
    (see `call_batch`) and, for a sweep's group, refuses its later runs;
    returns how many were running."""
    with _RUNNING_LOCK:
        procs = list(_RUNNING.get(group, ()))
        if group is not None:
            _ENDED.add(group)
    for proc in procs:
        _kill_group(proc)
    return len(procs)


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


@functools.lru_cache(maxsize=1)
def _launcher():
    """setpriv, which makes the kernel kill vexa-batch when the thread that
    started it is gone (a worker process of a cluster that was killed),
    where the system has it."""
    setpriv = shutil.which("setpriv") if sys.platform.startswith("linux") else None
    return [setpriv, "--pdeathsig", "KILL", "--"] if setpriv else []


def call_batch(args, timeout, what, workdir=None, group=None):
    """Runs vexa-batch with args in a process group of its own and returns
    (returncode, stdout, stderr) as text. On timeout the whole group is
    killed and VexaTimeout names `what` (and carries `workdir`); an interrupt
    of the caller (e.g. KeyboardInterrupt) ends the group too, and so does
    `end_runs(group)` from another thread."""
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    with _RUNNING_LOCK:  # so that end_runs sees every run it does not refuse
        if group is not None and group in _ENDED:
            raise VexaError(f"vexa-batch was not started for {what}: its sweep was interrupted")
        try:
            proc = subprocess.Popen(_launcher() + list(args), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env, start_new_session=True)
        except OSError as e:
            raise VexaError(f"vexa-batch could not be started ({args[0]}): {e.strerror}") \
                from None
        _RUNNING.setdefault(group, set()).add(proc)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        _kill_group(proc)
        out, err = proc.communicate()
        raise VexaTimeout(f"vexa-batch did not finish {what} within {timeout} s and was ended",
                          None, err.decode("utf-8", "replace"),
                          partial_result(workdir) if workdir else None, workdir) from None
    except BaseException:  # KeyboardInterrupt: the run goes with the caller
        _kill_group(proc)
        proc.wait()
        raise
    finally:
        with _RUNNING_LOCK:
            _RUNNING[group].discard(proc)
            if not _RUNNING[group]:
                del _RUNNING[group]
    return proc.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def run(task, params=None, *, workdir=None, keep=False, add_steps=0, cont=True,
        estimates=True, tol=None, png=None, timeout=600.0, batch=None, start=None, at=None,
        step_control=None):
    """Runs a task as vexa-batch does and returns its results.

    The task's own files are never touched: the run takes place in a scratch
    working folder holding Global.dat and a copy of the task folder whose data
    files carry the overrides.

    Parameters
    ----------
    task : path
        The task folder (TASK/Methd.dat, ..., TASK/Special.so). Global.dat is
        taken from the folder above it when it is there.
    params : dict, optional
        Values that replace those of the data files for this run: Methd.dat and
        Dimns.dat keys (``{"Qmax": 0.6, "Nmax": 120}``), model constants by
        index (``{1: 0.5}`` or ``{"SPar[1]": 0.5}``) or by the name the task
        gives them (``{"beta": 0.5}``: the comment after "SPar[1]" in
        Model.dat, or a constant of Model.eqn), values of Stand.dat by their
        echo labels (``{"V[1,1]": 0.9, "Qr[2]": 60.0}``).
    workdir : path, optional
        The working folder of the run; by default a new temporary folder
        (tempfile.mkdtemp). The run writes Global.dat and a copy of the task
        there; it refuses a task that is this folder, one of its parents, or
        the place of the copy, and it replaces only a copy an earlier run
        made. Nothing else in the folder is removed.
    keep : bool
        Keep the temporary working folder (its result files stay, `files`
        names them). By default it is removed once the results are read,
        except after a failed run: then it stays and the error names it.
        A `workdir` of the caller's always stays.
    add_steps : int
        Answer to "Add number of steps" at the step budget (0 ends the run).
    cont : bool
        Answer to "Continue calculations?".
    estimates : bool
        Estimate the error of every event (each event's `estimate`); False
        saves that work.
    tol : float, optional
        The accuracy the run follows (vexa-batch --tol): between accepted
        points the mesh grows (within Nmax) where the discretization
        indicator of a component, on its scale Ys, exceeds `tol`, and an
        event whose error estimate exceeds it is named in `warnings`. By
        default the mesh is the task's own and the warnings use 1e-3.
    step_control : {"standard", "newton"}, optional
        The step after an accepted point (vexa-batch --step-control):
        "standard" is E2 times the last step; "newton" doubles it after at
        most N8/2 Newton iterations and halves it at N8 (at most E2 times it
        where the continuation unknown changes), both within E1..E3 times
        the standard step. By default the task's (a Model.eqn's
        ``step_control = ...``, else "standard").
    png : path, optional
        Save the picture of the plot there; by default none is saved.
    timeout : float or None
        Seconds allowed for the run; then vexa-batch is ended and VexaTimeout
        raised.
    batch : path, optional
        The vexa-batch program (see `find_batch`).
    start : point or Event, optional
        Start from it (`result.points[k]`, an event) instead of the task's
        start, with the task's method values (vexa-batch --start-from; from
        the command line, `--start-from run.json:K` starts from the record's
        `result.points[K-1]`, `run.json:events:K` from `result.events[K-1]`).
    at : list of float, optional
        Also report the solutions at these parameter values, as crossings.

    Returns
    -------
    Result
        `success`, `status` (the stop code), `message`, the branch as NumPy
        arrays, the events, the result files.

    Raises
    ------
    VexaError
        With vexa-batch's message, when the run fails (a data file, the
        plug-in, also a plug-in that crashes); `.result` holds what was
        recorded before the failure (a Result whose `success` is False, or
        None when nothing was), `.workdir` the folder that holds the run's
        files (also named in the message).
    VexaTimeout
        When the run takes longer than `timeout`.

    Examples
    --------
    >>> import vexa
    >>> r = vexa.run("build/examples/ZERNO_P", {"beta": 0.5})  # doctest: +SKIP
    >>> [round(e.q, 4) for e in r.turning_points]              # doctest: +SKIP
    [0.3251, 0.1879]
    """
    return _run(task, params, workdir=workdir, keep=keep, add_steps=add_steps, cont=cont,
                estimates=estimates, tol=tol, png=png, timeout=timeout, batch=batch, start=start,
                at=at, step_control=step_control)


def _run(task, params, *, workdir=None, keep=False, add_steps=0, cont=True, estimates=True,
         tol=None, png=None, timeout=600.0, batch=None, keep_failed=True, root=None, group=None,
         summary=False, start=None, at=None, step_control=None):
    """`run`, and for a sweep's runs the choice to remove a failed run's
    folder too (`keep_failed`), where their folders are made (`root`), the
    group of runs they belong to (`group`, see `end_runs`), and `summary`:
    return only what a sweep keeps (see `read_summary`)."""
    program = find_batch(batch)
    if workdir is not None:
        check_task_place(task, workdir)
    with working_folder(workdir, "vexa-run-", keep, keep_failed, root) as scratch:
        name = prepare_workdir(task, params, scratch)
        record = scratch / RECORD_NAME
        if record.exists():
            record.unlink()
        args = [program, "-C", str(scratch), "--quiet", "--json", str(record),
                "--add-steps", str(int(add_steps)),
                "--continue=" + ("yes" if cont else "no")]
        args += ["--png", str(Path(png).resolve())] if png is not None else ["--no-png"]
        if not estimates:
            args.append("--no-estimates")
        if tol is not None:
            args += ["--tol", repr(float(tol))]
        if step_control is not None:
            if step_control not in ("standard", "newton"):
                raise ValueError(f"step_control must be 'standard' or 'newton', not {step_control!r}")
            args.append("--step-control=" + step_control)
        args += start_args(scratch, start, at)
        args += ["--", name]  # a task's name may start with '-'
        returncode, out, err = call_batch(args, timeout, f"task {name}", str(scratch), group)
        if returncode not in (0, 3):
            raise _batch_failure(returncode, out, err, scratch, name)
        if summary:
            return read_summary(scratch)
        result = read(scratch)
        result.log = out
        if not keep and workdir is None:
            result.files = {}
        return result
