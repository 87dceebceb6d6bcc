"""vexa.fold_curve on ZERNO_P (gamma 20) against a separate shooting
computation: the cusp where ignition and extinction meet, and the turning
points at a requested beta; its errors."""

import shutil

import numpy as np
import pytest
from scipy.integrate import solve_ivp
from scipy.optimize import fsolve

import vexa


def zerno_cusp(gamma=20.0):
    """(beta, phi, c0) of the cusp: with z = dc/dc0 and w = d2c/dc0^2 along
    the shot c_ss = r(c) = c E(c), c(0) = c0, the turning points are the
    zeros of z(s*) and the cusp the common zero of z(s*) and w(s*)."""
    def rhs(s, u, b):
        c, cs, z, zs, w, ws = u
        den = 1 + b * (1 - c)
        E = np.exp(gamma * b * (1 - c) / den)
        u1, u2 = -gamma * b / den**2, -2 * gamma * b * b / den**3
        E1, E2 = E * u1, E * (u1 * u1 + u2)
        r1, r2 = E + c * E1, 2 * E1 + c * E2
        return [cs, c * E, zs, r1 * z, ws, r2 * z * z + r1 * w]

    def shot(c0, b):
        def surface(s, u, b):
            return u[0] - 1.0
        surface.terminal, surface.direction = True, 1
        sol = solve_ivp(rhs, (0, 20), [c0, 0, 1, 0, 0, 0], args=(b,), events=surface,
                        method="DOP853", rtol=1e-12, atol=1e-14)
        return sol.t_events[0][0], sol.y_events[0][0]

    c0, beta = fsolve(lambda x: shot(*x)[1][[2, 4]], (0.5, 0.26), xtol=1e-13)
    return beta, shot(c0, beta)[0], c0


@pytest.fixture(scope="module")
def fold(examples):
    return vexa.fold_curve(examples / "ZERNO_P", "beta", 0.2, 0.6, at=0.3, keep=False)


def test_cusp_and_turning_points_match_shooting(fold, zerno_reference):
    beta, phi, c0 = zerno_cusp()
    assert fold.cusps.constant.shape == (1,)
    assert fold.cusps.constant[0] == pytest.approx(beta, abs=1e-6)
    assert fold.cusps.parameter[0] == pytest.approx(phi, abs=2e-5)
    assert fold.constant.min() >= beta - 1e-6
    # Ignition (larger c(0)) and extinction at beta = 0.3.
    ref = sorted(zerno_reference(0.3), key=lambda t: -t[0])
    at = np.argsort(-fold.at.diagram["c(0)"])
    assert fold.at.constant == pytest.approx([0.3, 0.3], abs=2e-6)
    assert fold.at.parameter[at] == pytest.approx([p for _, p in ref], rel=2e-5)
    assert fold.at.diagram["c(0)"][at] == pytest.approx([c for c, _ in ref], abs=2e-5)


def test_points_and_cusp_lie_on_the_fold_to_the_accuracy_of_the_mesh(fold, zerno_reference):
    # The curve's steps are longer than the branch's: each point is still a
    # converged solution on a mesh adapted close to it, so every point down
    # to beta = 0.28 (where the scan still separates the two folds) has the
    # phi of the shooting turning point to 1e-7, and the cusp its beta and phi.
    compared = 0
    for beta, phi, c0 in zip(fold.constant, fold.parameter, fold.diagram["c(0)"]):
        if beta < 0.28:
            continue
        _, ref = min(zerno_reference(beta), key=lambda t: abs(t[0] - c0))
        assert phi == pytest.approx(ref, rel=1e-7), f"beta = {beta}"
        compared += 1
    assert compared > 20
    beta, phi, _ = zerno_cusp()
    assert fold.cusps.constant[0] == pytest.approx(beta, abs=1e-7)
    assert fold.cusps.parameter[0] == pytest.approx(phi, abs=1e-7)


def test_cusps_and_requested_points_carry_their_error_estimates(fold, zerno_reference):
    # The estimate is the reported value's error to within a few per cent of
    # it, and the improved value is far closer to the shooting reference.
    beta = zerno_cusp()[0]
    c = fold.cusps
    assert c.located[0] != c.constant[0] and abs(c.located[0] - beta) < 1e-6
    assert c.estimate[0] == pytest.approx(c.constant[0] - beta, rel=0.1)
    assert abs(c.improved[0] - beta) < 0.1 * abs(c.constant[0] - beta)
    ref = sorted(zerno_reference(0.3), key=lambda t: -t[0])
    at = np.argsort(-fold.at.diagram["c(0)"])
    phi = np.array([p for _, p in ref])
    error = fold.at.parameter[at] - phi
    assert fold.at.estimate[at] == pytest.approx(error, rel=0.1)
    assert np.all(np.abs(fold.at.improved[at] - phi) < 0.1 * np.abs(error))
    assert np.all((2 < fold.at.order) & (fold.at.order < 6))


def test_arrays_and_stops(fold):
    n = fold.constant.size
    assert n > 20 and fold.parameter.shape == (n,) and fold.unknown.shape == (n, 2)
    assert set(fold.diagram) == {"c(0)", "eta"}
    assert fold.stops == (7, 7) and fold.status == 7
    assert fold.constant[0] == pytest.approx(0.6, abs=1e-3)
    assert fold.constant[-1] == pytest.approx(0.6, abs=1e-3)


@pytest.mark.parametrize("name, low, high, message", [
    ("delta", 0.2, 0.6, "no constant the name 'delta'"),
    ("beta", 0.5, 0.6, "lies outside the range"),
])
def test_errors_carry_the_message_of_vexa_batch(examples, name, low, high, message):
    with pytest.raises(vexa.VexaError, match=message) as info:
        vexa.fold_curve(examples / "ZERNO_P", name, low, high)
    shutil.rmtree(info.value.workdir)  # kept for the user to look at


def test_turning_points_at_a_list_of_values(examples, zerno_reference):
    f = vexa.fold_curve(examples / "ZERNO_P", "beta", 0.2, 0.6, at=[0.3, 0.5])
    assert f.at.constant == pytest.approx([0.3, 0.3, 0.5, 0.5], abs=2e-6)
    for beta in (0.3, 0.5):
        rows = np.abs(f.at.constant - beta) < 1e-5
        expected = sorted(phi for _, phi in zerno_reference(beta))
        assert np.sort(f.at.parameter[rows]) == pytest.approx(expected, rel=2e-5)


def cut_after_heading(lines):
    return lines[:3]


def nan_in_first_row(lines):
    row = lines[3].split()
    return lines[:3] + [lines[3].replace(row[2], b"nan")] + lines[4:]


@pytest.mark.parametrize("damage, message", [
    (cut_after_heading, "is not a fold curve of vexa-batch"),
    (nan_in_first_row, "a value of the fold curve's curve is not finite"),
])
def test_a_damaged_fold_file_is_one_error_naming_it(examples, tmp_path, damage, message):
    vexa.fold_curve(examples / "ZERNO_P", "beta", 0.35, 0.45, workdir=tmp_path / "w")
    path = tmp_path / "w" / "Fold_.rsl"
    path.write_bytes(b"\r\n".join(damage(path.read_bytes().split(b"\r\n"))))
    with pytest.raises(vexa.VexaError, match=f"Fold_.rsl.*{message}"):
        vexa.read_fold(tmp_path / "w")
