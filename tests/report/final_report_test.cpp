// The final report: the stop-code line of Check.rsl, the diagram table of
// Bif2_.rsl and the stop message of each code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "report/FinalReport.h"
#include "report/ReportFixture.h"
#include "support/TestSupport.h"

namespace {

// Each test builds its own Report, sets the stop code and table settings in s, calls
// WriteFinalReport, then compares file bytes or the recorded dialogs. dir is declared before s, so
// it is destroyed after s and the folder outlives the state that holds its open files.
struct Report {
  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  RunContext rc;

  Report() {
    // rc points at a member of this same object, so a copied Report would still send its messages
    // to the original's dialogs.
    rc.dialogs = &dialogs;
    s.CheckFile.Open(dir / "Check.rsl", "Check.rsl");
    s.Bif2File.Open(dir / "Bif2_.rsl", "Bif2_.rsl");
    s.Zagol = "  Номер      Q           U(0)";
    // Three accepted points in the history; ISTEP says how many are tabulated.
    Resize(s.BifQ, 5);
    Resize(s.BifY1, 5);
    Resize(s.BifY2, 5);
    // Index 0 is unused. The 7.0 at index 3 lies past ISTEP = 2 in the table cases, so a loop that
    // runs one row too far would print 7.00000E+00 and fail the comparison.
    const double q[] = {0, 0.5, 1.0, 7.0}, y1[] = {0, -1.25, 2.0, 7.0}, y2[] = {0, 0.0, -3e-5, 7.0};
    for (int k = 1; k <= 3; ++k) {
      s.BifQ[k] = q[k];
      s.BifY1[k] = y1[k];
      s.BifY2[k] = y2[k];
    }
  }
  // Reads while s still has the file open, so the tests also require the text to be on disk when
  // WriteFinalReport returns.
  std::string Bytes(const char* name) { return ReadBytes(dir / name); }
};

// Holds one blank, so the expected file begins with a line of one space, not with an empty line.
const char* const Heading1 = " ";
const char* const Heading2 = "                  Табличные значения функций,";
const char* const Heading3 = "             представленных на бифуркационой диаграмме";
const char* const ZagolLine = "  Номер      Q           U(0)";

TEST(FinalReport, StopCodeLine) {
  Report r;
  r.s.ISTOP = 3;
  WriteFinalReport(r.s, r.rc);
  EXPECT_EQ(r.Bytes("Check.rsl"), Cp1251Lines({" Infost:   ISTOP = 3"}));
}

TEST(FinalReport, DiagramTable) {
  // mgrb selects the columns: 1 gives Q and BifY1, 2 adds BifY2, and 0 or 3 end the file after the
  // title line without a rule or a closing blank line. Labels start at 000, so history entry k is
  // printed as k - 1: BifQ[2] = 1.0 is in row 001.
  struct Case {
    int mgrb, istep, istop;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, 2, 0, Cp1251Lines({Heading1, Heading2, Heading3, " ", ZagolLine})},
      {3, 2, 0, Cp1251Lines({Heading1, Heading2, Heading3, " ", ZagolLine})},
      {1, 2, 0,
       Cp1251Lines({Heading1, Heading2, Heading3, " ", ZagolLine,
                    "  ---------- ----------------- -----------------",
                    "      000       5.00000E-01      -1.25000E+00",
                    "      001       1.00000E+00       2.00000E+00",
                    " "})},
      {2, 2, 0,
       Cp1251Lines({Heading1, Heading2, Heading3, " ", ZagolLine,
                    "  ---------- ----------------- ----------------- -----------------",
                    "      000       5.00000E-01      -1.25000E+00       0.00000E+00",
                    "      001       1.00000E+00       2.00000E+00      -3.00000E-05",
                    " "})},
      // A stop at the starting point: no accepted point, no rows.
      {2, 0, 2,
       Cp1251Lines({Heading1, Heading2, Heading3, " ", ZagolLine,
                    "  ---------- ----------------- ----------------- -----------------",
                    " "})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MGrB = " + std::to_string(c.mgrb) + ", ISTEP = " + std::to_string(c.istep));
    Report r;
    r.s.MGrB = c.mgrb;
    r.s.ISTEP = c.istep;
    r.s.ISTOP = c.istop;
    WriteFinalReport(r.s, r.rc);
    EXPECT_EQ(r.Bytes("Bif2_.rsl"), c.expected);
  }
}

// With ISTEP = 1001 the last label is 1000, one digit wider than the padding, and it must not be
// cut. BifY2 keeps its small size because MGrB = 1 does not tabulate it.
TEST(FinalReport, RowLabelsKeepAtLeastThreeDigits) {
  Report r;
  r.s.MGrB = 1;
  r.s.ISTEP = 1001;
  Resize(r.s.BifQ, 1003);
  Resize(r.s.BifY1, 1003);
  WriteFinalReport(r.s, r.rc);
  const std::string text = Utf8FromCp1251File(r.dir / "Bif2_.rsl");
  EXPECT_NE(text.find("\r\n      009       0.00000E+00       0.00000E+00\r\n"), std::string::npos);
  // The closing blank line is part of the searched text, which proves that row 1000 is the last
  // one.
  EXPECT_NE(text.find("\r\n      1000       0.00000E+00       0.00000E+00\r\n \r\n"),
            std::string::npos);
}

TEST(FinalReport, StopMessages) {
  // The detail follows the message on a new line. A code without a message opens no dialog even
  // when a detail is set, and codes outside the known range, 42 and -1, stay silent as well.
  struct Case {
    int code;
    std::string detail;
    std::vector<std::string> transcript;
  };
  const std::vector<Case> cases = {
      {0, "", {}},
      {1, "", {}},
      {2, "", {"message:  Stop: I1=0, I0=N9"}},
      {3, "", {"message:  Stop: ITER, abs(H7)<E1*H5"}},
      {4, "", {"message:  Stop: H < HMIN"}},
      {5, "", {"message:  Stop: IREG=1, I1=0"}},
      {6, "", {}},
      {7, "", {"message:  Stop: IREG, abs(H7)<E1*H5"}},
      {8, "", {}},
      {9, "", {"message:  Stop: zero divisor"}},
      {9, "tangent entry along V[3][1] is 0", {"message:  Stop: zero divisor\ntangent entry along V[3][1] is 0"}},
      {10, "correction of QMOD", {"message:  Stop: non-finite value\ncorrection of QMOD"}},
      {0, "no message, no detail", {}},
      {42, "", {}},
      {-1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ISTOP = " + std::to_string(c.code) + " " + c.detail);
    Report r;
    r.s.ISTOP = c.code;
    r.s.StopDetail = c.detail;
    WriteFinalReport(r.s, r.rc);
    EXPECT_EQ(r.dialogs.Transcript(), c.transcript);
    // Ties the two functions together: StopMessage is empty exactly for the codes that show no
    // dialog.
    EXPECT_EQ(StopMessage(c.code).empty(), c.transcript.empty());
  }
}

}  // namespace
