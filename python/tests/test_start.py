"""Branch points in a run's events, starts from an earlier run's point, and
solutions at requested parameter values."""

import math

import numpy as np

import vexa


def test_elastica_reports_its_branch_points(examples):
    r = vexa.run(examples / "ELASTICA", estimates=False)
    points = [e for e in r.events if e.kind == "branch point"]
    assert [e.index for e in points] == [1, 2, 3]
    for k, e in enumerate(points, 1):
        assert abs(e.q - (k * math.pi) ** 2) < 1e-4 * e.q
        assert np.max(np.abs(e.solution)) < 1e-12  # on the straight column


def test_a_run_starts_from_an_earlier_point_and_goes_on_to_the_fold(examples):
    first = vexa.run(examples / "LUSS", {"MSTEP": 4}, estimates=False)
    point = first.points[-1]
    r = vexa.run(examples / "LUSS", start=point, estimates=False)
    assert r.q[0] == point.q  # held where the point was
    np.testing.assert_allclose(r.solution[0], point.solution, atol=1e-10)
    lam_star = 3.51383071912516
    assert len(r.turning_points) == 1 and abs(r.turning_points[0].q - lam_star) < 1e-3


def test_requested_values_are_reported_as_crossings(examples):
    r = vexa.run(examples / "LUSS", at=[2.0, 3.0], estimates=False)
    assert sorted(e.q for e in r.crossings if e.q != 1.0) == [2.0, 2.0, 3.0, 3.0]
