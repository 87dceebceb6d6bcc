// Faulty plug-ins: a non-finite value from any entry point, or an InpNst that
// leaves an unusable mesh, stops the run with a message naming the entry
// point, writes nothing non-finite, and leaves the program ready for the next
// run.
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

TEST(FaultyPlugin, StopsWithAMessageNamingTheEntryPoint) {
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
      {7, 0, "The plug-in's VYCHVD returned a value that is not finite: Sdop[11][1]"},
      {8, 0, "The plug-in's VychBi returned a value that is not finite: BifY2[1]"},
      {20, 0, "InpNst of the plug-in: Ndel = 100000 is outside 1..Nmax = 40"},
      {21, 0, "InpNst of the plug-in: the mesh is not strictly increasing: D[2]"},
      {22, 0, "InpNst of the plug-in: the continuation unknown I9 = 1, J9 = 3"},
      {23, 0, "InpNst of the plug-in: start value V[2][1] is not finite"},
      {24, 0, "InpNst of the plug-in: N5 = 10, N6 = 22 do not match Ndel = 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FaultyRun run(c.fault, c.jn);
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
// entry point, with the final report written and every file closed; the
// program goes on.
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
    EXPECT_NE(run.Text("Check.rsl").find(" Infost:   ISTOP = 0\r\n"), std::string::npos);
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
