"""Reading results back: runs that ended early, damaged files, and the
lifetime of the scratch folders that runs make."""

import json
import re
import shutil
import tempfile

import numpy as np
import pytest

import vexa


@pytest.fixture(scope="module")
def done(examples, tmp_path_factory):
    """The working folder of a short ZERNO_P run, with record and tables."""
    folder = tmp_path_factory.mktemp("done") / "work"
    vexa.run(examples / "ZERNO_P", {"MSTEP": 4}, workdir=folder)
    return folder


def copy_of(folder, tmp_path):
    copy = tmp_path / "copy"
    shutil.copytree(folder, copy)
    return copy


def edit_record(change):
    def apply(folder):
        path = folder / "Run_.json"
        record = json.loads(path.read_text())
        change(record)
        path.write_text(json.dumps(record, indent=1))
    return apply


def replace_in(name, old, new, count=1):
    def apply(folder):
        path = folder / name
        data = path.read_bytes()
        assert old in data
        path.write_bytes(data.replace(old, new, count))
    return apply


def drop(*names):
    def apply(folder):
        for name in names:
            (folder / name).unlink()
    return apply


def swap_rows(folder):
    """The first two mesh rows of the first Step_.rsl record exchanged."""
    path = folder / "Step_.rsl"
    lines = path.read_bytes().split(b"\r\n")
    lines[4], lines[5] = lines[5], lines[4]
    path.write_bytes(b"\r\n".join(lines))


DAMAGES = [  # what is done to the folder, the error's text
    (replace_in("Run_.json", b'"points"', b'"points'), r"Run_\.json, line \d+: not JSON"),
    (replace_in("Run_.json", b'"task"', b'"t\xff\xfek"'), r"Run_\.json: not UTF-8"),
    (edit_record(lambda r: r.pop("points")), r"Run_\.json: the run record has no field 'points'"),
    (edit_record(lambda r: r.update(version=2)), r"version 2 is not supported .*version 1"),
    (edit_record(lambda r: r.update(format="other")), "not a run record of vexa"),
    (edit_record(lambda r: r["points"][1].update(q="big")), r"Run_\.json: not a run record"),
    (edit_record(lambda r: r["points"][2]["solution"].pop()),
     r"solution of point 2 has shape \(20, 2\), not \(21, 2\)"),
    (edit_record(lambda r: r["points"][3]["solution"][5].__setitem__(0, None)),
     "point 3 is not finite"),
    (edit_record(lambda r: r["points"].reverse()), "not in increasing order"),
    (drop("Run_.json", "Step_.rsl"), "Step_.rsl not found"),
    (drop("Run_.json", "Check.rsl"), "Check.rsl not found"),
    (lambda f: (drop("Run_.json")(f), replace_in("Step_.rsl", b"9.99800E-01", b"9.99800E-0x")(f)),
     r"Step_\.rsl: not a result table of vexa \(line 5: '9\.99800E-0x' is not a number"),
    (lambda f: (drop("Run_.json")(f), replace_in("Step_.rsl", b"   9.99800E-01", b"")(f)),
     r"Step_\.rsl: .*line 5: expected 4 numbers"),
    (lambda f: (drop("Run_.json")(f), swap_rows(f)), "mesh of point 0 is not strictly increasing"),
    (lambda f: (drop("Run_.json")(f), replace_in("Bif2_.rsl", b"      001 ", b"      0x1 ")(f)),
     r"Bif2_\.rsl: not a result table"),
]


@pytest.mark.parametrize("damage, message", DAMAGES)
def test_a_damaged_folder_raises_one_error_naming_the_file(done, tmp_path, damage, message):
    folder = copy_of(done, tmp_path)
    damage(folder)
    with pytest.raises(vexa.VexaError, match=message):
        vexa.read(folder)


def test_a_run_that_stopped_early_reads_as_a_failure(done, tmp_path):
    folder = copy_of(done, tmp_path)
    (folder / "Run_.json").unlink()
    (folder / "Bif2_.rsl").unlink()
    check = (folder / "Check.rsl").read_bytes()
    (folder / "Check.rsl").write_bytes(check[:check.index(b" Infost:")])
    r = vexa.read(folder)
    assert (r.success, r.status) == (False, -1)
    assert "before its final report" in r.message
    assert len(r.q) == 5 and np.isnan(r.diagram).all() and r.diagram.shape == (5, 0)


def test_a_crashed_plugin_keeps_its_folder_and_the_partial_result(task_with):
    with pytest.raises(vexa.VexaError) as info:
        vexa.run(task_with("misbehaving"), {0: 1})
    e = info.value
    assert e.workdir and f"(the run's files are kept in {e.workdir})" in str(e)
    # The supervisor adds the final report of a run the model ended (stop code 11).
    assert e.result is not None and (e.result.success, e.result.status) == (False, 11)
    again = vexa.read(e.workdir)
    assert (again.success, again.status, len(again.q)) == (False, 11, 0)
    shutil.rmtree(e.workdir)


def test_runs_remove_their_scratch_folders(examples, tmp_path, monkeypatch):
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(scratch))
    r = vexa.run(examples / "ZERNO_P", {"MSTEP": 2})
    assert r.success and r.files == {}
    vexa.fold_curve(examples / "ZERNO_P", "beta", 0.35, 0.45)
    with pytest.raises(vexa.VexaError, match="not a task folder"):
        vexa.run(tmp_path / "nosuch")
    with pytest.raises(vexa.VexaError, match="unknown value"):
        vexa.run(examples / "ZERNO_P", {"nosuch": 1})
    assert list(scratch.iterdir()) == []
    kept = vexa.run(examples / "ZERNO_P", {"MSTEP": 2}, keep=True)
    assert re.search(r"vexa-run-", kept.workdir) and sorted(kept.files)[0] == "Bif1_.rsl"
    shutil.rmtree(kept.workdir)


def test_a_sweeps_summary_is_that_of_the_full_record(examples, tmp_path):
    from vexa._read import _summary_of, read_summary
    done = tmp_path / "work"
    vexa.run(examples / "ZERNO_P", workdir=done)
    full = _summary_of(vexa.read(done))
    assert read_summary(done) == full and len(full["events"]) == 5
    # A record whose points come after its events is decoded in full.
    folder = copy_of(done, tmp_path)
    record = json.loads((folder / "Run_.json").read_text())
    points = record.pop("points")
    record["points"] = points
    (folder / "Run_.json").write_text(json.dumps(record))
    assert read_summary(folder) == full
