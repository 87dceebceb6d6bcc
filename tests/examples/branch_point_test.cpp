// Branch points of a run: the straight column of ELASTICA meets the buckled
// branches at lam = (k pi)^2, and the discrete branch points converge to them
// as h^4; no example with turning points only reports one.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "estimate/EventEstimate.h"
#include "support/TaskRun.h"

namespace {

struct Events {
  std::vector<double> branchPoints;  // reported parameter values
  std::vector<EventCorrection> corrections;
  std::vector<EventEstimate> estimates;  // of the branch points
  int turningPoints = 0;
};

Events RunEvents(TaskRun& run, bool estimates = false) {
  Events e;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  services.estimates = estimates;
  services.onEstimate = [&](const EventEstimate& x) {
    if (x.kind == "branch point") e.estimates.push_back(x);
  };
  services.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "branch point") e.branchPoints.push_back(q);
    if (std::string(kind) == "turning point") ++e.turningPoints;
  };
  services.onCorrection = [&](const EventCorrection& c) {
    if (c.kind == "branch point") e.corrections.push_back(c);
  };
  EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  return e;
}

Events Elastica(int Ndel) {
  TaskRun run("ELASTICA");
  run.SetValue("Dimns.dat", "Nmax", std::to_string(std::max(80, Ndel)));
  run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
  run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
  return RunEvents(run);
}

TEST(BranchPoints, ElasticaStraightColumnMeetsModesOneToThreeAtFourthOrder) {
  SKIP_WITHOUT_EQUATIONS();
  const Events coarse = Elastica(40), fine = Elastica(80);
  ASSERT_EQ(coarse.branchPoints.size(), 3u);
  ASSERT_EQ(fine.branchPoints.size(), 3u);
  EXPECT_EQ(coarse.turningPoints, 0);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("mode " + std::to_string(k));
    const double exact = std::pow(k * std::numbers::pi, 2);
    const double e40 = coarse.branchPoints[k - 1] - exact;
    const double e80 = fine.branchPoints[k - 1] - exact;
    EXPECT_TRUE(coarse.corrections[k - 1].corrected) << coarse.corrections[k - 1].failure;
    EXPECT_LT(std::fabs(e40), 2e-5 * exact);
    EXPECT_GT(e40 / e80, 14.0);  // the discrete branch point, not a step's end
    EXPECT_LT(e40 / e80, 18.0);
  }
}

TEST(BranchPoints, TheFirstStepOfABranchIsWatchedInEitherDirection) {
  SKIP_WITHOUT_EQUATIONS();
  // From lam = 9.5 the first step (of 1) passes pi^2 = 9.87 up; from 10.5 down.
  for (const auto& [start, direction] : {std::pair{"9.5", "1.0"}, std::pair{"10.5", "-1.0"}}) {
    SCOPED_TRACE(start);
    TaskRun run("ELASTICA");
    run.SetValue("Methd.dat", "QMOD", start);
    run.SetValue("Methd.dat", "H8", direction);
    const Events e = RunEvents(run);
    ASSERT_GE(e.branchPoints.size(), 1u);
    EXPECT_NEAR(e.branchPoints[0], std::numbers::pi * std::numbers::pi, 1e-5);
  }
}

TEST(BranchPoints, ElasticaEstimatesAreOfFourthOrderAndImproveTheLoad) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  const Events e = RunEvents(run, true);
  ASSERT_EQ(e.estimates.size(), 3u);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("mode " + std::to_string(k));
    const EventEstimate& x = e.estimates[k - 1];
    ASSERT_TRUE(x.available) << x.failure;
    EXPECT_EQ(x.number, k);
    const double exact = std::pow(k * std::numbers::pi, 2);
    const EstimatedValue& v = x.values[0];
    EXPECT_NEAR(v.order, 4.0, 0.1);
    // estimate = value - fine is the value's error to within 1/16 of it
    EXPECT_NEAR(v.estimate, v.value - exact, 0.1 * std::fabs(v.value - exact));
    EXPECT_LT(std::fabs(v.improved - exact), 0.01 * std::fabs(v.value - exact));
  }
  EXPECT_NE(run.Text("Estim_.rsl").find("\r\nIBP = 3\r\n"), std::string::npos);
}

TEST(BranchPoints, ExamplesWithTurningPointsReportNone) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    TaskRun run(task);
    const Events e = RunEvents(run);
    EXPECT_TRUE(e.branchPoints.empty()) << e.branchPoints.front();
    if (std::string(task) == "LUSS" || std::string(task) == "ZERNO_P") {
      EXPECT_GE(e.turningPoints, 1);
    }
  }
}

TEST(BranchPoints, BranchFileHoldsOneRecordPerPointInTheTablesLayout) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  const Events e = RunEvents(run);
  ASSERT_EQ(e.branchPoints.size(), 3u);
  const std::string text = run.Text("Branch_.rsl");
  EXPECT_EQ(text.rfind(" --- ELASTICA --- \r\n", 0), 0u);
  for (int k = 1; k <= 3; ++k)
    EXPECT_NE(text.find("\r\nIBP = " + std::to_string(k) + "\r\nРешение при lam = "),
              std::string::npos);
  EXPECT_NE(text.find("\r\n041   1.00000E+00   0.00000E+00   0.00000E+00\r\n"),
            std::string::npos);
}

}  // namespace
