// Fold curves of ZERNO_P (gamma 20) against the independent shooting
// references of tests/examples/References.h: the ignition and extinction
// points from beta = 0.6 down to the cusp, the cusp itself, and the turning
// points at a requested beta; with the plug-in's analytic first derivatives
// (second derivatives by differences of Jacob), with the plug-in's
// derivatives taken numerically (JN = 3: mixed differences of JaList and
// BoList values), with a plug-in that exports
// VexaSecondDerivatives, and with the equations' exact second derivatives.
//
// Tolerances. On ZERNO_P's mesh (Ndel = 20, adapted) the turning points of a
// one-parameter run are off by about 1e-6 relative (the fourth-order scheme's
// error; see whole_run_test.cpp); the fold curve solves the same discretized
// equations for its y part, so its points carry the same error: 2e-5 in phi
// and c(0) is an allowance of ten times that. The cusp's beta is a
// stationary value of beta along the curve, so the discretization's error
// enters it to second order in the position and first order in the scheme's
// defect: 1e-6.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "examples/References.h"
#include "fold/FoldModel.h"
#include "batch/FoldBatch.h"
#include "run/FoldRun.h"
#include "platform/Error.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// A run of a task that follows the fold curve through its first turning
// point (or one of an earlier run's file), as vexa-batch --fold does.
struct FoldTaskRun : TaskRun {
  FoldJob job;
  FoldCurve curve;
  explicit FoldTaskRun(const std::string& task) : TaskRun(task) {}
  RunResult RunWithFold(const FoldRequest& request) {
    EXPECT_TRUE(LoadPlugin(s, loader, dialogs)) << "model not loaded";
    RunServices services{dialogs, canvas, locale, loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    job.request = request;
    hooks.onEvent = [&](const char* kind, double) { job.OnEvent(s, kind); };
    services.afterRun = [&](ProblemState& st) { job.AfterRun(st, locale); };
    const RunResult result = ExecuteRun(s, services);
    if (job.curve) curve = *job.curve;
    return result;
  }
};

struct ModelCase {
  const char* name;
  ModelSource source;
  const char* jn;      // the JN line of Methd.dat
  const char* plugin;  // a test plug-in in place of the example's, or null
};

class ZernoFold : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ZernoFold, FollowsBothFoldsDownToTheCuspAsShootingDoes) {
  const ModelCase& c = GetParam();
  FoldTaskRun run("ZERNO_P");
  run.s.ModelFrom = c.source;
  run.Edit("Methd.dat", "0         JN", c.jn);
  if (c.plugin) {
    const std::string file = std::string("Special") + LibrarySuffix();
    fs::copy_file(TestPluginDir(c.plugin) / file, run.dir / "ZERNO_P" / file,
                  fs::copy_options::overwrite_existing);
  }
  const RunResult result = run.RunWithFold({"beta", 0.2, 0.6, 0.3});
  ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;
  const FoldCurve& curve = run.curve;
  EXPECT_EQ(curve.m, 1);
  // Both directions end where the curve leaves beta <= 0.6.
  EXPECT_EQ(curve.ISTOP[0], StopStepRegion);
  EXPECT_EQ(curve.ISTOP[1], StopStepRegion);
  ASSERT_GT(curve.points.size(), 20u);
  EXPECT_NEAR(curve.points.front().p, 0.6, 1e-3);
  EXPECT_NEAR(curve.points.back().p, 0.6, 1e-3);

  // One cusp, where the folds meet: the discrete cusp of the curve's mesh
  // (the fourth-order scheme's error, 8e-8 on ZERNO_P's mesh, where the
  // interpolated one is 4e-7 off), its Richardson value closer still.
  const reference::ZernoCusp cusp = reference::ZernoCuspPoint();
  ASSERT_EQ(curve.cusps.size(), 1u);
  EXPECT_EQ(curve.cusps[0].failure, "");
  EXPECT_NEAR(curve.cusps[0].p, cusp.beta, 2e-7);
  EXPECT_NE(curve.cusps[0].located, curve.cusps[0].p);
  EXPECT_NEAR(curve.cusps[0].lam, cusp.phi, 2e-5);
  EXPECT_NEAR(curve.cusps[0].diag[0], cusp.c0, 2e-3);  // interpolated: first order
  for (const FoldPoint& p : curve.points) EXPECT_GE(p.p, cusp.beta - 1e-6);

  // Every point down to beta = 0.28 (where the references' scan still
  // separates the two turning points) on the fold its c(0) belongs to.
  int compared = 0;
  for (const FoldPoint& p : curve.points) {
    if (p.p < 0.28) continue;
    SCOPED_TRACE("beta = " + std::to_string(p.p));
    const reference::ZernoTurns ref = reference::ZernoTurningPoints(2500, p.p);
    const reference::ZernoTurn& t = p.diag[0] > cusp.c0 ? ref.turn[0] : ref.turn[1];
    EXPECT_NEAR(p.lam, t.phi, 2e-5 * t.phi);
    EXPECT_NEAR(p.diag[0], t.c0, 2e-5);
    EXPECT_NEAR(p.diag[1], t.eta, 2e-5 * t.eta);
    ++compared;
  }
  EXPECT_GT(compared, 20);

