// Runs started from a saved solution: the other branch through a branch
// point of ELASTICA (against the buckled column's elliptic-integral form),
// and LUSS continued from its Cont_.rsl on a finer mesh (against the closed
// form of the Bratu problem).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "continuation/BranchPoints.h"
#include "examples/References.h"
#include "platform/Error.h"
#include "run/StartFile.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// K(m) = pi / (2 AGM(1, sqrt(1 - m^2))).
double EllipticK(double m) {
  double a = 1, b = std::sqrt(1 - m * m);
  for (int k = 0; k < 40 && std::fabs(a - b) > 1e-16 * a; ++k) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  return std::numbers::pi / (2 * a);
}

// The buckled column of mode k with amplitude th0 = |th(0)|: lam = (2 k K(sin(th0/2)))^2.
double BuckledLoad(int k, double th0) { return std::pow(2 * k * EllipticK(std::sin(th0 / 2)), 2); }

struct Point {
  double q, th0, th1;
};

// ELASTICA from lam = 1 (its branch points into Branch_.rsl), then a second
// run started on the other branch of branch point k, side sign.
std::vector<Point> Switched(int k, double sign) {
  TaskRun run("ELASTICA");
  EXPECT_EQ(run.Run().outcome, RunOutcome::Finished);
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = false;
  const auto file = run.dir / "Branch_.rsl";
  const std::string text = ReadStartFile(file);  // the run writes it anew
  services.onStart = [&](ProblemState& st) {
    const SavedPoint bp = ParseSavedPoint(text, file, k, st.NDIM, st.Nmax);
    UseSavedStart(st, BranchSwitchStart(st, bp, sign));
  };
  std::vector<Point> points;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    points.push_back({st.QMOD, st.V[1][1], st.V[st.N5][1]});
  };
  const RunResult r = ExecuteRun(run.s, services);
  EXPECT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  return points;
}

TEST(SwitchBranch, ElasticaFollowsTheBuckledColumnOnEitherSide) {
  SKIP_WITHOUT_EQUATIONS();
  for (const int k : {1, 2}) {
    double firstAmplitude[2] = {0, 0};
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE("mode " + std::to_string(k) + ", side " + std::to_string(sign));
      const std::vector<Point> points = Switched(k, sign);
      ASSERT_GT(points.size(), 5u);
      int checked = 0;
      for (const Point& p : points) {
        EXPECT_GT(std::fabs(p.th0), 1e-3);  // off the straight column
        // mode k: th(1) = (-1)^k th(0)
        EXPECT_NEAR(p.th1, (k % 2 ? -1 : 1) * p.th0, 1e-6);
        if (p.q > 60) continue;  // the discretization error grows with the load
        EXPECT_NEAR(p.q, BuckledLoad(k, std::fabs(p.th0)), 2e-5 * p.q) << "th0 = " << p.th0;
        ++checked;
      }
      EXPECT_GT(checked, 3);
      firstAmplitude[sign > 0 ? 0 : 1] = points.front().th0;
    }
    EXPECT_LT(firstAmplitude[0] * firstAmplitude[1], 0);  // the two sides of the pitchfork
  }
}

// The lower LUSS solution at lam = 1: theta = sqrt(2) cosh(theta/4), smallest root.
double LussLowerTheta() {
  double theta = 0;
  for (int k = 0; k < 200; ++k) theta = std::sqrt(2.0) * std::cosh(theta / 4);
  return theta;
}

