"""VEXA from Python: runs of a task, their results as NumPy arrays, and
parameter studies on Dask.

Functions
---------
run      one run of a task, with values of its data files overridden
read     the results of an earlier run (of vexa or of vexa-batch)
sweep    one run per value (or grid point) of some data-file values, on Dask
fold_curve  the turning points of a task followed in a model constant, its cusps
Task     a task built from its equations, boundary conditions and method values

Examples
--------
>>> import vexa
>>> r = vexa.run("build/examples/ZERNO_P", {"beta": 0.5})      # doctest: +SKIP
>>> r.success, r.status, r.message                             # doctest: +SKIP
(True, 7, 'The branch reached the edge of the region (Stop: IREG, abs(H7)<E1*H5).')
>>> r.sol(0.5)                                                 # doctest: +SKIP
array([0.0787..., 0.6152...])
>>> t = vexa.sweep("build/examples/ZERNO_P",
...                over={"beta": [0.3, 0.4, 0.5]})             # doctest: +SKIP
>>> t.plot()                                                   # doctest: +SKIP

In a script, call `sweep` under ``if __name__ == "__main__":``: a cluster of
worker processes runs the script again in each worker (see `sweep`).

>>> bratu = vexa.Task({"y": "dy", "dy": "-lam*exp(y)"}, bc=["left(y)", "right(y)"],
...                   parameter=("lam", 0.0, 4.0), mesh=20)
>>> bratu.run().turning_points[0].improved                     # doctest: +SKIP
3.51383071...
"""

from ._bunch import Bunch
from ._errors import VexaError, VexaTimeout
from ._fold import fold_curve, read_fold
from ._read import Event, Result, read
from ._run import find_batch, run
from ._sweep import SweepTable, sweep
from ._task import Task

__all__ = ["Bunch", "Event", "Result", "SweepTable", "Task", "VexaError", "VexaTimeout",
           "find_batch", "fold_curve", "read", "read_fold", "run", "sweep"]
__version__ = "0.1.0"
