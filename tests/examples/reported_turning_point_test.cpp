// The turning points a run reports are the discrete folds of its own mesh:
// their error against the independent references (LUSS's closed form,
// ZERNO_P's shooting, References.h) falls as h^4 with the mesh and does not
// depend on the continuation step that happened to straddle the fold, while
// the point the interpolant located does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "examples/References.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// The corrections of a whole run's turning points (q reported, q located).
std::vector<EventCorrection> TurningPoints(TaskRun& run) {
  std::vector<EventCorrection> turns;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.estimates = false;
  std::vector<double> reported;
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "turning point") reported.push_back(q);
  };
  hooks.onCorrection = [&](const EventCorrection& c) {
    if (c.kind == "turning point") turns.push_back(c);
  };
  EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  EXPECT_EQ(reported.size(), turns.size());
  for (std::size_t k = 0; k < turns.size() && k < reported.size(); ++k) {
    EXPECT_TRUE(turns[k].corrected) << turns[k].failure;
    EXPECT_EQ(turns[k].q, reported[k]);
  }
  return turns;
}

// LUSS on a uniform mesh of Ndel intervals (no restart: E4 huge), step factor E3.
std::vector<EventCorrection> Luss(int Ndel, const std::string& E3) {
  TaskRun run("LUSS");
  run.SetValue("Dimns.dat", "Nmax", std::to_string(std::max(40, Ndel)));
  run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
  run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
  run.SetValue("Methd.dat", "E3", E3);
  run.SetValue("Methd.dat", "E4", "1E30");
  return TurningPoints(run);
}

TEST(ReportedTurningPoint, LussAtThousandIntervalsIsTheFoldWhateverTheStep) {
  const double lamStar = reference::LussTurningPoint().lambda;
  for (const char* E3 : {"1.0", "4.0", "16.0"}) {
    SCOPED_TRACE(std::string("E3 = ") + E3);
    TaskRun run("LUSS");  // the example's own restarts and adapted mesh
    run.SetValue("Dimns.dat", "Nmax", "1000");
    run.SetValue("Methd.dat", "Ndel", "1000");
    run.SetValue("Methd.dat", "I9", "1002");
    run.SetValue("Methd.dat", "E3", E3);
    const std::vector<EventCorrection> turns = TurningPoints(run);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_NEAR(turns[0].q, lamStar, 1e-11);
  }
}

TEST(ReportedTurningPoint, LussErrorFallsAsFourthPowerOfTheMeshAndNotWithTheStep) {
  const double lamStar = reference::LussTurningPoint().lambda;
  double previous = 0;
  for (const int Ndel : {10, 20, 40, 80}) {
    SCOPED_TRACE("Ndel = " + std::to_string(Ndel));
    const std::vector<EventCorrection> small = Luss(Ndel, "1.0"), large = Luss(Ndel, "16.0");
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(large.size(), 1u);
    const double error = small[0].q - lamStar;
    // The same discrete fold from either step, though the located points differ.
    EXPECT_NEAR(large[0].q, small[0].q, 1e-12 + 1e-3 * std::fabs(error));
    EXPECT_GT(std::fabs(large[0].located - small[0].located), 1e-3 * std::fabs(error));
    if (previous != 0) {
      EXPECT_GT(previous / error, 14.0);
      EXPECT_LT(previous / error, 18.0);
    }
    previous = error;
  }
}

TEST(ReportedTurningPoint, ZernoBothTurnsConvergeAtFourthOrder) {
  const reference::ZernoTurns ref = reference::ZernoTurningPoints();
  double previous[2] = {0, 0};
  for (const int Ndel : {20, 40}) {
    SCOPED_TRACE("Ndel = " + std::to_string(Ndel));
    TaskRun run("ZERNO_P");
    run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
    run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
    const std::vector<EventCorrection> turns = TurningPoints(run);
    ASSERT_EQ(turns.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      const double error = turns[k].q - ref.turn[k].phi;
      EXPECT_LT(std::fabs(error), std::fabs(turns[k].located - ref.turn[k].phi)) << k;
      // The example adapts its mesh at restarts, so the two meshes are not
      // exact halvings of each other: an observed order between 3 and 5.
      if (previous[k] != 0) {
        EXPECT_GT(previous[k] / error, 8.0) << k;
        EXPECT_LT(previous[k] / error, 32.0) << k;
      }
      previous[k] = error;
    }
  }
}

}  // namespace
