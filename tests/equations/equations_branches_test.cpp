// Branch functions (ifpos, min, max, abs, sign): the value and every
// derivative take the branch that is taken, so a branch that is not finite
// where it is not taken (the 1/t of a term whose limit at t = 0 is written
// as the other branch) never reaches the Jacobian. References are the
// branches' derivatives worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/ModelChoice.h"
#include "model/equations/EquationsModel.h"
#include "support/TaskRun.h"
#include "equations/LussTask.h"
#include "support/ObserverHooks.h"

namespace {

struct Point {
  double t, u, du, lam;
};

struct Case {
  const char* rhs;  // du' = rhs
  Point at;
  // f and its derivatives in u, du, lam, t at the point.
  double f, fu, fdu, flam, ft;
};

// The cylindrical Bratu problem u'' + u'/t + lam exp(u) = 0 with its limit
// u'' = -lam exp(u) / 2 at t = 0 written as the other branch.
const char* const kCylinder = "ifpos(t, -du/t - lam*exp(u), -lam*exp(u)/2)";

std::string File(const std::string& rhs) {
  return "u' = du\ndu' = " + rhs + "\nbc left(du) = 0\nbc right(u) = 0\n";
}

}  // namespace

TEST(BranchFunctions, ValueAndDerivativesFollowTheBranchTaken) {
  const double e3 = std::exp(0.3);
  const Case cases[] = {
      // the limit branch at t = 0: 1/t is not evaluated into anything
      {kCylinder, {0, 0.3, 0, 1.5}, -1.5 * e3 / 2, -1.5 * e3 / 2, 0, -e3 / 2, 0},
      // the regular branch beside it
      {kCylinder, {0.5, 0.3, 0.2, 1.5}, -0.4 - 1.5 * e3, -1.5 * e3, -2, -e3, 0.2 / 0.25},
      // min and max whose other argument is infinite where it loses
      {"min(u, 1/du)", {0.1, 0.3, 0, 1}, 0.3, 1, 0, 0, 0},
      {"max(u, -1/du) * lam", {0.1, 0.3, 0, 2}, 0.6, 2, 0, 0.3, 0},
      {"min(u, du^3)", {0.1, 0.3, 0.5, 1}, 0.125, 0, 0.75, 0, 0},
      // a square root of a negative number and a logarithm of 0 not taken
      {"ifpos(u, sqrt(u), lam*du)", {0.1, -1, 0.5, 2}, 1, 0, 2, 0.5, 0},
      {"ifpos(du, log(du), u^2)", {0.1, 0.3, 0, 1}, 0.09, 0.6, 0, 0, 0},
      // abs and sign on both sides of 0
      {"abs(u - du)", {0.1, 0.3, 0.5, 1}, 0.2, -1, 1, 0, 0},
      {"abs(u - du)", {0.1, 0.7, 0.5, 1}, 0.2, 1, -1, 0, 0},
      {"sign(u)*exp(du)", {0.1, -0.3, 0, 1}, -1, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rhs) + " at t = " + std::to_string(c.at.t));
    EquationsModel model("Model.eqn", File(c.rhs));
    model.Prepare(LussTask());
    TD SPar{0.0}, Y{0, c.at.u, c.at.du}, values(3), parDerivs(3);
    TV jacobian;
    jacobian.Resize(3, 4);
    model.Jacob(2, Y, SPar, c.at.t, 0, 1, c.at.lam, values, parDerivs, jacobian);
    EXPECT_DOUBLE_EQ(values[2], c.f);
    EXPECT_DOUBLE_EQ(jacobian[2][1], c.fu);
    EXPECT_DOUBLE_EQ(jacobian[2][2], c.fdu);
    EXPECT_DOUBLE_EQ(parDerivs[2], c.flam);
    EXPECT_DOUBLE_EQ(jacobian[2][3], c.ft);
    TD X{0, c.at.u, c.at.du, c.at.lam};
    EXPECT_DOUBLE_EQ(model.JaList(2, X, SPar, c.at.t, 0, 1), c.f);
  }
}

// The second derivatives of the limit branch at t = 0:
//   f = -lam e^u / 2,  sum_ij f_ij a_i b_j = -e^u/2 (lam a_u b_u + a_u b_lam + a_lam b_u).
TEST(BranchFunctions, SecondDerivativesFollowTheBranchTaken) {
  EquationsModel model("Model.eqn", File(kCylinder));
  model.Prepare(LussTask());
  TD SPar{0.0}, Y{0, 0.3, 0}, out(3);
  const TD a{0, 0.7, -1.1, 0.4}, b{0, -0.2, 0.9, 1.3};
  const double lam = 1.5;
  model.RhsSecondDerivative(2, Y, SPar, 0, lam, a, b, out);
  EXPECT_DOUBLE_EQ(out[1], 0);
  EXPECT_DOUBLE_EQ(out[2], -std::exp(0.3) / 2 * (lam * a[1] * b[1] + a[1] * b[3] + a[3] * b[1]));
}

namespace {

// LUSS's data files with Model.eqn replaced; the run's turning points and
// the result.
struct BratuRun {
  std::vector<double> turningPoints;
  RunResult result;
  std::string detail;
};

BratuRun RunCylinder(const std::string& rhs, int JN) {
  TaskRun run("LUSS");
  WriteBytes(run.dir / "LUSS" / "Model.eqn",
             File(rhs) + "aux rate = lam*exp(u)\ndiagram1 = left(u)\ndiagram2 = left(du)\n");
  run.SetValue("Methd.dat", "JN", std::to_string(JN));
  run.s.ModelFrom = ModelSource::Equations;
  EXPECT_TRUE(LoadPlugin(run.s, run.loader, run.dialogs));
  BratuRun out;
  RunServices services{run.dialogs, run.canvas, run.locale, run.loader};
  ObserverHooks hooks;
  services.observers.push_back(&hooks);
  hooks.onEvent = [&](const char* kind, double q) {
    if (std::string(kind) == "turning point") out.turningPoints.push_back(q);
  };
  out.result = ExecuteRun(run.s, services);
  out.detail = run.s.StopDetail;
  return out;
}

}  // namespace

// Its turning point is lam = 2 (u = 2 log(2 / (1 + t^2)) there), under the
// exact derivatives as under the numerical ones.
TEST(BranchFunctions, TheCylindricalBratuProblemRunsToItsTurningPoint) {
  for (int JN : {0, 1}) {
    SCOPED_TRACE("JN " + std::to_string(JN));
    const BratuRun run = RunCylinder(kCylinder, JN);
    EXPECT_EQ(run.result.outcome, RunOutcome::Finished) << run.result.error;
    ASSERT_FALSE(run.turningPoints.empty()) << run.detail;
    EXPECT_NEAR(run.turningPoints[0], 2.0, 1e-4);
  }
}

// Without the limit branch the value at t = 0 is 0/0: the message says
// where (t and the node) and which line of the file.
TEST(BranchFunctions, ANonFiniteValueIsNamedWithItsAbscissaAndLine) {
  const BratuRun run = RunCylinder("-du/t - lam*exp(u)", 0);
  EXPECT_NE(run.detail.find("returned a value that is not finite: RhsValues[2] = nan at t = 0 (node 1); "
                            "du' of Model.eqn, line 2"),
            std::string::npos)
      << run.detail;
}
