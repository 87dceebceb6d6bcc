#!/usr/bin/env python3
"""scripts/check-layers on a small source tree of its own: which includes it
reports (and in which words), which it lets pass, and its exit status."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers")

# (file, its text, the lines the script prints for it)
CASES = [
    # downward and within a folder: allowed
    ("state/Low.h", '#include "platform/Error.h"\n#include "state/Other.h"\n', []),
    ("state/Other.h", "#pragma once\n", []),
    ("platform/Error.h", "#pragma once\n", []),
    # upward, one step and many
    ("platform/Up.cpp", '#include "state/Other.h"\n',
     ["platform/Up.cpp:1: includes state/Other.h (layer platform may not include layer state)"]),
    ("abi/vexa_plugin.h", '\n#include "platform/Error.h"\n',
     ["abi/vexa_plugin.h:2: includes platform/Error.h (layer abi may not include layer platform)"]),
    ("continuation/Step.cpp", '#include <vector>\n#  include "plot/Curves.h"\n',
     ["continuation/Step.cpp:2: includes plot/Curves.h (layer continuation may not include layer plot)"]),
    # a path relative to the including file counts by the folder it reaches
    ("run/Driver.cpp", '#include "Beside.h"\n#include "../batch/Batch.h"\n',
     ["run/Driver.cpp:2: includes ../batch/Batch.h (layer run may not include layer batch)"]),
    ("run/Beside.h", "#pragma once\n", []),
    ("batch/Batch.h", '#include "shell/Workspace.h"\n#include "plot/qt/QtCanvas.h"\n',
     ["batch/Batch.h:2: includes plot/qt/QtCanvas.h (layer batch may not include layer qt)"]),
    # the Qt folders sit above everything and include each other
    ("plot/qt/QtCanvas.h", '#include "batch/Batch.h"\n#include "shell/qt/Form.h"\n', []),
    ("shell/qt/Form.h", '#include "picture/qt/Glyphs.h"\n', []),
    # outside the order: headers of no folder, the tests, a comment
    ("model/Model.h", '#include "vexa_plugin.h"\n// #include "run/RunDriver.h"\n', []),
    ("tests/run/driver_test.cpp", '#include "shell/qt/Form.h"\n', []),
    ("build-asan/generated/platform/Version.h", '#include "shell/qt/Form.h"\n', []),
    # a folder of sources in no layer is named, whatever it includes
    ("observer/Observer.h", '#include "platform/Error.h"\n',
     ["observer/: a folder of sources in no layer (scripts/check-layers, ORDER)"]),
]


class CheckLayers(unittest.TestCase):
    def run_on(self, cases):
        with tempfile.TemporaryDirectory() as root:
            for path, text, _ in cases:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)

    def test_reports_every_upward_include_and_only_those(self):
        done = self.run_on(CASES)
        expected = sorted(line for _, _, lines in CASES for line in lines)
        self.assertEqual(sorted(done.stdout.splitlines()), expected)
        self.assertEqual(done.returncode, 1)

    def test_a_tree_without_upward_includes_passes_silently(self):
        done = self.run_on([c for c in CASES if not c[2]])
        self.assertEqual((done.stdout, done.returncode), ("", 0))


if __name__ == "__main__":
    unittest.main()
