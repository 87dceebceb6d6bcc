"""vexa-sweep: a parameter study of a task from the shell."""

import argparse
import sys

from . import __version__
from ._errors import VexaError
from ._sweep import parse_values, sweep

EPILOG = """\
examples:
  vexa-sweep build/examples/ZERNO_P --over beta=0.2:0.7:11 --set Qmax=0.6
  vexa-sweep TASK --over beta=0.3,0.4 --over gamma=18,20 --scheduler tcp://host:8786

Every combination of the --over values is run (model constants by name or
SPar[k], Methd.dat and Dimns.dat keys). The table has one row per run and
event; a failed run's row says why. Exit status: 0 all runs made, 3 some runs
failed, 1 an error, 2 a usage error, 130 interrupted (Ctrl-C).
"""


def _assignment(text):
    name, sep, value = text.partition("=")
    if not sep or not name:
        raise argparse.ArgumentTypeError(f"'{text}': expected NAME=VALUES")
    try:
        return name, parse_values(value)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def _key(name):
    return int(name) if name.isdigit() else name


def main(argv=None):
    p = argparse.ArgumentParser(
        prog="vexa-sweep", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Runs one continuation of TASK per value of the swept data-file "
                    "values, in parallel on Dask, and writes a CSV table and a picture "
                    "of the turning points.", epilog=EPILOG)
    p.add_argument("--version", action="version", version=f"vexa-sweep (VEXA) {__version__}")
    p.add_argument("task", help="the task folder (TASK/Methd.dat, TASK/Special.so, ...)")
    p.add_argument("--over", action="append", type=_assignment, required=True,
                   metavar="NAME=VALUES",
                   help="values swept: START:STOP:COUNT or V1,V2,... (repeatable)")
    p.add_argument("--set", action="append", type=_assignment, default=[],
                   metavar="NAME=VALUE", help="a value fixed for every run (repeatable)")
    p.add_argument("--csv", default="sweep.csv", help="table written (default sweep.csv)")
    p.add_argument("--png", default="sweep.png",
                   help="picture written (default sweep.png; 'none' for none)")
    p.add_argument("--kind", default="turning point", choices=["turning point", "crossing"],
                   help="events drawn (default turning point)")
    p.add_argument("--scheduler", help="address of a Dask scheduler (default: a LocalCluster)")
    p.add_argument("--workers", type=int, help="workers of the LocalCluster (default: cores)")
    workers = p.add_mutually_exclusive_group()
    workers.add_argument("--processes", action="store_const", const=True, dest="processes",
                         help="LocalCluster workers are processes started afresh (spawn); "
                              "default: processes started by fork on Linux, else threads")
    workers.add_argument("--threads", action="store_const", const=False, dest="processes",
                         help="LocalCluster workers are threads")
    p.add_argument("--timeout", type=float, default=600.0, help="seconds allowed per run")
    p.add_argument("--add-steps", type=int, default=0,
                   help='answer to "Add number of steps" (default 0)')
    p.add_argument("--batch", help="the vexa-batch program")
    p.add_argument("--quiet", action="store_true", help="no progress line")
    a = p.parse_args(argv)

    fixed = {}
    for name, values in a.set:
        if len(values) != 1:
            p.error(f"--set {name} takes one value")
        fixed[_key(name)] = values[0]
    try:
        table = sweep(a.task, over={_key(n): v for n, v in a.over}, params=fixed,
                      client=a.scheduler, n_workers=a.workers, processes=a.processes,
                      progress=not a.quiet,
                      timeout=a.timeout, add_steps=a.add_steps, batch=a.batch)
    except VexaError as e:
        print(f"vexa-sweep: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:  # the sweep has ended its runs and removed its folders
        print("vexa-sweep: interrupted", file=sys.stderr)
        return 130
    table.to_csv(a.csv)
    print(f"Table: {a.csv} ({len(table)} rows)")
    if a.png != "none":
        import matplotlib
        matplotlib.use("Agg")
        ax = table.plot(kind=a.kind)
        ax.figure.savefig(a.png, dpi=110, bbox_inches="tight")
        print(f"Picture: {a.png}")
    failed = [r for r in table.rows if r["kind"] == "failed"]
    for r in failed:
        values = ", ".join(f"{n} = {r[n]}" for n in table.swept)
        print(f"failed run {r['run']} ({values}): {r['message']}", file=sys.stderr)
    return 3 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
