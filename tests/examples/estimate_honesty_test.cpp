// The error estimates of the turning points, checked against independent
// references: LUSS's closed form lam* at 10, 20, 40 and 80 intervals on the
// uniform mesh (no restart, so no adaptation) and on the adapted mesh (the
// example's restarts), ZERNO_P and REACTOR against their shooting references
// (References.h, accurate to 1e-10 in the parameter). For each turning point
// of the run, with c its value on the run's mesh, the estimate e must lie
// within a factor of 3 of the true error c - ref, and the improved value
// (Richardson) must be at least 10 times closer to ref than c.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "examples/References.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

// The estimates of a whole run's turning points.
std::vector<EventEstimate> TurningPointEstimates(TaskRun& run) {
  std::vector<EventEstimate> turns;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  hooks.onEstimate = [&](const EventEstimate& e) {
    if (e.kind == "turning point") turns.push_back(e);
  };
  EXPECT_EQ(ExecuteRun(run.s, services).outcome, RunOutcome::Finished);
  return turns;
}

void ExpectHonest(const EventEstimate& e, double ref) {
  ASSERT_TRUE(e.available) << e.failure;
  ASSERT_EQ(e.count, 1);
  const EstimatedValue& v = e.values[0];
  const double error = v.value - ref;
  SCOPED_TRACE("value " + std::to_string(v.value) + ", error " + std::to_string(error) +
               ", estimate " + std::to_string(v.estimate) + ", improved error " +
               std::to_string(v.improved - ref));
  EXPECT_GT(v.estimate / error, 1.0 / 3);
  EXPECT_LT(v.estimate / error, 3.0);
  EXPECT_LT(std::fabs(v.improved - ref), std::fabs(error) / 10);
}

TEST(EstimateHonesty, LussTurningPointOnUniformAndAdaptedMeshes) {
  const double lamStar = reference::LussTurningPoint().lambda;
  for (const bool adapted : {false, true})
    for (const int Ndel : {10, 20, 40, 80}) {
      SCOPED_TRACE(std::string(adapted ? "adapted" : "uniform") + " mesh, Ndel = " +
                   std::to_string(Ndel));
      TaskRun run("LUSS");
      run.SetValue("Dimns.dat", "Nmax", std::to_string(std::max(40, Ndel)));
      run.SetValue("Methd.dat", "Ndel", std::to_string(Ndel));
      run.SetValue("Methd.dat", "I9", std::to_string(Ndel + 2));
      if (!adapted) run.SetValue("Methd.dat", "E4", "1E30");
      const std::vector<EventEstimate> turns = TurningPointEstimates(run);
      ASSERT_EQ(turns.size(), 1u);
      ExpectHonest(turns[0], lamStar);
    }
}

TEST(EstimateHonesty, ZernoAndReactorTurningPoints) {
  const reference::ZernoTurns zerno = reference::ZernoTurningPoints();
  const reference::ReactorTurns reactor = reference::ReactorTurningPoints();
  struct Case {
    const char* task;
    int Ndel;
    double ref[2];
  } cases[] = {
      {"ZERNO_P", 10, {zerno.turn[0].phi, zerno.turn[1].phi}},
      {"ZERNO_P", 20, {zerno.turn[0].phi, zerno.turn[1].phi}},
      {"REACTOR", 20, {reactor.turn[0].Da, reactor.turn[1].Da}},
      {"REACTOR", 40, {reactor.turn[0].Da, reactor.turn[1].Da}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + ", Ndel = " + std::to_string(c.Ndel));
    TaskRun run(c.task);
    run.SetValue("Methd.dat", "Ndel", std::to_string(c.Ndel));
    run.SetValue("Methd.dat", "I9", std::to_string(c.Ndel + 2));
    const std::vector<EventEstimate> turns = TurningPointEstimates(run);
    ASSERT_EQ(turns.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "ignition" : "extinction");
      ExpectHonest(turns[k], c.ref[k]);
    }
  }
}

}  // namespace
