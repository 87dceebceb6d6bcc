// LUSS followed far along its upper branch (u(1/2) up to 25, where the peak
// is a few hundredths wide): with a tolerance the mesh grows with the
// solution, the branch stays on the closed form to about the tolerance and
// no turning point is reported beyond the one at lam*; without it the
// starting mesh of 20 intervals is kept and the run says that its results
// cannot be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "examples/References.h"
#include "batch/Batch.h"
#include "run/RunRecord.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// The far-branch task: 20 intervals (Nmax 200), 3000 steps, u <= 25, u' >= -1E4.
void FarBranch(TaskRun& run) {
  run.SetValue("Dimns.dat", "Nmax", "200");
  run.SetValue("Dimns.dat", "EStep", "3000");
  run.SetValue("Methd.dat", "MSTEP", "3000");
  run.SetValue("Methd.dat", "Ndel", "20");
  run.SetValue("Methd.dat", "I9", "22");
  const std::string nl = ReadBytes(run.dir / "Stand.dat").find("\r\n") != std::string::npos ? "\r\n" : "\n";
  run.Edit("Stand.dat", "Lower bounds" + nl + "-100.0" + nl + "-100.0",
           "Lower bounds" + nl + "-100.0" + nl + "-1E4");
  run.Edit("Stand.dat", "Upper bounds" + nl + "5.0", "Upper bounds" + nl + "25.0");
}

// theta of the upper-branch solution at lam (theta > theta*): the root of
// theta^2 = 2 lam cosh^2(theta/4), by bisection.
double UpperTheta(double lam) {
  double a = reference::LussTurningPoint().theta, b = 200;
  for (int k = 0; k < 200; ++k) {
    const double m = 0.5 * (a + b), c = std::cosh(m / 4);
    (m * m > 2 * lam * c * c ? a : b) = m;
  }
  return 0.5 * (a + b);
}

struct FarRun {
  std::vector<std::string> warnings;
  std::vector<double> turningPoints;
  double maxUpperError = 0;  // max |u - closed form| over the upper branch below lam = 2
  double lastMaxU = 0;
  int lastNdel = 0;
  int ISTOP = 0;
};

// With fileTolerance the model is the task's Model.eqn with the statement
// "tolerance = fileTolerance" added.
FarRun RunFarBranch(double tolerance, const char* fileTolerance = nullptr) {
  TaskRun run("LUSS");
  FarBranch(run);
  FarRun r;
  if (fileTolerance) {
    const auto file = run.dir / "LUSS" / "Model.eqn";
    WriteBytes(file, ReadBytes(file) + "\ntolerance = " + fileTolerance + "\n");
    run.s.ModelFrom = ModelSource::Equations;
  }
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.tolerance = tolerance;
  hooks.onWarning = [&](const std::string& text) { r.warnings.push_back(text); };
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "turning point") r.turningPoints.push_back(q);
  };
  bool upper = false;
  hooks.onAcceptedPoint = [&](const ProblemState& s, const RunContext&) {
    // Near lam* the closed form's theta(lam) is ill-conditioned: compared below lam = 2.
    if (!r.turningPoints.empty() && s.QMOD < 2) upper = true;
    double maxU = 0, error = 0;
    const double theta = upper ? UpperTheta(s.QMOD) : 0;
    for (int i = 1; i <= s.N5; ++i) {
      maxU = std::max(maxU, s.V[i][1]);
      if (upper) error = std::max(error, std::fabs(s.V[i][1] - reference::LussProfile(theta, s.D[i])));
    }
    r.maxUpperError = std::max(r.maxUpperError, error);
    r.lastMaxU = maxU;
    r.lastNdel = s.Ndel;
  };
  const RunResult result = ExecuteRun(run.s, services);
  EXPECT_EQ(result.outcome, RunOutcome::Finished) << result.error;
  r.ISTOP = run.s.ISTOP;
  return r;
}

TEST(MeshTolerance, FarBranchFollowsTheClosedFormWithoutAFalseTurningPoint) {
  const double tol = 1e-4;
  const FarRun r = RunFarBranch(tol);
  EXPECT_EQ(r.ISTOP, StopStepRegion);
  EXPECT_GT(r.lastMaxU, 24.9);  // ended at the bound u <= 25
  EXPECT_GT(r.lastNdel, 20);
  EXPECT_LE(r.lastNdel, 199);
  ASSERT_EQ(r.turningPoints.size(), 1u);
  const double lamStar = reference::LussTurningPoint().lambda;
  EXPECT_LT(std::fabs(r.turningPoints[0] - lamStar), tol * lamStar);
  // The solution's error on the scale Ys = 1 (u up to 25) within the tolerance.
  EXPECT_LT(r.maxUpperError, tol);
  for (const std::string& w : r.warnings) ADD_FAILURE() << w;
}

