// Faulty plug-ins. A non-finite value while iterating is a failed Newton
// pass; one in an accepted point's outputs stops the run with code 10; an
// InpNst that leaves an unusable mesh is an error. Each names the entry
// point, writes nothing non-finite and no half record, and ends with the
// final report (or, for the error, leaves the program ready for the next run).
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/Cp1251.h"
#include "support/TaskRun.h"

namespace {

const std::string kPlugin = std::string("Special") + LibrarySuffix();

// LUSS with the faulty plug-in; fault goes to SPar[0], jn to JN.
struct FaultyRun : TaskRun {
  FaultyRun(int fault, int jn) {
    fs::copy_file(TestPluginDir("faulty") / kPlugin, dir / "LUSS" / kPlugin,
                  fs::copy_options::overwrite_existing);
    WriteBytes(dir / "Model.dat", "Model\r\n-----\r\n" + std::to_string(fault) + "\r\n");
    Edit("Methd.dat", "0         JN", std::to_string(jn) + "         JN");
  }
};

bool HasNonFinite(const std::string& text) {
  // How the formats write NaN and infinity (" Infost:" is the stop-code line).
  for (const char* word : {"nan", "NAN", "Nan", "inf", "INF", "+Inf", "-Inf"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

// The text of every message box of the run, one after the other.
std::string Messages(const ScriptedDialogs& dialogs) {
  std::string all;
  for (const std::string& line : dialogs.Transcript()) all += line + "\n";
  return all;
}

// Each record of Sdop_.rsl is whole: every value line (counter, title) is
// followed by its table, and no NaN or infinity is written anywhere.
void ExpectWholeResults(const FaultyRun& run) {
  for (const auto& slot : ResultFileSlots)
    EXPECT_FALSE(HasNonFinite(run.Text(slot.name))) << slot.name;
  const std::string sdop = run.Text("Sdop_.rsl");
  const auto heading = sdop.rfind("ISTEP = ");
  if (heading != std::string::npos) {
    EXPECT_NE(sdop.find("_I_", heading), std::string::npos) << "a record heading without its table";
  }
}

// A non-finite value while the iterations run is a failed pass, not an error:
// the starting point stops with code 2, with the final report written and
// the entry point named in the stop message.
TEST(FaultyPlugin, ANonFiniteValueWhileIteratingEndsTheStartWithCode2AndAReport) {
  struct Case {
    int fault, jn;
    const char* message;
  } cases[] = {
      {1, 0, "The plug-in's Bond returned a value that is not finite: BoundaryRows[2][6]"},
      {2, 2, "The plug-in's BoList returned a value that is not finite: g["},
      {3, 0, "The plug-in's Jacob returned a value that is not finite: RhsValues[2]"},
      {4, 0, "The plug-in's Jacob returned a value that is not finite: RhsJacobian[2][1]"},
      {5, 0, "The plug-in's Jacob returned a value that is not finite: RhsParDerivs[1]"},
      {6, 1, "The plug-in's JaList returned a value that is not finite: f["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FaultyRun run(c.fault, c.jn);
    const RunResult r = run.Run();
    EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
    EXPECT_EQ(run.s.ISTOP, StopStartNotConv);
    EXPECT_NE(run.Text("Check.rsl").find(" Infost:   ISTOP = 2"), std::string::npos);
    EXPECT_NE(run.Text("Bif2_.rsl").find("Табличные значения функций"), std::string::npos);
    const std::string messages = Messages(run.dialogs);
    EXPECT_NE(messages.find(" Stop: I1=0, I0=N9"), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    run.ExpectClosedAndUnloaded();
    ExpectWholeResults(run);
  }
}

// Beyond lam = 2 every pass fails: the step is halved down to E1 * H5 and the
// run stops with code 3 at the last point before lam = 2.
TEST(FaultyPlugin, ANonFiniteValueOnAStepHalvesTheStep) {
  FaultyRun run(9, 0);
  EXPECT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_EQ(run.s.ISTOP, StopStepIter);
  EXPECT_LE(run.s.QLast, 2.0);
  EXPECT_GT(run.s.QLast, 2.0 - 0.01);  // steps shrink to E1 * HMOD = 1e-4 before the stop
  EXPECT_NE(run.Text("Check.rsl").find(" Infost:   ISTOP = 3"), std::string::npos);
  ExpectWholeResults(run);
}

// A non-finite output of an accepted point stops the run with code 10 and the
// entry point's message; the final report is written, and the point's Sdop_
// record is not begun.
TEST(FaultyPlugin, ANonFiniteOutputOfAnAcceptedPointStopsWithCode10AndAReport) {
  struct Case {
    int fault;
    const char* message;
    bool sdopRecord;  // the point's Sdop_ record was written before the failure
  } cases[] = {
      {7, "The plug-in's VYCHVD returned a value that is not finite: Sdop[11][1]", false},
      {8, "The plug-in's VychBi returned a value that is not finite: BifY2[1]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FaultyRun run(c.fault, 0);
    const RunResult r = run.Run();
    EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
    EXPECT_EQ(run.s.ISTOP, StopNonFinite);
    EXPECT_NE(run.Text("Check.rsl").find(" Infost:   ISTOP = 10"), std::string::npos);
    EXPECT_NE(Messages(run.dialogs).find(c.message), std::string::npos) << Messages(run.dialogs);
    EXPECT_EQ(run.Text("Sdop_.rsl").find("ISTEP = ") != std::string::npos, c.sdopRecord);
    // The first point's diagram row is not in the table: its values were not finite.
    EXPECT_EQ(run.Text("Bif2_.rsl").find(" 000 "), std::string::npos);
    run.ExpectClosedAndUnloaded();
    ExpectWholeResults(run);
  }
}

TEST(FaultyPlugin, AnUnusableInpNstStopsWithAMessageNamingIt) {
  struct Case {
    int fault;
    const char* message;
  } cases[] = {
      {20, "InpNst of the plug-in: Ndel = 100000 is outside 1..Nmax = 40"},
      {21, "InpNst of the plug-in: the mesh is not strictly increasing: D[2]"},
      {22, "InpNst of the plug-in: the continuation unknown I9 = 1, J9 = 3"},
      {23, "InpNst of the plug-in: start value V[2][1] is not finite"},
      {24, "InpNst of the plug-in: N5 = 10, N6 = 22 do not match Ndel = 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FaultyRun run(c.fault, 0);
    const RunResult r = run.Run();
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
    run.ExpectClosedAndUnloaded();
    for (const auto& slot : ResultFileSlots)
      EXPECT_FALSE(HasNonFinite(run.Text(slot.name))) << slot.name;
    // The program stays usable: the same state runs the sound model next.
    FaultyRun next(0, 0);
    fs::copy_file(BuildExamples() / "LUSS" / kPlugin, next.dir / "LUSS" / kPlugin,
                  fs::copy_options::overwrite_existing);
    run.s.WorkDir = next.dir.path();
    EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
    run.dialogs.SetAnswer("Start the program?", Answer::No);
    RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
    EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  }
}

// A C++ exception escaping an entry point ends the run as an error naming the
// entry point, with the final report written (the stop code of a model's
// fault) and every file closed; the program goes on.
TEST(FaultyPlugin, ExceptionEndsTheRunWithItsReport) {
  struct Case {
    int fault;
    const char* message;
    int rows;  // rows of the diagram table in Bif2_.rsl
  } cases[] = {
      {30, "The plug-in's Bond ended with a C++ exception: no boundary rows today", 0},
      {31, "The plug-in's InpNst ended with an exception of an unknown type", 0},
      {32, "The plug-in's VychBi ended with a C++ exception: diagram step 3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FaultyRun run(c.fault, 0);
    const RunResult r = run.Run();
    EXPECT_EQ(r.outcome, RunOutcome::Failed);
    EXPECT_EQ(r.error, c.message);
    run.ExpectClosedAndUnloaded();
    EXPECT_EQ(run.s.ISTOP, StopModelFault);
    const std::string check = run.Text("Check.rsl");
    const std::string stop = "\r\n Infost:   ISTOP = 11\r\n";
    EXPECT_TRUE(check.size() > stop.size() && check.compare(check.size() - stop.size(), stop.size(), stop) == 0)
        << check;
    const std::string table = run.Text("Bif2_.rsl");
    EXPECT_NE(table.find(run.s.Zagol.str()), std::string::npos);
    for (int k = 0; k < 5; ++k) {
      char label[8];
      std::snprintf(label, sizeof label, "  %.3d  ", k);
      EXPECT_EQ(table.find(label) != std::string::npos, k < c.rows) << label;
    }
  }
}

// The continuation unknown is InpNst's to choose: a Methd.dat I9 that only
// InpNst makes valid runs, and one that InpNst keeps is refused as Methd.dat's.
TEST(FaultyPlugin, ContinuationUnknownIsCheckedAfterInpNst) {
  FaultyRun chosen(25, 0);
  chosen.Edit("Methd.dat", "12        I9", "1         I9");
  chosen.Edit("Methd.dat", "0         J9", "7         J9");
  chosen.dialogs.SetAnswer("Start the program?", Answer::No);
  EXPECT_EQ(chosen.Run().outcome, RunOutcome::Finished);
  EXPECT_EQ(chosen.s.I9, chosen.s.Ndel + 2);

  FaultyRun kept(0, 0);
  kept.Edit("Methd.dat", "0         J9", "7         J9");
  const RunResult r = kept.Run();
  EXPECT_EQ(r.outcome, RunOutcome::Failed);
  EXPECT_EQ(r.error.rfind("Methd.dat: the continuation unknown I9 = 12, J9 = 7", 0), 0u) << r.error;
}

}  // namespace
