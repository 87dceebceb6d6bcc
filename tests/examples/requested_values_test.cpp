// Solutions at requested values of the parameter besides Qsolv: LUSS at
// lam = 2 and 3 on both branches, each the discrete solution at that value
// (against the closed form), recorded in Solv_.rsl, without a pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "examples/References.h"
#include "support/TaskRun.h"
#include "support/ObserverHooks.h"

namespace {

TEST(RequestedValues, LussSolutionsAtTwoValuesOnBothBranches) {
  TaskRun run("LUSS");
  run.SetValue("Dimns.dat", "Nmax", "40");
  run.SetValue("Methd.dat", "Ndel", "40");
  run.SetValue("Methd.dat", "I9", "42");
  ASSERT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  services.requestedValues = {2.0, 3.0};
  std::vector<std::pair<double, double>> reported;  // (lam, largest error against the branch nearer)
  int atQsolv = 0;
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) != "crossing") return;
    if (q == 1.0) {
      ++atQsolv;
      return;
    }
    const ProblemState& s = run.s;
    double best = 1e300;
    for (const double theta : reference::LussThetas(q)) {
      double e = 0;
      for (int i = 1; i <= s.N5; ++i)
        e = std::max(e, std::fabs(s.Y[i][1] - reference::LussProfile(theta, s.D[i])));
      best = std::min(best, e);
    }
    reported.push_back({q, best});
  };
  const RunResult r = ExecuteRun(run.s, services);
  ASSERT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  ASSERT_EQ(reported.size(), 4u);  // 2 and 3 up the lower branch, 3 and 2 down the upper
  const double order[] = {2.0, 3.0, 3.0, 2.0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(reported[k].first, order[k]);
    EXPECT_LT(reported[k].second, 1e-4) << "crossing " << k + 1;
  }
  // The example asks at its Qsolv = 1 only.
  const auto& lines = run.dialogs.Transcript();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Continue calculations?") != std::string::npos; }),
            atQsolv);
  EXPECT_GT(atQsolv, 0);
  const std::string solv = run.Text("Solv_.rsl");
  EXPECT_NE(solv.find("Решение при lam =  2.00000E+00"), std::string::npos);
  EXPECT_NE(solv.find("Решение при lam =  3.00000E+00"), std::string::npos);
}

}  // namespace