// The equations file's "tolerance = X" is the run's tolerance as --tol is.
TEST(MeshTolerance, AnEquationsFileGivesItsOwnTolerance) {
  SKIP_WITHOUT_EQUATIONS();
  const FarRun r = RunFarBranch(0, "1e-4");
  EXPECT_EQ(r.ISTOP, StopStepRegion);
  EXPECT_GT(r.lastMaxU, 24.9);
  EXPECT_GT(r.lastNdel, 20);
  ASSERT_EQ(r.turningPoints.size(), 1u);
  EXPECT_LT(std::fabs(r.turningPoints[0] - reference::LussTurningPoint().lambda), 1e-4 * 3.52);
  EXPECT_LT(r.maxUpperError, 1e-4);
}

TEST(MeshTolerance, FarBranchWithoutToleranceSaysItCannotBeTrusted) {
  const FarRun r = RunFarBranch(0);
  EXPECT_LT(r.lastNdel, RunFarBranch(1e-4).lastNdel);  // only the splits of Dmax
  EXPECT_GT(r.maxUpperError, 1e-4);
  ASSERT_EQ(r.turningPoints.size(), 2u);  // the second is no fold of the problem
  const auto has = [&](const std::string& part) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("turning point 2: not corrected to the discrete fold"));
  EXPECT_TRUE(has("turning point 2: no error estimate"));
  EXPECT_TRUE(has("the discretization indicator"));
}

// What vexa-batch shows of the same run: the stop's bound in the summary, on
// stderr and in the record; every warning in the summary, on stderr and, as
// the same texts, in the record; each event's estimate on the line below it.
TEST(MeshTolerance, BatchShowsTheBoundTheWarningsAndTheEstimates) {
  for (const bool withTolerance : {false, true}) {
    SCOPED_TRACE(withTolerance ? "--tol 1e-4" : "no tolerance");
    TaskRun run("LUSS");
    FarBranch(run);
    std::vector<std::string> args = {"-C", run.dir.path().string(), "--keep-data", "--quiet",
                                     "--json", "run.json", "LUSS"};
    if (withTolerance) args.insert(args.begin(), {"--tol", "1e-4"});
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(args, out, err, nullptr), ExitNormal) << err.str();
    const std::string summary = out.str(), errors = err.str(), record = ReadBytes(run.dir / "run.json");
    const std::string bound = "is above its upper bound 25 (Upper bounds of Stand.dat)";
    EXPECT_NE(summary.find("\nstop reason: u at node "), std::string::npos) << summary;
    EXPECT_NE(summary.find(bound), std::string::npos) << summary;
    EXPECT_NE(errors.find("vexa-batch: stop: u at node "), std::string::npos) << errors;
    EXPECT_NE(record.find("\"stop_reason\":\"u at node "), std::string::npos);
    std::vector<std::string> warnings;
    std::istringstream lines(summary);
    std::string line, previous;
    while (std::getline(lines, line)) {
      if (line.rfind("warning: ", 0) == 0) {
        warnings.push_back(line.substr(9));
        EXPECT_NE(errors.find(line + "\n"), std::string::npos) << line;
      }
      // The estimate below each event: of the parameter at a turning point, of
      // the diagram value it names at a crossing.
      if (previous.rfind("turning point at ", 0) == 0) {
        EXPECT_TRUE(line.rfind("  estimate =", 0) == 0 || line.rfind("  no estimate (", 0) == 0)
            << previous << "\n" << line;
      }
      if (previous.rfind("crossing at ", 0) == 0) {
        EXPECT_TRUE(line.rfind("  max u: estimate =", 0) == 0 || line.rfind("  no estimate (", 0) == 0)
            << previous << "\n" << line;
      }
      previous = line;
    }
    const std::string list = JsonObject().Add("warnings", warnings).str();
    EXPECT_NE(record.find(list.substr(1, list.size() - 2)), std::string::npos) << list;
    EXPECT_EQ(warnings.empty(), withTolerance) << summary;
    if (!withTolerance) {
      EXPECT_NE(record.find("\"corrected\":false,\"correction_failure\":"), std::string::npos);
      EXPECT_NE(summary.find("\n  no estimate (the run's mesh: "), std::string::npos);
    }
    EXPECT_NE(record.find("\"q_located\":"), std::string::npos);
  }
}

TEST(MeshTolerance, ToleranceOptionIsDocumentedAndTakesAPositiveNumber) {
  std::ostringstream out, err;
  EXPECT_EQ(RunBatch({"--help"}, out, err, nullptr), ExitNormal);
  EXPECT_NE(out.str().find("  --tol X "), std::string::npos);
  for (const char* bad : {"0", "-1e-3", "abc", "nan"}) {
    std::ostringstream o, e;
    EXPECT_EQ(RunBatch({"--tol", bad, "LUSS"}, o, e, nullptr), ExitUsage) << bad;
    EXPECT_NE(e.str().find("--tol takes a number greater than 0"), std::string::npos) << bad;
  }
}

}  // namespace
