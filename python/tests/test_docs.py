"""What a user reads against what the programs do: the JSON Schema of the
run record against real records, and the option table of the help against
vexa-batch --help."""

import copy
import html
import json
import os
import re
import subprocess
from pathlib import Path

import pytest

import vexa
from vexa._read import RECORD_NAME

jsonschema = pytest.importorskip("jsonschema")

SOURCE = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def validator():
    schema = json.loads((SOURCE / "docs" / "run-record.schema.json").read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def record_of(task, params, workdir, **options):
    try:
        vexa.run(task, params, workdir=workdir, keep=True, **options)
    except vexa.VexaError:
        pass  # a failed run writes its record too
    return json.loads((workdir / RECORD_NAME).read_text())


# Every example; events without estimates; a run failed by the plug-in; a
# stop code.
RUNS = [
    ("LUSS", None, {}, {}),
    ("ZERNO_P", None, {}, {}),
    ("REACTOR", None, {}, {}),
    ("VANDERPOL", None, {}, {}),
    ("ZERNO_P", None, {}, {"cont": False, "estimates": False}),
    ("LUSS", "faulty", {0: 30}, {}),
    ("LUSS", "faulty", {0: 1}, {}),
]


@pytest.mark.parametrize("task, plugin, params, options", RUNS)
def test_real_records_follow_the_schema(validator, examples, task_with, tmp_path, task, plugin,
                                        params, options):
    folder = task_with(plugin) if plugin else examples / task
    record = record_of(folder, params, tmp_path / "work", **options)
    errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}"
              for e in validator.iter_errors(record)]
    assert not errors, errors
    if plugin and params[0] == 30:
        assert record["outcome"] == "failed"


def test_the_schema_rejects_what_readers_could_not_read(validator, examples, tmp_path):
    good = record_of(examples / "LUSS", None, tmp_path / "work")
    assert good["events"] and "estimate" in good["events"][0]

    def edited(change):
        r = copy.deepcopy(good)
        change(r)
        return r

    bad = [
        lambda r: r.pop("ISTOP"),
        lambda r: r["points"][0].update(q="0.5"),
        lambda r: r["events"][0].update(kind="bend"),
        lambda r: r["events"][0]["estimate"].pop("values"),
        lambda r: r.update(version=2),
    ]
    for change in bad:
        assert not validator.is_valid(edited(change))
    # Keys that later versions add are optional and allowed.
    newer = edited(lambda r: (r.update(warnings=["not converged"], stop_reason="edge", later={}),
                              r["events"][0].update(q_located=3.5, corrected=True)))
    assert validator.is_valid(newer)


def batch_help_options():
    out = subprocess.run([os.environ.get("VEXA_BATCH", str(SOURCE / "build/bin/vexa-batch")), "--help"],
                         capture_output=True, text=True, check=True).stdout
    options = out.split("\nOptions:\n", 1)[1].split("\n\n", 1)[0]
    return set(re.findall(r"^  (-C|--[a-z][a-z-]*)", options, re.M))


def help_table_options():
    text = (SOURCE / "examples" / "VEXAHELP.html").read_text(encoding="utf-8")
    section = text.split("<h2>vexa-batch</h2>", 1)[1].split("</table>", 1)[0]
    cells = re.findall(r"<tr><td>(.*?)</td>", section)
    return set(re.findall(r"(?<![\w-])(-C|--[a-z][a-z-]*)", html.unescape(" ".join(cells))))


def test_the_helps_option_table_is_vexa_batchs_options(examples):
    batch, table = batch_help_options(), help_table_options()
    assert {"-C", "--png", "--fold-from", "--version"} <= batch  # the parse finds them
    assert batch - table == set(), "options missing in VEXAHELP.html"
    assert table - batch == set(), "options in VEXAHELP.html that vexa-batch does not list"
