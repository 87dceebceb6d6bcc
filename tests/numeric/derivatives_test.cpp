// Numerical derivatives: the numeric paths against the analytic ones of the
// LUSS plug-in, and the central-difference rule on functions whose estimates
// are known in closed form (x^3 at 0: delta^2, delta^2/4, ...).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/Collocation.h"
#include "numeric/Derivatives.h"
#include "numeric/NumericFixture.h"
#include "plugin/Calls.h"

namespace {

// The assembled system: boundary rows, interval blocks, sets 1 and 2.
std::vector<double> AssembledSystem(ProblemState& s) {
  AssembleSystem(s);
  std::vector<double> all;
  const int N = s.NDIM;
  for (int r = 1; r <= N; ++r)
    for (int c = 1; c <= 2 * N + 2; ++c) all.push_back(s.BoundaryRows[r][c]);
  for (int i = 1; i <= s.Ndel; ++i) {
    for (int p = 1; p <= 3 * N * N; ++p)
      if ((p - 1) % (3 * N) < 2 * N) all.push_back(s.IntervalBlocks[i][p]);
    for (int k = 1; k <= N; ++k) {
      all.push_back(s.RhsSets[i][k]);
      all.push_back(s.RhsSets[s.N5 + i][k]);
    }
  }
  return all;
}

TEST(NumericalDerivatives, AgreeWithTheAnalyticOnesOfLuss) {
  numfix::LussTask task;
  ASSERT_TRUE(task.loaded);
  ProblemState& s = task.s;
  s.QMOD = 2.0;
  const double theta = numfix::LussTheta(2.0, false);
  for (int j = 1; j <= s.N5; ++j) {
    s.V[j][1] = numfix::LussU(theta, s.D[j]) + 0.1 * std::sin(7 * s.D[j]);
    s.V[j][2] = numfix::LussDu(theta, s.D[j]);
  }
  s.JN = 0;
  const std::vector<double> analytic = AssembledSystem(s);
  for (int jn : {1, 2, 3}) {
    SCOPED_TRACE("JN " + std::to_string(jn));
    s.JN = jn;
    const std::vector<double> numeric = AssembledSystem(s);
    ASSERT_EQ(s.ISTOP, 0);
    ASSERT_EQ(numeric.size(), analytic.size());
    for (std::size_t i = 0; i < analytic.size(); ++i)
      EXPECT_NEAR(numeric[i], analytic[i], 1e-7 * (1 + std::fabs(analytic[i]))) << "entry " << i;
  }

  // At one point: f, df/dQMOD, df/dy, and df/dt reported as 0.
  s.WorkVector[1] = 0.4;
  s.WorkVector[2] = -1.3;
  CallJacob(s, s.WorkVector, 0.3, 0.2, 0.4);
  const TD f = s.RhsValues, fq = s.RhsParDerivs;
  const TV A = s.RhsJacobian;
  DifferentiateRhs(s, 0.3, 0.2, 0.4);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_DOUBLE_EQ(s.RhsValues[k], f[k]);
    EXPECT_NEAR(s.RhsParDerivs[k], fq[k], 1e-7);
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(s.RhsJacobian[k][j], A[k][j], 1e-7);
    EXPECT_EQ(s.RhsJacobian[k][3], 0.0);
  }
  EXPECT_EQ(s.WorkVector[3], s.QMOD);
}

// f_1(y, QMOD) = y^3 (N = 1), counting the calls.
int gCalls = 0;
void CubeJaList(int32_t, VexaTD X, VexaTD, double, double, double, double* fk) {
  ++gCalls;
  *fk = X.at[1] * X.at[1] * X.at[1];
}
// f_1 = 3y + y^2 + 2 QMOD.
void QuadraticJaList(int32_t, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = 3 * X.at[1] + X.at[1] * X.at[1] + 2 * X.at[2];
}
// g_r = x_r^3 for the boundary path (N = 1: x = y(0), y(1), QMOD).
void CubeBoList(int32_t r, VexaTD X, VexaTD, double* g) {
  ++gCalls;
  *g = X.at[r] * X.at[r] * X.at[r];
}

// f_1 = sign(y) sqrt(|y|): at 0 the estimates 1/sqrt(delta) never agree.
void RootJaList(int32_t, VexaTD X, VexaTD, double, double, double, double* fk) {
  *fk = std::copysign(std::sqrt(std::fabs(X.at[1])), X.at[1]);
}

class Rule : public ::testing::Test {
 protected:
  ProblemState s;
  RunContext rc;
  void SetUp() override {
    numfix::Dimension(s, rc, 1, 4, 2);
    s.LoadedModel = MakeEntryPointModel({.BoList = CubeBoList, .JaList = CubeJaList});
    s.HDIF = 1;
    s.EXD = 0.1;
    s.HMIN = 1e-3;
    s.WorkVector[1] = 0;  // y = 0
    s.QMOD = 0;
    s.RhsJacobian[1][1] = 42;  // sentinel: kept when the derivative fails
    s.RhsParDerivs[1] = 42;
    gCalls = 0;
  }
};

