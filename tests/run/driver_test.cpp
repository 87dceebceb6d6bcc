// The run driver with the LUSS example: the result files and their header,
// a No to "Start the program?", and the ways a run ends through an error.
#include <gtest/gtest.h>

#include "support/TaskRun.h"

namespace {

using LussRun = TaskRun;

TEST(RunDriver, NoAtTheStartWritesHeadersEchoAndFinalReport) {
  LussRun run;
  run.dialogs.SetAnswer("Start the program?", Answer::No);
  const RunResult r = run.Run();
  EXPECT_EQ(r.outcome, RunOutcome::Finished);
  for (const auto& slot : ResultFileSlots) {
    SCOPED_TRACE(slot.name);
    EXPECT_EQ(run.Text(slot.name).rfind(" --- LUSS --- \r\n", 0), 0u);
  }
  const std::string check = run.Text("Check.rsl");
  EXPECT_NE(check.find("oboz[2] = du\r\nobozd[1] = rate\r\n Infost:   ISTOP = 0\r\n"), std::string::npos);
  EXPECT_EQ(run.s.LoadedModel, nullptr);  // unloaded at the end
  EXPECT_EQ(run.s.RhsSets.Rows(), 0);    // no work array was sized
  ASSERT_FALSE(run.dialogs.Transcript().empty());
  EXPECT_EQ(run.dialogs.Transcript()[0], "question: Start the program? -> No");
}

TEST(RunDriver, ErrorsEndTheRunWithAMessageAndCloseEverything) {
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    const char* message;
  } cases[] = {
      {"bad token", "Methd.dat", "0.05      H9", "0.05x     H9", "Invalid numeric input in Methd.dat, line 8"},
      {"empty diagram axis", "Methd.dat", "4.0       Qmax", "0.0       Qmax", "Qmin = Qmax"},
      {"bound not a number", "Graph.dat", "6.0         ", "six         ", "'six         ' is not a valid floating point value"},
      {"equal bounds", "Graph.dat", "6.0         ", "0.0         ", "YminB[1] = YmaxB[1]"},
      {"start unknown", "Methd.dat", "12        I9", "13        I9", "I9 = 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LussRun run;
    run.Edit(c.file, c.from, c.to);
    const RunResult r = run.Run();
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    ASSERT_FALSE(run.dialogs.Transcript().empty());
    EXPECT_EQ(run.dialogs.Transcript().back(), "error: " + r.error);
    run.ExpectClosedAndUnloaded();
    // What was written before the error is in the files.
    EXPECT_EQ(run.Text("Step_.rsl"), " --- LUSS --- \r\n");
  }
}

TEST(RunDriver, SecondRunWithLargerDimensionsResizesEverything) {
  LussRun run;
  run.dialogs.SetAnswer("Start the program?", Answer::No);
  run.Run();
  run.Edit("Dimns.dat", "40      Nmax", "80      Nmax");
  run.dialogs.SetAnswer("Start the program?", Answer::Yes);
  EXPECT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_EQ(run.s.NM5, 81);
  EXPECT_EQ(run.s.D.size(), 163u);
  EXPECT_EQ(run.s.V.Rows(), 163);
  EXPECT_EQ(run.s.IntervalBlocks.Rows(), 82);
  EXPECT_EQ(run.s.RhsSets.Rows(), 244);
  EXPECT_EQ(run.s.EliminationMatrix.Cols(), 10);
}

// A run starts clean: after a task with two diagram functions ("min u"), a
// task with one shows none of the old one's values, as in a fresh program.
TEST(RunDriver, ARunStartsClean) {
  const std::string one = "1             diagram functions\r\nmax u       \r\n0.0         \r\n6.0         \r\n";
  const std::string two = "2             diagram functions\r\nmax u       \r\n0.0         \r\n6.0         \r\n"
                          "min u       \r\n-1.0        \r\n1.0         \r\n";
  LussRun run;
  run.dialogs.SetAnswer("Start the program?", Answer::No);
  run.Edit("Graph.dat", one, two);
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  ASSERT_NE(run.Text("Bif2_.rsl").find("min u"), std::string::npos);
  run.Edit("Graph.dat", two, one);
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);

  LussRun fresh;
  fresh.dialogs.SetAnswer("Start the program?", Answer::No);
  ASSERT_EQ(fresh.Run().outcome, RunOutcome::Finished);
  for (const char* name : {"Check.rsl", "Bif2_.rsl"}) {
    EXPECT_EQ(run.Text(name), fresh.Text(name)) << name;
    EXPECT_EQ(run.Text(name).find("min u"), std::string::npos) << name;
  }
}

}  // namespace

