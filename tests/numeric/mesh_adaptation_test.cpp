// Mesh adaptation: splitting against Dmax within the budget Nmax - 1, the
// node of the continuation unknown, the clamp to the bounds, and the
// redistribution of the LUSS solution near its turning point against the
// continuous equidistribution of its error density.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/Collocation.h"
#include "numeric/MeshAdaptation.h"
#include "numeric/NumericFixture.h"

namespace {

// f_k = t for odd k, -t for even k: y = +-t^2/2 + c, zero trapezoid defect,
// so the monitor is 0 and cubic Hermite interpolation is exact.
void RampJacob(int32_t NDIM, VexaTD, VexaTD, double t, double, double, double, VexaTD* F,
               VexaTD* Fq, VexaTV* A) {
  for (int k = 1; k <= NDIM; ++k) {
    const double sign = k % 2 ? 1 : -1;
    F->at[k] = sign * t;
    Fq->at[k] = 0;
    for (int j = 1; j <= NDIM; ++j) A->at[k][j] = 0;
    A->at[k][NDIM + 1] = sign;
  }
}
// RampJacob that also records every abscissa and interval it is given.
struct Evaluation {
  double t, ta, tb;
};
std::vector<Evaluation> gEvaluations;
void LoggingRampJacob(int32_t NDIM, VexaTD Y, VexaTD SPar, double t, double ta, double tb,
                      double q, VexaTD* F, VexaTD* Fq, VexaTV* A) {
  gEvaluations.push_back({t, ta, tb});
  RampJacob(NDIM, Y, SPar, t, ta, tb, q, F, Fq, A);
}

double Ramp(int k, double t) { return k % 2 ? t * t / 2 : -t * t / 2 - 0.1; }

// g = y(left).
void LeftBond(int32_t NDIM, int32_t N2, int32_t, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r) {
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
    B->at[r][r] = 1;
    B->at[r][N2 + 2] = V.at[1][r];
  }
}

class Adapt : public ::testing::Test {
 protected:
  ProblemState s;
  RunContext rc;
  void Setup(int n, int nmax, const std::vector<double>& mesh, double dmax) {
    const int ndel = static_cast<int>(mesh.size()) - 1;
    numfix::Dimension(s, rc, n, nmax, ndel);
    for (int j = 1; j <= s.N5; ++j) {
      s.D[j] = mesh[j - 1];
      for (int k = 1; k <= n; ++k) s.V[j][k] = Ramp(k, s.D[j]);
    }
    s.Jacob = RampJacob;
    s.Bond = LeftBond;
    s.Dmax = dmax;
    s.I7 = 1;
  }
  std::vector<double> Mesh() const { return std::vector<double>(s.D.begin() + 1, s.D.begin() + s.N5 + 1); }
};

