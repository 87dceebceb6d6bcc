// The four example tasks run from their equations files give the same
// accepted points, turning points and crossings as their compiled plug-ins
// (same data files, so the same mesh and steps), to 1e-10; and the load step
// chooses the model by the rule of model/ModelChoice.h.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Model.h"
#include "model/ModelChoice.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// One accepted step, reduced to what the two runs are compared on: the integers must match
// exactly, the doubles only within ExpectClose's tolerance.
struct Point {
  int ISTEP, I9, J9, N5;
  double QMOD, bif1, bif2;
};
struct Event {
  std::string kind;
  double q;
};
struct Trace {
  std::vector<Point> points;
  std::vector<Event> events;
  int ISTOP = -1;
  std::string kind;
  TV V;  // the solution of the last accepted point
};

// Runs the task in a TaskRun of its own and returns what the observer hooks recorded. The checks
// in here are EXPECT, not ASSERT, because a gtest ASSERT needs a void function; a failed load is
// therefore reported and the run still attempted.
Trace RunFrom(const std::string& task, ModelSource from, int JN = -1) {
  TaskRun run(task);
  if (JN >= 0) {
    std::string methd = ReadBytes(run.dir / "Methd.dat");
    const auto at = methd.find("JN");
    // The value to replace is the first token of the line holding the first "JN", ended by a
    // space. If that is the file's first line, rfind gives npos and the + 1 wraps it to 0, the
    // start of the text.
    const auto begin = methd.rfind('\n', at) + 1;
    methd.replace(begin, methd.find(' ', begin) - begin, std::to_string(JN));
    WriteBytes(run.dir / "Methd.dat", methd);
  }
  // Must precede LoadPlugin, which picks the model by this setting.
  run.s.ModelFrom = from;
  Trace trace;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  if (run.s.LoadedModel) trace.kind = run.s.LoadedModel->Kind();
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  hooks.onAcceptedPoint = [&](const ProblemState& s, const RunContext&) {
    // The diagram arrays are read one past the step number: step 4 takes entry 5.
    trace.points.push_back(
        {s.ISTEP, s.I9, s.J9, s.N5, s.QMOD, s.BifY1[s.ISTEP + 1], s.BifY2[s.ISTEP + 1]});
    trace.V = s.V;
  };
  hooks.onEvent = [&](const char* kind, double q) { trace.events.push_back({kind, q}); };
  const RunResult result = ExecuteRun(run.s, services);
  EXPECT_EQ(result.outcome, RunOutcome::Finished) << result.error;
  trace.ISTOP = run.s.ISTOP;
  return trace;
}

// Absolute near zero and relative for large values: b = 0 allows 1e-10, b = 99 allows 1e-8.
void ExpectClose(double a, double b, const std::string& what) {
  EXPECT_NEAR(a, b, 1e-10 * (1 + std::fabs(b))) << what;
}

}  // namespace

TEST(ExampleEquations, RunAsTheirPlugins) {
  const struct {
    const char* task;
    int JN;  // -1: as in Methd.dat (analytic)
  } cases[] = {{"LUSS", -1}, {"ZERNO_P", -1}, {"REACTOR", -1}, {"VANDERPOL", -1}, {"LUSS", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " JN " + std::to_string(c.JN));
    const Trace plugin = RunFrom(c.task, ModelSource::Plugin, c.JN);
    const Trace equations = RunFrom(c.task, ModelSource::Equations, c.JN);
    EXPECT_EQ(plugin.kind, "plug-in");
    EXPECT_EQ(equations.kind, "equations model");
    EXPECT_EQ(equations.ISTOP, plugin.ISTOP);
    // Keeps the comparison from passing on a run that stopped almost at once; it also makes
    // points.back() below valid.
    ASSERT_GT(plugin.points.size(), 10u);
    ASSERT_EQ(equations.points.size(), plugin.points.size());
    for (std::size_t i = 0; i < plugin.points.size(); ++i) {
      const Point& p = plugin.points[i];
      const Point& e = equations.points[i];
      const std::string at = "step " + std::to_string(p.ISTEP);
      // The integers are asserted before the doubles, so the first step where the runs part ends
      // the test instead of flooding it with later differences.
      ASSERT_EQ(e.ISTEP, p.ISTEP);
      ASSERT_EQ(e.N5, p.N5) << at;  // the same mesh
      ASSERT_EQ(e.I9, p.I9) << at;
      ASSERT_EQ(e.J9, p.J9) << at;
      ExpectClose(e.QMOD, p.QMOD, at + " QMOD");
      ExpectClose(e.bif1, p.bif1, at + " diagram function 1");
      ExpectClose(e.bif2, p.bif2, at + " diagram function 2");
    }
    ASSERT_EQ(equations.events.size(), plugin.events.size());
    ASSERT_FALSE(plugin.events.empty());
    for (std::size_t i = 0; i < plugin.events.size(); ++i) {
      EXPECT_EQ(equations.events[i].kind, plugin.events[i].kind);
      ExpectClose(equations.events[i].q, plugin.events[i].q, plugin.events[i].kind);
    }
    // Rows and columns count from 1, so index 0 is left out. The N5 checks above make the same
    // rows valid in both solutions.
    for (int i = 1; i <= plugin.points.back().N5; ++i)
      for (int j = 1; j < plugin.V.Cols(); ++j)
        ExpectClose(equations.V[i][j], plugin.V[i][j], "last accepted solution V[" + std::to_string(i) + "]");
  }
}

// The cases share one task directory and files are removed as it goes, so their order matters.
TEST(ExampleEquations, TheLoadStepChoosesTheModel) {
  TaskRun run("LUSS");
  const fs::path plugin = run.dir / "LUSS" / (std::string("Special") + LibrarySuffix());
  auto kind = [&](ModelSource from) -> std::string {
    run.s.ModelFrom = from;
    if (!LoadPlugin(run.s, run.loader, run.dialogs)) return "none";
    // Copied before the unload, which must leave LoadedModel null for the next load.
    const std::string k = run.s.LoadedModel->Kind();
    UnloadPlugin(run.s, run.loader);
    EXPECT_EQ(run.s.LoadedModel, nullptr);
    return k;
  };
  EXPECT_EQ(kind(ModelSource::Auto), "plug-in");  // both files: the plug-in, as before
  EXPECT_EQ(kind(ModelSource::Equations), "equations model");
  fs::remove(plugin);
  EXPECT_EQ(kind(ModelSource::Auto), "equations model");
  // A source named explicitly does not fall back to the other, though the equations file is still
  // there.
  EXPECT_EQ(kind(ModelSource::Plugin), "none");
  fs::remove(run.dir / "LUSS" / "Model.eqn");
  EXPECT_EQ(kind(ModelSource::Auto), "none");
  EXPECT_EQ(kind(ModelSource::Equations), "none");
}
