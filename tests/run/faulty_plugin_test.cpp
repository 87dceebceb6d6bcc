// Faulty plug-ins: a non-finite value from any entry point, or an InpNst that
// leaves an unusable mesh, stops the run with a message naming the entry
// point, writes nothing non-finite, and leaves the program ready for the next
// run.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"
#include "support/TestSupport.h"

namespace {

const std::string kPlugin = std::string("Special") + LibrarySuffix();

struct FaultyRun {
  TempDir dir;
  ProblemState s;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  NativeLibraryLoader loader;

  // LUSS with the faulty plug-in; fault goes to SPar[0]; jn to JN.
  FaultyRun(int fault, int jn) {
    CopyExampleTask("LUSS", dir.path());
    fs::copy_file(TestPluginDir("faulty") / kPlugin, dir / "LUSS" / kPlugin,
                  fs::copy_options::overwrite_existing);
    WriteBytes(dir / "Model.dat", "Model\r\n-----\r\n" + std::to_string(fault) + "\r\n");
    std::string methd = ReadBytes(dir / "Methd.dat");
    methd.replace(methd.find("0         JN"), 1, std::to_string(jn));
    WriteBytes(dir / "Methd.dat", methd);
    s.WorkDir = dir.path();
    s.TaskName = "LUSS";
  }
  RunResult Run() {
    EXPECT_TRUE(LoadPlugin(s, loader, dialogs));
    RunServices services{dialogs, canvas, locale, loader};
    return ExecuteRun(s, services);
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
    EXPECT_EQ(run.s.LibHandle, nullptr);
    for (const auto& slot : ResultFileSlots) {
      EXPECT_FALSE((run.s.*slot.file).IsOpen()) << slot.name;
      EXPECT_FALSE(HasNonFinite(Cp1251ToUtf8(ReadBytes(run.dir / slot.name)))) << slot.name;
    }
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

}  // namespace
