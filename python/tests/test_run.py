"""Runs through vexa-batch: the branch and its events against an independent
shooting computation, reading results back, and plug-ins that fail."""

import os
import shutil

import numpy as np
import pytest

import vexa
from conftest import zerno_phi


@pytest.fixture(scope="module")
def zerno(examples, tmp_path_factory):
    return vexa.run(examples / "ZERNO_P", {"beta": 0.4},
                    workdir=tmp_path_factory.mktemp("zerno") / "work")


def test_turning_points_and_branch_match_shooting(zerno, zerno_reference):
    r = zerno
    assert (r.status, r.success, r.stop_text) == (7, True, "Stop: IREG, abs(H7)<E1*H5")
    assert r.message == ("The branch reached the edge of the region: phi = 0.500029084 is above its "
                         "upper bound Qmax = 0.5 (Stop: IREG, abs(H7)<E1*H5).")
    # Ignition (c(0) high) comes first along the branch, then extinction.
    reference = sorted(zerno_reference(0.4), key=lambda p: -p[0])
    assert len(r.turning_points) == len(reference) == 2
    for event, (c0, phi) in zip(r.turning_points, reference):
        assert event.q == pytest.approx(phi, rel=2e-5)
        assert event.diagram[0] == pytest.approx(c0, abs=2e-4)      # c(0) by VychBi
        assert event.solution[0, 0] == pytest.approx(c0, abs=2e-4)  # the event's profile
        assert event.mesh[0] == 0 and event.mesh[-1] == 1
    # Every tenth accepted point lies on the branch phi(c(0)); on the ignited
    # branch the reaction burns out in a thin layer that a mesh of about 25
    # intervals resolves to some 1e-5.
    for k in range(0, len(r.q), 10):
        c0 = r.solution[k][0, 0]
        assert r.diagram[k, 0] == c0
        assert r.q[k] == pytest.approx(zerno_phi(c0, 0.4), rel=1e-4), k
    # The crossings of Qsolv = 0.3 are solved at 0.3: their profiles lie on the branch.
    assert [e.q for e in r.crossings] == [0.3, 0.3, 0.3]
    for event in r.crossings:
        assert zerno_phi(event.solution[0, 0], 0.4) == pytest.approx(0.3, rel=1e-4)
    # The error estimates ride along: the improved fold is the reference's.
    for event, (c0, phi) in zip(r.turning_points, reference):
        (fold,) = event.error_estimate["values"]
        assert (fold["name"], event.error_estimate["available"]) == ("phi", True)
        assert event.improved == fold["improved"] == pytest.approx(phi, rel=1e-8)


def test_arrays_are_consistent(zerno):
    r = zerno
    n = len(r.q)
    assert r.istep.tolist() == list(range(n))
    assert r.diagram.shape == (n, 2) and r.unknown.shape == (n, 2)
    assert r.diagram_names == ["c(0)", "eta"] and r.components == ["c", "dc"]
    assert all(s.shape == (len(m), 2) for m, s in zip(r.mesh, r.solution))
    assert (r.iterations >= 1).all()
    assert [e.kind for e in r.events] == ["crossing", "turning point", "crossing",
                                          "turning point", "crossing"]
    assert sorted(r.files) == sorted(vexa._read.RESULT_FILES)
    assert all(os.path.isfile(p) for p in r.files.values())


def test_text_tables_read_back_like_the_record(zerno, tmp_path):
    # The same folder without its run record: six significant digits.
    folder = tmp_path / "tables"
    folder.mkdir()
    for name, path in zerno.files.items():
        (folder / name).write_bytes(open(path, "rb").read())
    t = vexa.read(folder)
    r = zerno
    assert (t.source, r.source) == ("tables", "record")
    assert (t.status, t.stop_text, t.task, t.parameter) == (r.status, r.stop_text, "ZERNO_P", "phi")
    # The tables do not name the bound reached; the record does.
    assert t.message == "The branch reached the edge of the region (Stop: IREG, abs(H7)<E1*H5)."
    assert t.components == r.components and t.diagram_names == r.diagram_names
    np.testing.assert_array_equal(t.SPar, [20.0, 0.4])
    np.testing.assert_array_equal(t.istep, r.istep)
    np.testing.assert_allclose(t.q, r.q, rtol=6e-6)
    np.testing.assert_allclose(t.diagram, r.diagram, rtol=6e-6)
    np.testing.assert_array_equal(t.unknown, r.unknown)
    for a, b in zip(t.solution, r.solution):
        np.testing.assert_allclose(a, b, rtol=6e-6, atol=1e-300)
    for kind in ("turning point", "crossing"):
        te = [e for e in t.events if e.kind == kind]
        re = [e for e in r.events if e.kind == kind]
        assert [e.index for e in te] == [e.index for e in re]
        np.testing.assert_allclose([e.q for e in te], [e.q for e in re], rtol=6e-6)
        for a, b in zip(te, re):
            np.testing.assert_allclose(a.solution, b.solution, rtol=6e-6, atol=1e-300)


