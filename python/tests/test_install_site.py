"""Where `cmake --install --prefix P` puts the package: a folder this
interpreter searches for the system prefixes, one below P elsewhere (the
install test covers a virtual environment and a user base end to end)."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "cmake" / "python_site_dir.py"


def site_dir(prefix):
    out = subprocess.run([sys.executable, str(SCRIPT), str(prefix)], capture_output=True,
                         text=True, check=True).stdout.splitlines()
    return os.path.normpath(out[0]), out[1]


@pytest.mark.parametrize("prefix", ["/usr", "/usr/local"])
def test_a_system_prefix_gets_a_folder_on_sys_path(prefix):
    if not sys.prefix.startswith("/usr"):
        pytest.skip("not a system interpreter")
    path, where = site_dir(prefix)
    assert where == "on-path" and path.startswith(prefix + "/")
    assert path in map(os.path.normpath, sys.path)


def test_another_prefix_gets_a_folder_below_it(tmp_path):
    path, where = site_dir(tmp_path)
    assert where == "off-path" and Path(path).parent.parent.parent == tmp_path
