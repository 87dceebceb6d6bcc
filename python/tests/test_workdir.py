"""Working folders: a run removes nothing it did not make, and refuses a task
placed where its own copy would overwrite it."""

import shutil
import tempfile

import pytest

import vexa


@pytest.fixture
def task(tmp_path, examples):
    """A copy of ZERNO_P with Global.dat beside it, and a stranger's file."""
    shutil.copytree(examples / "ZERNO_P", tmp_path / "src" / "ZERNO_P")
    shutil.copy(examples / "Global.dat", tmp_path / "src" / "Global.dat")
    return tmp_path / "src" / "ZERNO_P"


def task_files(task):
    return {f.name: f.read_bytes() for f in task.iterdir()}


def test_relative_task_paths_leave_the_scratch_and_working_folders_alone(task, tmp_path,
                                                                         monkeypatch):
    # vexa.run("..") from TASK/build: the default scratch sits in a shared
    # temporary folder whose other files must stay.
    shared = tmp_path / "shared-tmp"
    shared.mkdir()
    (shared / "someone-else.txt").write_text("mine")
    monkeypatch.setattr(tempfile, "tempdir", str(shared))
    (task / "build").mkdir()
    monkeypatch.chdir(task / "build")
    r = vexa.run("..", {"MSTEP": 2})
    assert r.task == "ZERNO_P" and len(r.q) == 3
    # The same through a sweep, whose cluster's scratch goes too.
    t = vexa.sweep("..", over={"MSTEP": [1, 2]}, n_workers=1, progress=False)
    assert set(t["status"]) == {0}
    assert [p.name for p in shared.iterdir()] == ["someone-else.txt"]
    assert (shared / "someone-else.txt").read_text() == "mine"
    # vexa.run(".", workdir=DIR): DIR's own files stay.
    monkeypatch.chdir(task)
    mine = tmp_path / "mine"
    mine.mkdir()
    (mine / "notes.txt").write_text("keep me")
    r = vexa.run(".", {"MSTEP": 2}, workdir=mine)
    assert (mine / "notes.txt").read_text() == "keep me"
    assert (mine / "ZERNO_P" / "Methd.dat").is_file() and r.success
    # A second run in the same folder replaces the copy the first one made.
    assert vexa.run(".", {"MSTEP": 1}, workdir=mine).q.size == 2


@pytest.mark.parametrize("where, message", [
    (lambda task: task.parent, "holds the task ZERNO_P itself"),
    (lambda task: task, "holds the working folder"),
    (lambda task: task / "work", "holds the working folder"),
    (lambda task: task.parents[1] / "other", "was not made by vexa"),
])
def test_a_working_folder_that_would_overwrite_the_task_is_refused(task, where, message):
    (task.parents[1] / "other" / "ZERNO_P").mkdir(parents=True)
    (task.parents[1] / "other" / "ZERNO_P" / "data.txt").write_text("not vexa's")
    (task.parent / "Global.dat").unlink()  # the case that used to delete the task
    before = task_files(task)
    for call in (lambda: vexa.run(task, workdir=where(task)),
                 lambda: vexa.fold_curve(task, "beta", 0.2, 0.6, workdir=where(task))):
        with pytest.raises(vexa.VexaError, match=message):
            call()
        assert task_files(task) == before
    assert (task.parents[1] / "other" / "ZERNO_P" / "data.txt").read_text() == "not vexa's"
