"""Tasks built from Python: the Bratu problem's fold against its closed form,
named constants and start meshes, and the errors of a wrong description."""

import shutil

import numpy as np
import pytest
from scipy.optimize import minimize_scalar

import vexa


def bratu_fold():
    """lam* of y'' + lam e^y = 0, y(0) = y(1) = 0: the solutions are
    y = -2 ln(cosh(theta (x - 1/2) / 2) / cosh(theta / 4)) with
    lam = theta^2 / (2 cosh^2(theta / 4)), whose maximum over theta is lam*."""
    r = minimize_scalar(lambda th: -th**2 / (2 * np.cosh(th / 4)**2), bounds=(1, 10),
                        method="bounded", options={"xatol": 1e-12})
    return -r.fun


def bratu(**values):
    return vexa.Task({"y": "dy", "dy": "-a*lam*exp(y)"}, bc=["left(y) = 0", "right(y)"],
                     parameter=("lam", 0.0, 4.0), constants={"a": 1.0},
                     diagram={"max y": "maxval(y)"}, **values)


def test_bratu_fold_matches_the_closed_form_to_the_discretization_order(examples):
    lam = bratu_fold()
    assert lam == pytest.approx(3.513830719125, abs=1e-11)
    errors = {}
    for ndel in (10, 20):
        r = bratu(mesh=ndel).run()
        assert r.success and r.parameter == "lam" and r.components == ["y", "dy"]
        (fold,) = r.turning_points
        errors[ndel] = fold.q - lam
        # The error estimate finds the discretization error, and the
        # improved value lies far closer to lam*.
        assert fold.estimate == pytest.approx(fold.value - lam, rel=0.15)
        assert abs(fold.improved - lam) < 0.02 * abs(fold.q - lam)
    # Hermite-Simpson collocation is of order 4: halving h divides the error by ~16.
    assert 0 < errors[20] < 2e-5 and 10 < errors[10] / errors[20] < 25


def test_constants_and_meshes_are_those_of_the_task(tmp_path):
    lam = bratu_fold()
    # y'' + a lam e^y = 0 folds at lam* / a; the start mesh as solve_bvp's x.
    task = bratu(mesh=np.linspace(0.0, 1.0, 21), Dmax=0.05)
    folder = task.write(tmp_path / "BRATU")
    r = vexa.run(folder, {"a": 2.0})
    assert r.task == "BRATU" and r.mesh[0].size == 21
    (folder / "Special.so").write_bytes(b"")  # a plug-in would be run instead
    with pytest.raises(vexa.VexaError, match="holds the plug-in Special.so"):
        task.write(folder)
    assert r.turning_points[0].improved == pytest.approx(lam / 2, rel=1e-7)
    # A mesh given as an expression of t: the start nodes are t^2 at t = k/20.
    r = bratu(mesh=("t^2", 20), MSTEP=1).run()
    np.testing.assert_allclose(r.mesh[0], (np.arange(21) / 20) ** 2, rtol=1e-12, atol=1e-15)
    # A start approximation: the first point converges from the closed form's shape.
    r = bratu(start={"y": "0.1*sin(pi*t)"}, MSTEP=0).run()
    assert r.q[0] == 0 and np.abs(r.solution[0]).max() < 1e-8


def bratu_upper(lam):
    """theta and the profile y(x) of the upper solution of the Bratu problem."""
    from scipy.optimize import brentq
    top = minimize_scalar(lambda th: -th**2 / (2 * np.cosh(th / 4)**2), bounds=(1, 10),
                          method="bounded").x
    theta = brentq(lambda th: th**2 / (2 * np.cosh(th / 4)**2) - lam, top, 40.0, xtol=1e-14)
    return lambda x: -2 * np.log(np.cosh(theta * (x - 0.5) / 2) / np.cosh(theta / 4))


def test_a_start_on_the_nodes_picks_the_upper_solution(tmp_path):
    # A graded start mesh and the closed form's upper solution at lam = 1 on
    # its nodes, as solve_bvp takes x and y: the first point is that solution
    # (the lower one has max y of 0.14).
    x = 0.5 - 0.5 * np.cos(np.linspace(0.0, np.pi, 41))
    upper = bratu_upper(1.0)
    y = np.array([upper(x), np.gradient(upper(x), x)])
    task = vexa.Task({"y": "dy", "dy": "-lam*exp(y)"}, bc=["left(y)", "right(y)"],
                     parameter=("lam", 1.0, 0.5), mesh=x, start=y, MSTEP=0)
    r = task.run()
    np.testing.assert_allclose(r.mesh[0], x, rtol=1e-13, atol=1e-15)
    assert r.q[0] == 1.0 and r.solution[0][:, 0].max() > 3
    np.testing.assert_allclose(r.solution[0][:, 0], upper(x), atol=5e-5)  # h^4 of the collocation


@pytest.mark.parametrize("change, message", [
    (dict(bc=["left(y) = 0"]), "1 boundary conditions for 2 unknowns"),
    (dict(unknowns=["y", "z"]), r"the right-hand sides are of \['dy', 'y'\], the unknowns"),
    (dict(equations=["y = dy", "dy' = -y"]), "is not of the form"),
    (dict(parameter="2lam"), "'2lam' is not a name"),
    (dict(constants={"y": 1.0}), "a name is given twice"),
    (dict(mesh=[0.0, 0.5, 0.4, 1.0]), "strictly increasing"),
    (dict(start=np.zeros((3, 5))), r"shape \(NDIM, nodes\) = \(2, \.\.\.\)"),
    (dict(start={"y": [0.0, 0.1]}), "values at the nodes need the nodes as mesh"),
    (dict(Qmaxx=3.0), "Qmaxx: not a value of Methd.dat"),
    (dict(start={"z": 1.0}), "'z' is not an unknown"),
])
def test_a_wrong_description_is_refused_before_anything_is_written(change, message):
    args = dict(equations={"y": "dy", "dy": "-lam*exp(y)"}, bc=["left(y)", "right(y)"],
                parameter="lam")
    args.update(change)
    with pytest.raises(vexa.VexaError, match=message):
        vexa.Task(**args)


def test_an_expression_error_comes_back_with_its_line_and_column():
    task = vexa.Task({"y": "dy", "dy": "-lam*exq(y)"}, bc=["left(y)", "right(y)"],
                     parameter="lam")
    with pytest.raises(vexa.VexaError, match=r"Model\.eqn, line 7, column \d+") as info:
        task.run()
    assert "exq" in str(info.value)
    shutil.rmtree(info.value.workdir)  # kept for the user to look at
