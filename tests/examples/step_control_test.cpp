// The step rule chosen by the Newton iterations (StepRule::Newton) against
// the standard one on LUSS: fewer accepted points for the same events, each
// against Bratu's closed form (References.h): the fold lam*, and max u =
// u(1/2) = 2 ln cosh(theta/4) of the two solutions at the crossing lam = 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "examples/References.h"
#include "batch/Batch.h"
#include "support/ObserverHooks.h"
#include "support/TaskRun.h"

namespace {

struct RuleRun {
  int points = 0;          // accepted points
  std::vector<double> q;   // their parameters
  std::vector<EventEstimate> turns, crossings;
};

// LUSS with the step rule of the options (none: the task's); with a
// fileRule the model is the task's Model.eqn with "step_control = fileRule".
RuleRun RunLuss(std::optional<StepRule> rule, int Ndel, const char* fileRule = nullptr) {
  TaskRun run("LUSS");
  if (Ndel > 0) {  // a uniform mesh of Ndel intervals (no restart adapts it)
    run.SetValue("Dimns.dat", "Nmax", std::to_string(Ndel));
    run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
    run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
    run.SetValue("Methd.dat", "E4", "1E30");
  }
  if (fileRule) {
    const auto file = run.dir / "LUSS" / "Model.eqn";
    WriteBytes(file, ReadBytes(file) + "\nstep_control = " + fileRule + "\n");
    run.s.ModelFrom = ModelSource::Equations;
  }
  RuleRun r;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  services.stepControl = rule;
  ObserverHooks hooks;
  hooks.onAcceptedPoint = [&](const ProblemState& s, const RunContext&) {
    ++r.points;
    r.q.push_back(s.QMOD);
  };
  hooks.onEstimate = [&](const EventEstimate& e) {
    (e.kind == "turning point" ? r.turns : r.crossings).push_back(e);
  };
  services.observers.push_back(&hooks);
  EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  EXPECT_EQ(run.s.ISTOP, StopStepRegion) << "the run ends at u = 5 on the upper branch";
  return r;
}

// The two solutions at lam = 1: theta^2 = 2 lam cosh^2(theta/4) on either
// side of the fold's theta*, by bisection.
double ThetaAt(double lam, bool upper) {
  const double star = reference::LussTurningPoint().theta;
  double a = upper ? star : 0, b = upper ? 200 : star;
  for (int k = 0; k < 200; ++k) {
    const double m = 0.5 * (a + b), c = std::cosh(m / 4);
    const bool below = m * m < 2 * lam * c * c;  // theta^2 / (2 cosh^2) < lam
    (below == upper ? b : a) = m;
  }
  return 0.5 * (a + b);
}

// The value on the run's mesh is the reference to within twice its
// estimate (it is the discrete solution), the improved value far closer.
void ExpectNear(const EstimatedValue& v, double ref, double improvedWithin) {
  SCOPED_TRACE(v.name + " = " + std::to_string(v.value));
  EXPECT_LE(std::fabs(v.value - ref), 2 * std::fabs(v.estimate) + 1e-12);
  EXPECT_LT(std::fabs(v.improved - ref), improvedWithin);
}

TEST(StepControl, NewtonRuleTakesFewerStepsOnLussForTheSameFoldAndCrossings) {
  const double lamStar = reference::LussTurningPoint().lambda;
  const double maxU[2] = {2 * std::log(std::cosh(ThetaAt(1.0, false) / 4)),
                          2 * std::log(std::cosh(ThetaAt(1.0, true) / 4))};
  // On a uniform mesh both rules sit at the cap E3 * H5 along most of the
  // branch, and the approach to the bound u = 5 that ends the run takes a
  // few points more or less; the example's own run (its restarts adapt the
  // mesh) takes 38 points against 43.
  struct Case {
    int Ndel;               // 0: the example's own mesh, adapted at its restarts
    double improvedWithin;  // of the fold and of the lower solution's max u
    bool fewer;             // the Newton rule takes fewer points
  } cases[] = {{0, 1e-6, true}, {14, 1e-7, false}, {40, 1e-9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Ndel = " + std::to_string(c.Ndel));
    const RuleRun standard = RunLuss(StepRule::Standard, c.Ndel);
    const RuleRun newton = RunLuss(StepRule::Newton, c.Ndel);
    if (c.fewer) {
      EXPECT_LT(newton.points, standard.points);
    }
    for (const RuleRun* r : {&standard, &newton}) {
      SCOPED_TRACE(r == &newton ? "newton" : "standard");
      ASSERT_EQ(r->turns.size(), 1u);
      ASSERT_TRUE(r->turns[0].available) << r->turns[0].failure;
      ExpectNear(r->turns[0].values[0], lamStar, c.improvedWithin);
      ASSERT_EQ(r->crossings.size(), 2u);
      for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "lower solution" : "upper solution");
        ASSERT_TRUE(r->crossings[k].available) << r->crossings[k].failure;
        EXPECT_NEAR(r->crossings[k].q, 1.0, 1e-12);
        // The upper solution's max u, near 4, has a larger improved error.
        ExpectNear(r->crossings[k].values[0], maxU[k], (k == 0 ? 1 : 1e2) * c.improvedWithin);
      }
    }
  }
}