  // The turning points at the requested beta = 0.3: ignition and extinction.
  const reference::ZernoTurns at = reference::ZernoTurningPoints(2500, 0.3);
  ASSERT_EQ(curve.crossings.size(), 2u);
  for (const FoldPoint& p : curve.crossings) {
    EXPECT_NEAR(p.p, 0.3, 2e-6);  // the crossing's dead zone, relative
    const reference::ZernoTurn& t = p.diag[0] > cusp.c0 ? at.turn[0] : at.turn[1];
    EXPECT_NEAR(p.lam, t.phi, 2e-5 * t.phi);
  }
  EXPECT_GT(std::fabs(curve.crossings[0].lam - curve.crossings[1].lam), 0.01);

  // The estimates: the cusp's constant, and at the requested value the
  // task's parameter before the diagram values; improved values within a
  // few 1e-9 of the references (the discrete values are 1e-8 .. 1e-7 off).
  int cusps = 0, crossings = 0;
  for (const FoldEstimate& f : curve.estimates) {
    SCOPED_TRACE(f.e.kind + " " + std::to_string(f.e.number));
    ASSERT_TRUE(f.e.available) << f.e.failure;
    if (f.e.kind == "cusp") {
      ++cusps;
      EXPECT_EQ(f.e.values[0].name, "beta");
      EXPECT_NEAR(f.e.values[0].improved, cusp.beta, 1e-8);
      continue;
    }
    ++crossings;
    ASSERT_EQ(f.e.kind, "crossing");
    ASSERT_EQ(f.e.count, 3);
    EXPECT_EQ(f.e.values[0].name, "phi");
    const FoldPoint& p = curve.crossings.at(f.e.number - 1);
    const reference::ZernoTurn& t = p.diag[0] > cusp.c0 ? at.turn[0] : at.turn[1];
    EXPECT_NEAR(f.e.values[0].value, p.lam, 1e-9);
    EXPECT_NEAR(f.e.values[0].improved, t.phi, 5e-9);
    EXPECT_LT(std::fabs(f.e.values[0].improved - t.phi), std::fabs(p.lam - t.phi) + 1e-12);
  }
  EXPECT_EQ(cusps, 1);
  EXPECT_EQ(crossings, 2);
}

const ModelCase kModelCases[] = {
    {"PluginAnalytic", ModelSource::Plugin, "0         JN", nullptr},
    {"PluginNumeric", ModelSource::Plugin, "3         JN", nullptr},
    {"PluginSecondDerivatives", ModelSource::Plugin, "0         JN", "zerno_second"},
#ifdef VEXA_WITH_EQUATIONS
    {"Equations", ModelSource::Equations, "0         JN", nullptr},
#endif
};
INSTANTIATE_TEST_SUITE_P(Models, ZernoFold, ::testing::ValuesIn(kModelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Requests that cannot be followed are refused with a message naming them,
// and the normal run's result files are left as they were.
TEST(FoldCurve, RefusesAnUnknownConstantAndARangeWithoutTheTasksValue) {
  struct Case {
    FoldRequest request;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"delta", 0.2, 0.6, {}}, "no constant the name 'delta'; its constants are gamma (SPar[0]) beta (SPar[1])"},
      {{"SPar[2]", 0.2, 0.6, {}}, "outside SPar[0..1]"},
      {{"beta", 0.5, 0.6, {}}, "lies outside the range"},
      {{"1", 0.6, 0.2, {}}, "is empty"},
      {{"beta", 0.2, 0.6, 0.7}, "the requested value beta = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FoldTaskRun run("ZERNO_P");
    const RunResult result = run.RunWithFold(c.request);
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    // Model.dat and Model.eqn both name the constants: the list names each once.
    const auto first = result.error.find("gamma (SPar[0])");
    EXPECT_EQ(result.error.find("gamma (SPar[0])", first + 1), std::string::npos) << result.error;
    EXPECT_NE(run.Text("Bif1_.rsl").find("Решение"), std::string::npos);
  }
}

// From the second turning point (extinction) of an earlier run's Bif1_.rsl,
// whose tables hold six digits: solved again to the discrete turning point,
// the same cusp; a number past the file's records is refused.
TEST(FoldCurve, StartsFromATurningPointOfAnEarlierRunsFile) {
  FoldTaskRun earlier("ZERNO_P");
  ASSERT_EQ(earlier.Run().outcome, RunOutcome::Finished);
  const std::string bif1 = ReadBytes(earlier.dir / "Bif1_.rsl");
  const reference::ZernoCusp cusp = reference::ZernoCuspPoint();
  for (const int k : {2, 3}) {
    FoldTaskRun run("ZERNO_P");
    WriteBytes(run.dir / "earlier.rsl", bif1);
    run.job.fromFile = "earlier.rsl";
    run.job.fromIndex = k;
    const RunResult result = run.RunWithFold({"beta", 0.2, 0.6, {}});
    if (k == 3) {
      EXPECT_EQ(result.outcome, RunOutcome::Failed);
      EXPECT_NE(result.error.find("earlier.rsl: it holds 2 turning point(s), not number 3"),
                std::string::npos)
          << result.error;
      continue;
    }
    ASSERT_EQ(result.outcome, RunOutcome::Finished) << result.error;
    ASSERT_EQ(run.curve.cusps.size(), 1u);
    EXPECT_NEAR(run.curve.cusps[0].p, cusp.beta, 1e-6);
    EXPECT_NEAR(run.curve.cusps[0].lam, cusp.phi, 2e-5);
    // The curve begins on the extinction fold (small c(0)) at beta = 0.6.
    EXPECT_LT(run.curve.points.front().diag[0], cusp.c0);
  }
}

}  // namespace
