// The final report a supervisor adds after its worker ended: only where the
// worker's own report is missing, only once its data were read, and in the
// result files' form (code page 1251, CRLF, the report's numbers).
#include <gtest/gtest.h>

#include "platform/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "worker/Frames.h"
#include "worker/WorkerSession.h"

namespace {

// A session that was sent the data's Table (when table) and points 0..points-1.
struct Session {
  ScriptedDialogs dialogs;
  WorkerSession session{{dialogs}};
  Session(bool table, int points) {
    if (table) session.Handle({Msg::Table, EncodeTable({2, "     ISTEP        lam            max u"})});
    for (int k = 0; k < points; ++k) {
      WorkerProgress p;
      p.ISTEP = k;
      p.ImyaQ = "lam";
      p.BifQ = 0.5 * k;
      p.BifY1 = -0.25 * k;
      p.BifY2 = 1e-3 * k;
      session.Handle({Msg::Progress, EncodeProgress(p)});
    }
  }
};

TEST(EndReport, AddedOnlyWhereTheWorkersOwnIsMissing) {
  const std::string header = " --- LUSS --- \r\n";
  const std::string echo = header + " Zagol  = x\r\n";
  struct Case {
    const char* what;
    bool table;
    std::string check;  // Check.rsl as the worker left it
    EndReport report;
    std::string checkAfter, bif2After;
    const char* where;
  } cases[] = {
      {"two points", true, echo, EndReport::Written, echo + " Infost:   ISTOP = 11\r\n",
       header +
           " \r\n                  \xD2\xE0\xE1\xEB\xE8\xF7\xED\xFB\xE5 \xE7\xED\xE0\xF7\xE5\xED\xE8\xFF "
           "\xF4\xF3\xED\xEA\xF6\xE8\xE9,\r\n"
           "             \xEF\xF0\xE5\xE4\xF1\xF2\xE0\xE2\xEB\xE5\xED\xED\xFB\xF5 \xED\xE0 "
           "\xE1\xE8\xF4\xF3\xF0\xEA\xE0\xF6\xE8\xEE\xED\xEE\xE9 \xE4\xE8\xE0\xE3\xF0\xE0\xEC\xEC\xE5\r\n \r\n"
           "     ISTEP        lam            max u\r\n"
           "  ---------- ----------------- ----------------- -----------------\r\n"
           "      000       0.00000E+00       0.00000E+00       0.00000E+00\r\n"
           "      001       5.00000E-01      -2.50000E-01       1.00000E-03\r\n \r\n",
       " during step 2; the results up to step 1 "},
      {"its own report", true, echo + " Infost:   ISTOP = 3\r\n", EndReport::OfWorker,
       echo + " Infost:   ISTOP = 3\r\n", header, " after step 1; the results up to step 1 "},
      {"no data read", false, echo, EndReport::None, echo, header, " during step 2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "Check.rsl", c.check);
    WriteBytes(dir / "Bif2_.rsl", header);
    Session s(c.table, 2);
    std::string why;
    EXPECT_EQ(s.session.WriteFinalReportAfterEnd(dir.path(), why), c.report);
    EXPECT_EQ(why, "");
    EXPECT_EQ(ReadBytes(dir / "Check.rsl"), c.checkAfter);
    EXPECT_EQ(ReadBytes(dir / "Bif2_.rsl"), c.bif2After);
    EXPECT_NE(s.session.UnexpectedEnd({false, 1}).find(c.where), std::string::npos)
        << s.session.UnexpectedEnd({false, 1});
  }

  // A result file that cannot be opened is said, not raised.
  TempDir dir;
  WriteBytes(dir / "Check.rsl", echo);
  Session s(true, 1);
  std::string why;
  EXPECT_EQ(s.session.WriteFinalReportAfterEnd(dir.path(), why), EndReport::None);
  EXPECT_NE(why.find("Bif2_.rsl"), std::string::npos) << why;
}

}  // namespace