def test_plot_draws_the_branch_and_its_events(zerno):
    axes = zerno.plot()
    assert len(axes) == 2
    branch, turning = axes[0].lines[0], axes[0].lines[1]
    np.testing.assert_array_equal(branch.get_xdata(), zerno.q)
    np.testing.assert_array_equal(turning.get_xdata(), [e.q for e in zerno.turning_points])


FAILURES = [
    # The run's worker process crashes; vexa-batch reports it (SIGABRT under ASan).
    ("misbehaving", 1, vexa.VexaError,
     r"vexa-batch: The model plug-in ended the run \(signal \d+, [\w -]+\) in InpNst"),
    ("misbehaving", 2, vexa.VexaTimeout, "did not finish task LUSS within 1.5 s"),
    ("faulty", 30, vexa.VexaError,
     "vexa-batch: The plug-in's Bond ended with a C\\+\\+ exception: no boundary rows today"),
    ("faulty", 21, vexa.VexaError, "InpNst of the plug-in: the mesh is not strictly increasing"),
]


@pytest.mark.parametrize("plugin, fault, error, message", FAILURES)
def test_failing_plugins_raise_with_the_message_of_vexa_batch(task_with, plugin, fault, error,
                                                               message):
    with pytest.raises(error, match=message) as info:
        vexa.run(task_with(plugin), {0: fault}, timeout=1.5)
    if plugin == "faulty":
        assert info.value.returncode == 1 and info.value.result is not None
    assert not info.value.result.success
    shutil.rmtree(info.value.workdir)  # kept for the user to look at


def test_a_diverging_start_is_a_stop_code_not_an_error(task_with):
    # A NaN from Bond while iterating is a failed iteration: stop code 2.
    r = vexa.run(task_with("faulty"), {0: 1})
    assert (r.status, r.success) == (2, False)


def test_run_options(examples, tmp_path):
    # No to "Continue calculations?" at the first crossing: stop code 8, a success.
    r = vexa.run(examples / "ZERNO_P", cont=False, estimates=False, keep=False)
    assert (r.status, r.success, [e.kind for e in r.events]) == (8, True, ["crossing"])
    assert r.message == ('The run was stopped at the question "Continue calculations?".')
    assert r.events[0].estimate is None and "error_estimate" not in r.events[0]
    crossing = vexa.run(examples / "ZERNO_P", cont=False).events[0]
    # A crossing's estimate has the diagram values, not the fixed parameter.
    assert crossing.error_estimate["available"] and crossing.estimate is None
    r = vexa.run(examples / "ZERNO_P", {"MSTEP": 3}, keep=False)
    assert r.files == {} and not os.path.exists(r.workdir)
    assert len(r.q) == 4  # points 0..MSTEP
    mine = tmp_path / "mine"
    vexa.run(examples / "ZERNO_P", {"MSTEP": 3}, workdir=mine, keep=False)
    assert (mine / "Step_.rsl").is_file()  # a folder of the caller's stays
    with pytest.raises(vexa.VexaError, match="not a task folder"):
        vexa.run(tmp_path / "nosuch")


def test_the_newton_step_control_takes_fewer_points_to_the_same_fold(examples):
    # Bratu's fold lam* and the crossing lam = 1 of LUSS's both solutions.
    standard = vexa.run(examples / "LUSS")
    newton = vexa.run(examples / "LUSS", step_control="newton")
    assert len(newton.q) < len(standard.q)
    for r in (standard, newton):
        (turn,) = r.turning_points
        assert abs(turn.improved - 3.5138307191251612) < 1e-6
        assert abs(turn.q - 3.5138307191251612) <= 2 * abs(turn.estimate)
        assert [round(c.q, 12) for c in r.crossings] == [1.0, 1.0]
    with pytest.raises(ValueError, match="step_control"):
        vexa.run(examples / "LUSS", step_control="fast")


def test_a_tolerance_grows_the_mesh_until_the_fold_meets_it(examples):
    # LUSS is Bratu's problem: its fold lies at lam* = 3.5138307191251612.
    plain = vexa.run(examples / "LUSS")
    tight = vexa.run(examples / "LUSS", tol=1e-7)
    assert len(plain.x) == 11 and len(tight.x) > 30
    assert abs(plain.turning_points[0].q - 3.5138307191251612) > 1e-4
    assert abs(tight.turning_points[0].q - 3.5138307191251612) < 2e-6
    # What it could not meet it says.
    assert any(w.startswith("turning point 1:") for w in tight.warnings)
