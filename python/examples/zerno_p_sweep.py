#!/usr/bin/python3
"""Ignition and extinction points of ZERNO_P against the heat of reaction.

    PYTHONPATH=python /usr/bin/python3 python/examples/zerno_p_sweep.py \
        build/examples/ZERNO_P docs/ZERNO_P-sweep.png
"""
import sys

import matplotlib
import numpy as np

import vexa

if __name__ == "__main__":  # Dask's worker processes import this file again
    matplotlib.use("Agg")
    task, picture = sys.argv[1], sys.argv[2]
    table = vexa.sweep(task, over={"beta": np.round(np.linspace(0.2, 0.7, 26), 3)},
                       params={"Qmax": 0.6, "E3": 0.5})  # E3: no step across a fold
    ax = table.plot(labels=["ignition", "extinction"])
    # Between the two curves the slab has three steady states.
    tp = table.rows
    by_beta = {}
    for r in tp:
        if r["kind"] == "turning point":
            by_beta.setdefault(r["beta"], []).append(r["q"])
    betas = sorted(b for b, q in by_beta.items() if len(q) == 2)
    ax.fill_between(betas, [min(by_beta[b]) for b in betas], [max(by_beta[b]) for b in betas],
                    color="tab:gray", alpha=0.2, label="three steady states")
    ax.legend(loc="upper right", fontsize="small")
    ax.set_title("ZERNO_P: ignition and extinction points against beta (gamma = 20)")
    ax.figure.savefig(picture, dpi=100, bbox_inches="tight")
    print(table)
