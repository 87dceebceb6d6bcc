#!/usr/bin/env python3
"""scripts/compare-results on pairs of small result files: what two C
libraries may leave (the last digit, a tie of mirror unknowns) passes, a
difference of the computation fails."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "compare-results")
ROW = " 12 (8,2)  3.51383070575E+00  1.00000000000E+00 -2.5E-13"

# (line of run B against ROW of run A, passes)
CASES = [
    (ROW, True),
    (" 12 (8,2)  3.51383070576E+00  1.00000000000E+00 -2.5E-13", True),   # the last digit
    (" 12 (4,2)  3.51383070575E+00  1.00000000000E+00 -2.5E-13", True),   # a mirror node, same numbers
    (" 12 (4,2)  3.51384070575E+00  1.00000000000E+00 -2.5E-13", False),  # another node and another value
    (" 12 (8,1)  3.51383070575E+00  1.00000000000E+00 -2.5E-13", False),  # another component
    (" 12 (8,2)  3.51384070575E+00  1.00000000000E+00 -2.5E-13", False),  # beyond the last digit
    (" 12 (8,2)  3.51383070575E+00  1.00000000000E+00", False),           # a token missing
]


class CompareResults(unittest.TestCase):
    def test_cases(self):
        for line, passes in CASES:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as tmp:
                a, b = pathlib.Path(tmp, "a"), pathlib.Path(tmp, "b")
                a.mkdir()
                b.mkdir()
                (a / "Step_.rsl").write_bytes(f" Head\r\n{ROW}\r\n".encode("cp1251"))
                (b / "Step_.rsl").write_bytes(f" Head\r\n{line}\r\n".encode("cp1251"))
                r = subprocess.run([sys.executable, SCRIPT, str(a), str(b)], capture_output=True, text=True)
                self.assertEqual(r.returncode == 0, passes, r.stdout)


if __name__ == "__main__":
    unittest.main()