TEST(StartFrom, LussContinuesFromItsContinuationDataOnATwiceFinerMesh) {
  TaskRun run("LUSS");
  run.dialogs.SetAnswer("Continue calculations?", Answer::No);  // Cont_.rsl at lam = Qsolv = 1
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  run.SetValue("Methd.dat", "Ndel", "20");
  run.SetValue("Methd.dat", "I9", "22");
  run.SetValue("Methd.dat", "IPAUS", "0");
  ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = false;
  const double theta = LussLowerTheta();
  double carried = 0;  // the largest error of the start carried to 20 intervals
  const auto file = run.dir / "Cont_.rsl";
  const std::string text = ReadStartFile(file);
  services.onStart = [&](ProblemState& st) {
    const SavedPoint saved = ParseSavedPoint(text, file, 1, st.NDIM, st.Nmax);
    EXPECT_EQ(saved.Ndel, 10);
    const SavedPoint start = SavedStartOnMesh(st, saved, false);
    ASSERT_EQ(start.Ndel, 20);
    for (int i = 1; i <= 21; ++i)
      carried = std::max(carried, std::fabs(start.Y[i][1] - reference::LussProfile(theta, start.D[i])));
    UseSavedStart(st, start);
  };
  std::vector<std::pair<double, double>> first;  // (x, u) of the first accepted point
  double qFirst = 0;
  hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) {
    if (!first.empty()) return;
    qFirst = st.QMOD;
    for (int i = 1; i <= st.N5; ++i) first.push_back({st.D[i], st.V[i][1]});
  };
  std::vector<double> turns;
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "turning point") turns.push_back(q);
  };
  const RunResult r = ExecuteRun(run.s, services);
  ASSERT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  EXPECT_LT(carried, 1e-4);  // six digits of the table and the cubic's h^4
  ASSERT_EQ(first.size(), 21u);
  EXPECT_DOUBLE_EQ(qFirst, 1.0);
  for (const auto& [x, u] : first) EXPECT_NEAR(u, reference::LussProfile(theta, x), 1e-5) << x;
  ASSERT_EQ(turns.size(), 1u);  // the branch goes on to its fold
  EXPECT_NEAR(turns[0], reference::LussTurningPoint().lambda, 1e-3);
}

TEST(StartFrom, ReversedTheBranchGoesBackFromTheSavedPoint) {
  TaskRun run("LUSS");
  run.dialogs.SetAnswer("Continue calculations?", Answer::No);
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  run.SetValue("Methd.dat", "IPAUS", "0");
  const auto file = run.dir / "Cont_.rsl";
  const std::string text = ReadStartFile(file);
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "as saved");
    ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
    RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    services.estimates = false;
    services.onStart = [&](ProblemState& st) {
      UseSavedStart(st, SavedStartOnMesh(st, ParseSavedPoint(text, file, 1, st.NDIM, st.Nmax), reverse));
    };
    std::vector<double> q;
    hooks.onAcceptedPoint = [&](const ProblemState& st, const RunContext&) { q.push_back(st.QMOD); };
    ASSERT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
    ASSERT_GE(q.size(), 2u);
    EXPECT_DOUBLE_EQ(q[0], 1.0);
    EXPECT_EQ(q[1] < q[0], reverse);  // H8 = +1 of Methd.dat: lam increasing
  }
}

TEST(StartFrom, ARecordThatIsNotThereOrDoesNotFitIsRefused) {
  SKIP_WITHOUT_EQUATIONS();
  TaskRun run("ELASTICA");
  ASSERT_EQ(run.Run().outcome, RunOutcome::Finished);
  const auto file = run.dir / "Branch_.rsl";
  const std::pair<int, int> cases[] = {{4, 2}, {1, 3}};  // (record, NDIM)
  for (const auto& [k, NDIM] : cases) {
    SCOPED_TRACE(std::to_string(k) + ", " + std::to_string(NDIM));
    EXPECT_THROW(ReadSavedPoint(file, k, NDIM, 80), VexaError);
  }
  EXPECT_THROW(ReadSavedPoint(file, 1, 2, 20), VexaError);  // mesh beyond Nmax
  const SavedPoint p = ReadSavedPoint(file, 3, 2, 80);
  EXPECT_EQ(p.Ndel, 40);
  EXPECT_NEAR(p.QMOD, std::pow(3 * std::numbers::pi, 2), 1e-2);
}

}  // namespace
