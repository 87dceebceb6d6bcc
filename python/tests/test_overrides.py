"""Overrides of data-file values, checked against the echo of the program's
own input reader (Check.rsl, Param.rsl)."""

import shutil

import pytest

import vexa


def echo(workdir):
    """label -> value text of every echo line of both echo files."""
    lines = {}
    for name in ("Check.rsl", "Param.rsl"):
        for line in (workdir / name).read_bytes().decode("cp1251").splitlines():
            label, sep, value = line.partition(" = ")
            if sep:
                lines[(name, label.strip())] = value.strip()
    return lines


def run_echo(task, params, tmp_path, name):
    workdir = tmp_path / name
    vexa.run(task, params, workdir=workdir, add_steps=0, cont=False)
    return echo(workdir)


C, P = "Check.rsl", "Param.rsl"
CASES = [  # overrides, {(echo file, label): value read back}
    ({"beta": 0.55}, {(C, "SPar[1]"): 0.55}),
    ({1: 0.35}, {(C, "SPar[1]"): 0.35}),
    ({"SPar[0]": 18.5}, {(C, "SPar[0]"): 18.5}),
    ({"gamma": 21, "beta": 0.3}, {(C, "SPar[0]"): 21.0, (C, "SPar[1]"): 0.3}),
    ({"Qmax": 0.45}, {(P, "Qmax"): 0.45}),
    ({"E0": 1e-9}, {(P, "E0"): 1e-9}),
    ({"Ndel": 16.0, "I9": 18}, {(P, "Ndel"): 16, (P, "I9"): 18}),
    ({"EStep": 300}, {(C, "EStep"): 300}),
    ({"V[1,1]": 0.9, "H[2]": 0.04, "Ys[1]": 2, "Ql[2]": -3, "Qr[2]": 60.0},
     {(C, "V[1,1]"): 0.9, (C, "H[2]"): 0.04, (C, "Ys[1]"): 2, (C, "Ql[2]"): -3,
      (C, "Qr[2]"): 60.0}),
]


def test_each_override_changes_its_value_and_nothing_else(examples, tmp_path):
    task = examples / "ZERNO_P"
    before = {f.name: f.read_bytes() for f in task.iterdir() if f.is_file()}
    baseline = run_echo(task, None, tmp_path, "baseline")
    for k, (params, expected) in enumerate(CASES):
        changed = run_echo(task, params, tmp_path, f"case{k}")
        for key, value in expected.items():
            assert float(changed[key]) == pytest.approx(value, rel=1e-14), (params, key)
        differing = {key for key in baseline if baseline[key] != changed.get(key)}
        differing -= set(expected)
        if "Ndel" in params:  # the mesh echo follows the number of intervals
            differing = {key for key in differing if key[1] not in ("N5", "N6", "D[I]")}
        assert not differing, (params, differing)
    after = {f.name: f.read_bytes() for f in task.iterdir() if f.is_file()}
    assert after == before  # the task's own files are never touched


def test_values_after_blank_lines_and_tabs_are_found(examples, tmp_path):
    task = tmp_path / "src" / "ZERNO_P"
    shutil.copytree(examples / "ZERNO_P", task)
    (task / "Model.dat").write_bytes(
        b"Model constants\r\n---------------\r\n\r\n  20.0\tSPar[0] gamma\r\n\r\n\r\n"
        b"0.4\t\tSPar[1]\tbeta, heat of reaction\r\n")
    shutil.copy(examples / "Global.dat", tmp_path / "src" / "Global.dat")
    values = run_echo(task, {"beta": 0.625, "gamma": 19}, tmp_path, "run")
    assert float(values[("Check.rsl", "SPar[1]")]) == 0.625
    assert float(values[("Check.rsl", "SPar[0]")]) == 19.0


@pytest.mark.parametrize("params, message", [
    ({"nosuch": 1}, "named: beta, gamma"),
    ({"Ndel": 2.5}, "Ndel takes an integer"),
    ({"beta": float("nan")}, "finite"),
    ({"Qmax": "big"}, "takes a number"),
    ({"SPar[2]": 1.0}, "the file holds only 2 values"),
    ({-1: 1.0}, "negative"),
    ({"Qr[3]": 1.0}, r"1..NDIM = 2"),
])
def test_bad_overrides_are_refused_with_a_reason(examples, params, message):
    with pytest.raises(vexa.VexaError, match=message):
        vexa.run(examples / "ZERNO_P", params)


def test_constants_named_by_an_equations_file(tmp_path, examples):
    # Model.eqn's names come from the program's reading of the file: a
    # comment that mentions "gamma = SPar[3]" names nothing; Model.dat's
    # comments name what the file leaves unnamed.
    from vexa._data import constant_names
    task = tmp_path / "REACTOR"
    shutil.copytree(examples / "REACTOR", task)
    eqn = (task / "Model.eqn").read_text()
    eqn = "# gamma = SPar[3] once\n" + eqn.replace("constant B ", "constant Bh = SPar[0000000002]\nconstant B ")
    (task / "Model.eqn").write_text(eqn)
    (task / "Model.dat").write_bytes(b"h\r\n-\r\n5.0 SPar[0] Peclet\r\n20 SPar[1]\r\n"
                                     b"12 SPar[2] B\r\n1 SPar[3]\r\n")
    assert constant_names(task) == {"Pe": 0, "gamma": 1, "Bh": 2, "B": 2, "beta": 3, "Peclet": 0}


def test_constant_names_are_read_again_only_when_a_file_changes(tmp_path, examples, monkeypatch):
    # A loop of runs reads an equations file's names once; a changed file
    # (here a renamed constant) is read again, its old names gone.
    import subprocess
    from vexa import _data
    task = tmp_path / "ZERNO_P"
    shutil.copytree(examples / "ZERNO_P", task)
    readings = []
    real = subprocess.run
    monkeypatch.setattr(_data.subprocess, "run", lambda *a, **k: readings.append(a) or real(*a, **k))
    first = _data.constant_names(task)
    assert first["beta"] == 1 and _data.constant_names(task) == first and len(readings) == 1
    eqn = (task / "Model.eqn").read_text()
    (task / "Model.eqn").write_text(eqn.replace("beta", "heat"))
    renamed = _data.constant_names(task)
    assert len(readings) == 2 and renamed["heat"] == 1
    assert "beta" in renamed  # Model.dat's comment still names SPar[1] beta
    (task / "Model.dat").write_bytes((task / "Model.dat").read_bytes().replace(b"beta", b"B2"))
    assert "beta" not in _data.constant_names(task) and len(readings) == 3


def test_an_equations_file_that_cannot_be_read_is_refused(tmp_path, examples):
    from vexa._data import constant_names
    task = tmp_path / "REACTOR"
    shutil.copytree(examples / "REACTOR", task)
    (task / "Model.eqn").write_text("constant k = SPar[9]\n")
    with pytest.raises(vexa.VexaError, match=r"Model.eqn, line 1, column 19: SPar\[9\] is beyond"):
        constant_names(task)
