"""Pictures of results with Matplotlib."""

import numpy as np

MARKERS = {"turning point": ("o", "tab:red"), "crossing": ("s", "tab:green")}


def _axes(ax, count):
    import matplotlib.pyplot as plt
    if ax is not None:
        return list(np.atleast_1d(ax))
    _, axes = plt.subplots(count, 1, sharex=True, squeeze=False,
                           figsize=(6.4, 2.0 + 2.4 * count))
    return list(axes[:, 0])


def plot_result(result, ax=None, **kwargs):
    """The bifurcation diagram of a run: each diagram function against the
    parameter, with the turning points and crossings marked."""
    count = max(1, len(result.diagram_names))
    axes = _axes(ax, count)
    for f, a in enumerate(axes[:count]):
        if result.diagram_names:
            a.plot(result.q, result.diagram[:, f], "-", label="branch", **kwargs)
            a.set_ylabel(result.diagram_names[f])
        else:
            a.plot(result.q, result.istep, "-", label="branch", **kwargs)
            a.set_ylabel("ISTEP")
        for kind, (marker, colour) in MARKERS.items():
            events = [e for e in result.events if e.kind == kind]
            if events and result.diagram_names:
                a.plot([e.q for e in events], [e.diagram[f] for e in events], marker,
                       color=colour, linestyle="none", label=kind)
        a.grid(True, alpha=0.3)
    axes[0].set_title(f"{result.task}: stop code {result.status}")
    axes[0].legend(loc="best", fontsize="small")
    axes[count - 1].set_xlabel(result.parameter)
    return axes


def plot_sweep(table, ax=None, kind="turning point", x=None, labels=None):
    """The events of one kind against a swept value: the k-th event of that
    kind of each run joined into one curve (for ZERNO_P the ignition and the
    extinction point)."""
    import matplotlib.pyplot as plt
    if ax is None:
        _, ax = plt.subplots(figsize=(6.4, 4.4))
    x = x or table.swept[0]
    rows = [r for r in table.rows if r["kind"] == kind]
    order = {}
    curves = {}
    for r in rows:
        k = order.get(r["run"], 0)
        order[r["run"]] = k + 1
        curves.setdefault(k, []).append((r[x], r["q"]))
    for k in sorted(curves):
        xs, qs = zip(*sorted(curves[k]))
        label = labels[k] if labels and k < len(labels) else f"{kind} {k + 1}"
        ax.plot(xs, qs, "o-", label=label)
    failed = [r[x] for r in table.rows if r["kind"] == "failed"]
    if failed:
        ax.plot(failed, [np.nan] * len(failed), "x", color="k", label="failed run")
        for value in failed:
            ax.axvline(value, color="k", alpha=0.2)
    ax.set_xlabel(str(x))
    ax.set_ylabel(table.parameter)
    ax.set_title(f"{table.task}: {kind}s against {x}")
    ax.grid(True, alpha=0.3)
    if curves or failed:
        ax.legend(loc="best", fontsize="small")
    return ax
