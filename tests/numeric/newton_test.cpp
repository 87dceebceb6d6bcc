// Newton passes (assembly and block solve) on the task LUSS,
// u'' + lam e^u = 0, u(0) = u(1) = 0: the correction and the tangent at the
// starting point, the first correction from u = 0 against the closed form of
// the linearized problem, and quadratic convergence to the closed-form branch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "numeric/NumericFixture.h"

namespace {

// One pass: assemble, solve, and apply the correction (V -= dV, QMOD -= dQ).
// Returns the max-norm of the correction.
double NewtonPass(ProblemState& s) {
  AssembleSystem(s);
  SolveBlockSystem(s);
  double norm = 0;
  for (int j = 1; j <= s.N5; ++j)
    for (int k = 1; k <= s.NDIM; ++k) {
      norm = std::fmax(norm, std::fabs(s.RhsSets[s.N5 + j][k]));
      s.V[j][k] -= s.RhsSets[s.N5 + j][k];
    }
  s.QMOD -= s.WorkVector[s.N2 + 1];
  return std::fmax(norm, std::fabs(s.WorkVector[s.N2 + 1]));
}

TEST(LussNewton, StartingPointHasNoCorrectionAndThePolynomialTangent) {
  numfix::LussTask task;
  ASSERT_TRUE(task.loaded);
  ProblemState& s = task.s;
  ASSERT_EQ(s.QMOD, 0.0);
  ASSERT_EQ(s.I9, s.Ndel + 2);
  s.SolutionCount = 2;
  AssembleSystem(s);
  SolveBlockSystem(s);
  // At lam = 0 the branch's derivative w = du/dlam solves w'' = -1: w =
  // x(1-x)/2, which the scheme reproduces; the tangent is -(w, w').
  for (int j = 1; j <= s.N5; ++j) {
    const double x = s.D[j];
    SCOPED_TRACE(x);
    EXPECT_EQ(s.RhsSets[s.N5 + j][1], 0.0);
    EXPECT_EQ(s.RhsSets[s.N5 + j][2], 0.0);
    EXPECT_NEAR(s.RhsSets[s.N6 + j][1], -x * (1 - x) / 2, 1e-12);  // rounding and pivot nudges
    EXPECT_NEAR(s.RhsSets[s.N6 + j][2], -(0.5 - x), 1e-12);
  }
  EXPECT_EQ(s.WorkVector[s.N2 + 1], 0.0);
  EXPECT_EQ(s.WorkVector[s.N2 + 2], -1.0);
}

TEST(LussNewton, ConvergesQuadraticallyToTheClosedForm) {
  struct Case {
    const char* what;
    int i9, j9;  // continuation unknown held fixed (node 6 is x = 1/2)
  } cases[] = {{"QMOD fixed at 1", 12, 0}, {"u(1/2) fixed", 6, 1}};
  const double lam = 1.0, theta = numfix::LussTheta(lam, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    numfix::LussTask task;
    ASSERT_TRUE(task.loaded);
    ProblemState& s = task.s;
    s.I9 = c.i9;
    s.J9 = c.j9;
    if (c.j9 == 0) {
      s.QMOD = lam;
    } else {
      s.QMOD = 0.5;
      s.V[c.i9][c.j9] = numfix::LussU(theta, 0.5);
    }

    std::vector<double> norms;
    norms.push_back(NewtonPass(s));
    if (c.j9 == 0) {
      // From u = 0 the first iterate solves u'' + lam u = -lam: u = cos(kx)
      // + tan(k/2) sin(kx) - 1 with k = sqrt(lam), up to the O(h^4) error.
      const double k = std::sqrt(lam), t = std::tan(k / 2);
      EXPECT_LT(numfix::MaxDeviation(s,
                                     [&](int j, int comp) {
                                       const double x = s.D[j];
                                       return comp == 1 ? std::cos(k * x) + t * std::sin(k * x) - 1
                                                        : k * (t * std::cos(k * x) - std::sin(k * x));
                                     }),
                1e-5);
    }
    for (int pass = 2; pass <= 8; ++pass) norms.push_back(NewtonPass(s));
    for (std::size_t p = 0; p + 1 < norms.size() && norms[p] > 1e-7; ++p)
      EXPECT_LE(norms[p + 1], norms[p] * norms[p]) << "pass " << p + 2;
    EXPECT_LT(norms.back(), 1e-13);
    EXPECT_NEAR(s.QMOD, lam, 1e-5);
    EXPECT_LT(numfix::MaxDeviation(s,
                                   [&](int j, int comp) {
                                     return comp == 1 ? numfix::LussU(theta, s.D[j])
                                                      : numfix::LussDu(theta, s.D[j]);
                                   }),
              1e-5);
  }
}

}  // namespace