TEST_F(Rule, LinearOrQuadraticGivesTheExactSlopeAtOnce) {
  s.LoadedModel = MakeEntryPointModel({.JaList = QuadraticJaList});
  s.WorkVector[1] = 2;
  s.QMOD = 0.5;
  s.EXD = 1e-9;
  s.HMIN = 0.6;  // a second comparison would stop
  DifferentiateRhs(s, 0, 0, 1);
  EXPECT_EQ(s.ISTOP, 0);
  EXPECT_NEAR(s.RhsJacobian[1][1], 7, 1e-12);
  EXPECT_NEAR(s.RhsParDerivs[1], 2, 1e-12);
  EXPECT_EQ(s.RhsValues[1], 6 + 4 + 1);
}

TEST_F(Rule, CubeAtZeroExtrapolatesToExactlyZero) {
  // Estimates 1, 1/4, 1/16, 1/64 for delta = 1, 1/2, ...; changes 3/4, 3/16,
  // 3/64: the third comparison is the first below EXD = 0.1.
  DifferentiateRhs(s, 0, 0, 1);
  EXPECT_EQ(s.ISTOP, 0);
  EXPECT_EQ(s.RhsJacobian[1][1], 0.0);
  EXPECT_EQ(s.RhsParDerivs[1], 0.0);
  // value + (4 + 2 + 2) for y + 4 for QMOD (no change in QMOD).
  EXPECT_EQ(gCalls, 1 + 8 + 4);
}

TEST_F(Rule, StopsWhenTheHalfWidthReachesHmin) {
  struct Case {
    double hmin, exd;
    int istop, calls;
  } cases[] = {
      {0.5, 0.1, StopHmin, 1 + 4},        // HMIN >= HDIF/2: no second try
      {0.7, 0.1, StopHmin, 1 + 4},
      {0.25, 0.1, StopHmin, 1 + 6},       // half-width exactly HMIN stops
      {0.2499, 0.1, 0, 1 + 8 + 4},        // just below: third comparison accepted
      {1e-3, 0.75, 0, 1 + 6 + 4},         // a change exactly EXD is not accepted
      {1e-3, 0.7500001, 0, 1 + 4 + 4},    // just above: first comparison accepted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("HMIN " + std::to_string(c.hmin) + ", EXD " + std::to_string(c.exd));
    SetUp();
    s.HMIN = c.hmin;
    s.EXD = c.exd;
    DifferentiateRhs(s, 0, 0, 1);
    EXPECT_EQ(s.ISTOP, c.istop);
    EXPECT_EQ(gCalls, c.calls);
    if (c.istop == StopHmin) {
      EXPECT_EQ(s.RhsJacobian[1][1], 42.0);
      EXPECT_EQ(s.RhsParDerivs[1], 42.0);
    } else {
      EXPECT_EQ(s.RhsJacobian[1][1], 0.0);
    }
  }
}

TEST_F(Rule, StopsAlsoWhenHminIsNotPositive) {
  // The half-width halves down to 0; with HMIN < 0 the comparison
  // delta > HMIN alone would never end the halving.
  s.LoadedModel = MakeEntryPointModel({.JaList = RootJaList});
  for (double hmin : {0.0, -1.0}) {
    SCOPED_TRACE(hmin);
    s.ISTOP = 0;
    s.HMIN = hmin;
    DifferentiateRhs(s, 0, 0, 1);
    EXPECT_EQ(s.ISTOP, StopHmin);
  }
}

TEST_F(Rule, BoundaryPathStopsWithTheRowsPartlyNew) {
  s.JN = 3;
  s.V[1][1] = 0;
  s.V[s.N5][1] = 0.5;  // g_1 = y(0)^3: fails at its first derivative
  s.HMIN = 0.5;
  for (int c = 1; c <= 4; ++c) s.BoundaryRows[1][c] = 42;
  DifferentiateBoundary(s);
  EXPECT_EQ(s.ISTOP, StopHmin);
  EXPECT_EQ(s.BoundaryRows[1][4], 0.0);   // the value g_1 was computed
  EXPECT_EQ(s.BoundaryRows[1][1], 42.0);  // its derivative was not
  EXPECT_EQ(s.WorkVector[2], 0.5);
  EXPECT_EQ(s.WorkVector[3], s.QMOD);

  // The same failure inside the assembly returns before any interval.
  s.ISTOP = 0;
  s.RhsSets[s.N5 + 1][1] = 42;
  AssembleSystem(s);
  EXPECT_EQ(s.ISTOP, StopHmin);
  EXPECT_EQ(s.RhsSets[s.N5 + 1][1], 42.0);
}

}  // namespace
