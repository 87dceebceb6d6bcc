// Why a run stopped, in words: at the edge of the region the bound that the
// last prediction crossed (a component's, with its node, or the parameter's
// Qmin/Qmax), otherwise the cause of the stop-code table; the message box and
// Check.rsl keep their own texts.
#include <gtest/gtest.h>

#include <string>

#include "report/FinalReport.h"
#include "support/TaskRun.h"

namespace {

TEST(StopReason, NamesTheBoundReachedAndLeavesTheFilesAndTheBoxAsTheyAre) {
  const struct {
    const char* what;
    const char* key;
    const char* value;
    int ISTOP;
    const char* reasonStart;
    const char* reasonPart;
  } cases[] = {
      {"parameter's upper bound", "Qmax", "2.0", StopStepRegion, "lam = 2",
       " is above its upper bound Qmax = 2"},
      {"a component's upper bound", "Qmax", "4.0", StopStepRegion, "u at node ",
       " is above its upper bound 5 (Upper bounds of Stand.dat)"},
      {"start outside: lower bound of lam", "Qmin", "0.5", StopStartOutside, "lam = 0",
       " is below its lower bound Qmin = 0.5"},
      {"step budget: no bound", "MSTEP", "5", StopNone, "no stop", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TaskRun run("LUSS");
    run.SetValue("Methd.dat", c.key, c.value);
    ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
    EXPECT_EQ(run.s.ISTOP, c.ISTOP);
    const std::string reason = StopReason(run.s);
    EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    const std::string check = run.Text("Check.rsl");
    EXPECT_NE(check.find(" Infost:   ISTOP = " + std::to_string(c.ISTOP) + "\r\n"), std::string::npos);
    const std::string message = StopMessage(c.ISTOP);
    if (!message.empty()) {
      EXPECT_EQ(run.dialogs.Transcript().back(), "message: " + message);
    }
  }
}

}  // namespace