TEST_F(Adapt, SplitsIntervalsOfDmaxAndLongerWithinTheBudget) {
  struct Case {
    const char* what;
    std::vector<double> mesh;
    double dmax;
    int nmax, i9, j9;
    std::vector<double> expected;
    int expectedI9;
  } cases[] = {
      {"exactly Dmax: halves", {0, 1}, 1.0, 10, 1, 1, {0, 0.5, 1}, 1},
      {"2.5 Dmax: three pieces", {0, 1}, 0.4, 10, 2, 1, {0, 1.0 / 3, 2.0 / 3, 1}, 4},
      {"3 Dmax, then exactly Dmax", {0, 0.75, 1}, 0.25, 10, 2, 1,
       {0, 0.1875, 0.375, 0.5625, 0.75, 0.875, 1}, 5},
      {"1.5 Dmax, then 2.5 Dmax", {0, 0.375, 1}, 0.25, 10, 3, 1,
       {0, 0.1875, 0.375, 0.375 + 0.625 / 3, 0.375 + 2 * 0.625 / 3, 1}, 6},
      {"first split over Nmax - 1: nothing split", {0, 0.8, 1}, 0.15, 7, 3, 1, {0, 0.8, 1}, 3},
      {"second split over Nmax - 1", {0, 0.8, 1}, 0.15, 8, 3, 1,
       {0, 0.8 / 6, 1.6 / 6, 2.4 / 6, 3.2 / 6, 4.0 / 6, 0.8, 1}, 8},
      {"both fit: Ndel = Nmax - 1", {0, 0.8, 1}, 0.15, 9, 4, 0,
       {0, 0.8 / 6, 1.6 / 6, 2.4 / 6, 3.2 / 6, 4.0 / 6, 0.8, 0.9, 1}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup(1, c.nmax, c.mesh, c.dmax);
    s.I9 = c.i9;
    s.J9 = c.j9;
    AdaptMesh(s);
    const int ndel = static_cast<int>(c.expected.size()) - 1;
    ASSERT_EQ(s.Ndel, ndel);
    EXPECT_EQ(s.N5, ndel + 1);
    EXPECT_EQ(s.N6, 2 * ndel + 2);
    EXPECT_LE(s.Ndel, s.Nmax - 1);
    EXPECT_EQ(s.I9, c.expectedI9);
    for (int j = 1; j <= s.N5; ++j) {
      EXPECT_NEAR(s.D[j], c.expected[j - 1], 1e-15) << "node " << j;
      EXPECT_NEAR(s.V[j][1], Ramp(1, s.D[j]), 1e-15) << "node " << j;
    }
  }
}

TEST_F(Adapt, ClampsTheInterpolatedValuesToTheBounds) {
  Setup(2, 10, {0, 1}, 0.3);  // four pieces
  s.Ql[1] = 0.02;
  s.Qr[1] = 0.3;
  s.Ql[2] = -1;
  s.Qr[2] = -0.2;
  AdaptMesh(s);
  ASSERT_EQ(s.Ndel, 4);
  for (int j = 1; j <= s.N5; ++j)
    for (int k = 1; k <= 2; ++k)
      EXPECT_NEAR(s.V[j][k], std::fmin(std::fmax(Ramp(k, s.D[j]), s.Ql[k]), s.Qr[k]), 1e-15);
  EXPECT_EQ(s.V[1][1], 0.02);
  EXPECT_EQ(s.V[5][1], 0.3);
  EXPECT_EQ(s.V[1][2], -0.2);
}

// A monitor without defect has no direction to move the nodes in: equi-
// distributing it would put every interior node onto D[2] (and the solution
// with them), so the mesh and the values stay as they are.
TEST_F(Adapt, ZeroMonitorKeepsTheMeshAndTheValues) {
  const std::vector<double> mesh = {0, 0.1, 0.5, 0.75, 1};
  Setup(2, 10, mesh, 10.0);
  s.I9 = 4;
  s.J9 = 1;
  AdaptMesh(s);
  EXPECT_EQ(Mesh(), mesh);
  for (int j = 1; j <= s.N5; ++j)
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(s.V[j][k], Ramp(k, mesh[j - 1])) << j << "," << k;
  EXPECT_EQ(s.I9, 4);
}

TEST_F(Adapt, EvaluatesEveryNodeWithAMeshIntervalAroundIt) {
  // The last node has no interval to its right: it gets the last interval,
  // never the scratch entry D[N5+1].
  Setup(1, 10, {0, 0.25, 0.5, 1}, 10.0);
  s.D[s.N5 + 1] = 99;
  s.Jacob = LoggingRampJacob;
  gEvaluations.clear();
  AdaptMesh(s);
  ASSERT_EQ(gEvaluations.size(), 4u);  // every node; the monitor is 0, so none moves
  EXPECT_EQ(gEvaluations[3].t, 1.0);
  EXPECT_EQ(gEvaluations[3].ta, 0.5);
  EXPECT_EQ(gEvaluations[3].tb, 1.0);
  for (const Evaluation& e : gEvaluations) {
    EXPECT_LE(e.ta, e.t);
    EXPECT_LE(e.t, e.tb);
    EXPECT_LE(e.tb, 1.0);
  }
}

TEST_F(Adapt, RunsInTheAssemblyAfterARestartOnly) {
  Setup(1, 10, {0, 1}, 0.6);
  s.N7 = 2;
  s.RestartMark = 2;
  s.I0 = 1;  // not the first iteration of the point
  AssembleSystem(s);
  EXPECT_EQ(s.Ndel, 1);
  s.I0 = 0;
  AssembleSystem(s);
  EXPECT_EQ(s.Ndel, 2);
  // The system is assembled on the new mesh: interval 2 is [0.5, 1].
  EXPECT_NEAR(s.RhsSets[s.N5 + 2][1], 0.0, 1e-15);
}

TEST(AdaptLuss, ConcentratesNodesWhereTheUpperBranchSolutionCurves) {
  numfix::LussTask task;
  ASSERT_TRUE(task.loaded);
  ProblemState& s = task.s;
  const int ndel = 20;
  s.Ndel = ndel;
  s.N5 = ndel + 1;
  s.N6 = 2 * s.N5;
  s.I9 = ndel + 2;
  s.J9 = 0;
  s.I7 = 1;
  s.QMOD = 3.5;
  const double theta = numfix::LussTheta(3.5, true);
  ASSERT_NEAR(theta, std::sqrt(7.0) * std::cosh(theta / 4), 1e-12);
  for (int j = 1; j <= s.N5; ++j) {
    s.D[j] = static_cast<double>(j - 1) / ndel;
    s.V[j][1] = numfix::LussU(theta, s.D[j]);
    s.V[j][2] = numfix::LussDu(theta, s.D[j]);
  }
  AdaptMesh(s);
  ASSERT_EQ(s.Ndel, ndel);  // no interval reaches Dmax = 0.2
  EXPECT_EQ(s.I9, ndel + 2);

  // The monitor density of component 1 is |u''''|^(1/4) with
  // u'''' = -lam e^u (u'' + u'^2), u'' = -lam e^u. Its equidistribution on a
  // fine grid is the reference.
  auto density = [&](double x) {
    const double e = 3.5 * std::exp(numfix::LussU(theta, x)), du = numfix::LussDu(theta, x);
    return std::pow(std::fabs(e * (-e + du * du)), 0.25);
  };
  const int fine = 200000;
  std::vector<double> cumulative(fine + 1, 0.0);
  for (int i = 1; i <= fine; ++i)
    cumulative[i] = cumulative[i - 1] + 0.5 * (density((i - 1.0) / fine) + density(1.0 * i / fine)) / fine;
  int i = 0;
  for (int k = 1; k < ndel; ++k) {
    const double target = cumulative[fine] * k / ndel;
    while (cumulative[i + 1] < target) ++i;
    const double x = (i + (target - cumulative[i]) / (cumulative[i + 1] - cumulative[i])) / fine;
    EXPECT_NEAR(s.D[k + 1], x, 0.01) << "node " << k + 1;
  }
  // Denser in the middle, where |u''| is largest, than the uniform mesh.
  for (int j = 1; j <= ndel; ++j) {
    EXPECT_LT(s.D[j], s.D[j + 1]);
    if (s.D[j] >= 0.4 && s.D[j + 1] <= 0.6) {
      EXPECT_LT(s.D[j + 1] - s.D[j], 0.9 / ndel);
    }
  }
  // The solution carried over by interpolation.
  for (int j = 1; j <= s.N5; ++j) {
    EXPECT_NEAR(s.V[j][1], numfix::LussU(theta, s.D[j]), 1e-4) << "node " << j;
    EXPECT_NEAR(s.V[j][2], numfix::LussDu(theta, s.D[j]), 1e-3) << "node " << j;
  }
}

}  // namespace