// The equations file's "step_control = newton" is the run's rule unless the
// options give one: the same points as the option's rules.
TEST(StepControl, AnEquationsFileChoosesTheRuleUnlessTheOptionsDo) {
  SKIP_WITHOUT_EQUATIONS();
  const std::vector<double> fileNewton = RunLuss(std::nullopt, 0, "newton").q;
  EXPECT_EQ(fileNewton, RunLuss(StepRule::Newton, 0, "standard").q);
  EXPECT_EQ(RunLuss(StepRule::Standard, 0, "newton").q, RunLuss(std::nullopt, 0, "standard").q);
  EXPECT_NE(fileNewton, RunLuss(StepRule::Standard, 0, "standard").q);
}

// vexa-batch: --step-control=newton takes the run's points (its summary's
// "Accepted steps"), =standard is the run without the option, and any other
// rule is a usage error.
TEST(StepControl, BatchOptionChoosesTheRule) {
  const auto accepted = [](const std::vector<std::string>& options) {
    TaskRun run("LUSS");
    std::vector<std::string> args = {"-C", run.dir.path().string(), "--no-png", "--no-estimates"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("LUSS");
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(args, out, err, nullptr), ExitNormal) << err.str();
    const auto at = out.str().find("Accepted steps: ");
    return at == std::string::npos ? -1 : std::stoi(out.str().substr(at + 16));
  };
  const int standard = accepted({});
  EXPECT_EQ(accepted({"--step-control=standard"}), standard);
  EXPECT_EQ(accepted({"--step-control=newton"}), RunLuss(StepRule::Newton, 0).points);
  EXPECT_LT(accepted({"--step-control=newton"}), standard);
  for (const char* bad : {"--step-control=", "--step-control=Newton", "--step-control=auto"}) {
    std::ostringstream o, e;
    EXPECT_EQ(RunBatch({bad, "LUSS"}, o, e, nullptr), ExitUsage) << bad;
    EXPECT_NE(e.str().find("--step-control takes standard or newton"), std::string::npos) << bad;
  }
}

// ZERNO_P's S-shaped branch, whose middle part turns sharply: under the
// Newton rule the run must not jump from it to another part of the branch
// (where the continuation unknown changes, the step grows by E2 at most).
// Its events at several beta: the two turning points of the shooting
// reference and nothing else.
TEST(StepControl, NewtonRuleFollowsZernosSCurveWithoutJumping) {
  for (const char* beta : {"0.35", "0.45", "0.55"}) {
    SCOPED_TRACE(std::string("beta = ") + beta);
    const reference::ZernoTurns ref = reference::ZernoTurningPoints(5000, std::atof(beta));
    TaskRun run("ZERNO_P");
    run.SetValue("Model.dat", "SPar[1]", beta);
    EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
    RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
    services.stepControl = StepRule::Newton;
    services.estimates = false;
    std::vector<double> turns;
    int others = 0;  // branch points
    ObserverHooks hooks;
    hooks.onEvent = [&](const char* kind, double q) {
      if (std::string(kind) == "turning point") turns.push_back(q);
      else if (std::string(kind) != "crossing") ++others;
    };
    services.observers.push_back(&hooks);
    EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
    EXPECT_EQ(others, 0);
    ASSERT_EQ(turns.size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(turns[k], ref.turn[k].phi, 2e-5 * ref.turn[k].phi);
  }
}

}  // namespace
