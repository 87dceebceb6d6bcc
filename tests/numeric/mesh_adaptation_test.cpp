// Mesh adaptation: splitting against Dmax within the budget Nmax - 1, the
// discretization indicator and the halving of the intervals that exceed a
// tolerance, the node of the continuation unknown, the clamp to the bounds, and the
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
    UseJacob(RampJacob);
    s.Dmax = dmax;
    s.I7 = 1;
  }
  // The model: jacob with the boundary condition LeftBond.
  void UseJacob(VexaJacobFn jacob) {
    s.LoadedModel = MakeEntryPointModel({.Bond = LeftBond, .Jacob = jacob});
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

// y = t^4 has the fourth divided difference 1 over any five nodes, so the
// indicator of interval i is h_i^4 / (16 Ys) exactly; y = t^3 has none.
TEST_F(Adapt, IndicatorIsTheFourthDerivativeTermOfEachInterval) {
  const std::vector<double> mesh = {0, 0.1, 0.25, 0.3, 0.5, 0.8, 1.0};
  Setup(2, 20, mesh, 10.0);
  s.Ys[1] = 2;
  s.Ys[2] = 1;
  for (int j = 1; j <= s.N5; ++j) {
    s.V[j][1] = std::pow(s.D[j], 4) + 3 * s.D[j];
    s.V[j][2] = std::pow(s.D[j], 3);
  }
  for (int i = 1; i <= s.Ndel; ++i) {
    const double h = mesh[i] - mesh[i - 1];
    EXPECT_NEAR(IntervalIndicator(s, s.V, i, 1), std::pow(h, 4) / 32, 1e-12) << i;
    EXPECT_NEAR(IntervalIndicator(s, s.V, i, 2), 0, 1e-12) << i;
  }
  const IndicatorPeak p = MeshIndicator(s, s.V);
  EXPECT_EQ(p.interval, 5);  // the longest, 0.5..0.8
  EXPECT_EQ(p.component, 1);
  Setup(1, 20, {0, 0.5, 0.7, 1}, 10.0);  // fewer than five nodes: no indicator
  EXPECT_EQ(MeshIndicator(s, s.V).value, 0);
}

// With a Tolerance between the indicators of the longest interval (0.3^4/16)
// and the others (at most 0.2^4/16), only that interval is halved, its
// midpoint on the cubic with the slopes f (here f = t); without a Tolerance,
// or without room in Nmax - 1, nothing changes.
TEST_F(Adapt, HalvesOnlyTheIntervalsOverTheTolerance) {
  const std::vector<double> mesh = {0, 0.1, 0.25, 0.3, 0.5, 0.8, 1.0};
  const struct {
    double tolerance;
    int nmax;
    bool split;
  } cases[] = {{2e-4, 20, true}, {0, 20, false}, {2e-4, 7, false}, {1e-3, 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("tolerance " + std::to_string(c.tolerance) + ", Nmax " + std::to_string(c.nmax));
    Setup(1, c.nmax, mesh, 10.0);
    s.Ys[1] = 1;
    for (int j = 1; j <= s.N5; ++j) s.V[j][1] = std::pow(s.D[j], 4);
    s.Tolerance = c.tolerance;
    s.I9 = 6;
    s.J9 = 1;
    AdaptMesh(s);
    std::vector<double> expected = mesh;
    if (c.split) expected.insert(expected.begin() + 5, 0.65);
    ASSERT_EQ(Mesh().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(Mesh()[k], expected[k], 1e-15) << k;
    EXPECT_EQ(s.N5, static_cast<int>(expected.size()));
    EXPECT_EQ(s.I9, c.split ? 7 : 6);  // the node at x = 0.8 follows its abscissa
    for (int j = 1; j <= s.N5; ++j) {
      const double x = s.D[j];
      const double y = x == 0.65 ? (std::pow(0.5, 4) + std::pow(0.8, 4)) / 2 + 0.3 / 8 * (0.5 - 0.8)
                                 : std::pow(x, 4);
      EXPECT_NEAR(s.V[j][1], y, 1e-15) << j;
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
  UseJacob(LoggingRampJacob);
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

// f = g(t) whatever y is, so that f' = g'(t) and the monitor of the
// redistribution is known in closed form.
struct Shape {
  const char* what;
  double (*g)(double);
  double (*dg)(double);
};
const Shape* gShape = nullptr;
void ShapeJacob(int32_t, VexaTD, VexaTD, double t, double, double, double, VexaTD* F, VexaTD* Fq,
                VexaTV* A) {
  F->at[1] = gShape->g(t);
  Fq->at[1] = 0;
  A->at[1][1] = 0;
  A->at[1][2] = gShape->dg(t);
}

// The redistributed mesh as the rule states it, each node searched for from
// the first interval on: the reference for the search of AdaptMesh.
std::vector<double> RedistributedByRestartingSearch(const std::vector<double>& t, const Shape& f) {
  const int ndel = static_cast<int>(t.size()) - 1;
  std::vector<double> M(ndel + 2, 0.0), D(ndel + 2, 0.0);  // 1-based like the state
  for (int i = 1; i <= ndel + 1; ++i) D[i] = t[i - 1];
  for (int i = 1; i <= ndel; ++i) {
    const double h = D[i + 1] - D[i];
    const double e = f.g(D[i]) - f.g(D[i + 1]) + 0.5 * h * (f.dg(D[i]) + f.dg(D[i + 1]));
    M[i + 1] = M[i] + std::sqrt(std::sqrt(12 * h * std::fabs(e)));
  }
  if (!(M[ndel + 1] > 1e-7)) return t;  // a monitor without defect keeps the mesh
  const double step = M[ndel + 1] / ndel;
  std::vector<double> mesh = {D[1]};
  for (int n = 1; n <= ndel - 1; ++n) {
    const double target = step * n;
    int j = 1;
    while (j < ndel && !(M[j] <= target && target <= M[j + 1])) ++j;
    const double dm = M[j + 1] - M[j];
    const double theta = dm > 1e-7 ? std::fmin((target - M[j]) / dm, 1.0) : 1.0;
    mesh.push_back(std::fmin(D[j] + (D[j + 1] - D[j]) * theta, D[j + 1]));
  }
  mesh.push_back(D[ndel + 1]);
  return mesh;
}

TEST_F(Adapt, RedistributionMatchesTheSearchFromTheFirstIntervalForEveryNode) {
  static const Shape shapes[] = {
      {"cubic", [](double x) { return x * x * x; }, [](double x) { return 3 * x * x; }},
      {"layer at the right end", [](double x) { return std::exp(60 * x); },
       [](double x) { return 60 * std::exp(60 * x); }},
      {"interior layer", [](double x) { return std::tanh(80 * (x - 0.5)); },
       [](double x) { return 80 / std::pow(std::cosh(80 * (x - 0.5)), 2); }},
      // Linear in the middle: no defect there, the monitor is flat.
      {"flat middle",
       [](double x) { return x < 0.4 ? std::pow(x - 0.4, 3) : x > 0.6 ? std::pow(x - 0.6, 3) : 0.0; },
       [](double x) { return x < 0.4 ? 3 * std::pow(x - 0.4, 2) : x > 0.6 ? 3 * std::pow(x - 0.6, 2) : 0.0; }},
      {"flat start", [](double x) { return x < 0.7 ? 0.0 : std::pow(x - 0.7, 3); },
       [](double x) { return x < 0.7 ? 0.0 : 3 * std::pow(x - 0.7, 2); }},
      // A monitor of about 1.6e-6 in all, so that on the finer meshes every
      // increment is below 1e-7: each node goes to an interval's right end.
      {"tiny", [](double x) { return 1e-24 * x * x * x; }, [](double x) { return 3e-24 * x * x; }},
  };
  std::vector<std::vector<double>> meshes = {{0, 0.2, 0.3, 0.5, 0.55, 0.9, 1}};
  for (int ndel : {40, 333}) {
    std::vector<double> mesh;
    for (int j = 0; j <= ndel; ++j) mesh.push_back(std::pow(static_cast<double>(j) / ndel, 1.3));
    meshes.push_back(mesh);
  }
  for (const Shape& shape : shapes) {
    for (const auto& mesh : meshes) {
      SCOPED_TRACE(std::string(shape.what) + ", Ndel = " + std::to_string(mesh.size() - 1));
      Setup(1, 1000, mesh, 10.0);
      gShape = &shape;
      UseJacob(ShapeJacob);
      AdaptMesh(s);
      EXPECT_EQ(Mesh(), RedistributedByRestartingSearch(mesh, shape));
    }
  }
}

// The splitting as the rule states it, one interval after the other from
// the left, each split inserting its nodes into the arrays at once: the
// reference for the splitting of AdaptMesh. D, V, F (f at the nodes) are
// 1-based.
struct SplitMesh {
  std::vector<double> D;
  std::vector<std::vector<double>> V, F;
};
void SplitOneByOne(SplitMesh& m, double dmax, int nmax) {
  int ndel = static_cast<int>(m.D.size()) - 2;
  int i = 1;
  while (i <= ndel) {
    const double h = m.D[i + 1] - m.D[i];
    if (h < dmax) {
      ++i;
      continue;
    }
    const std::size_t n = m.V[i].size();
    std::vector<double> p(n), q(n);
    for (std::size_t k = 1; k < n; ++k) {
      p[k] = h * m.F[i][k] - m.V[i + 1][k] + m.V[i][k];
      q[k] = m.V[i + 1][k] - m.V[i][k] - h * m.F[i + 1][k];
    }
    const double pieces = std::trunc(h / dmax);
    if (!(pieces >= 1) || ndel + pieces > nmax - 1) return;
    const int count = static_cast<int>(pieces);
    m.D.insert(m.D.begin() + i + 1, count, 0.0);
    m.V.insert(m.V.begin() + i + 1, count, std::vector<double>(n));
    m.F.insert(m.F.begin() + i + 1, count, std::vector<double>(n));
    for (int c = 1; c <= count; ++c) {
      m.D[i + c] = m.D[i] + c * (h / (count + 1));
      const double theta = static_cast<double>(c) / (count + 1);
      for (std::size_t k = 1; k < n; ++k)
        m.V[i + c][k] = (1 - theta) * m.V[i][k] + theta * m.V[i + 1 + count][k] +
                        (1 - theta) * theta * ((1 - theta) * p[k] + theta * q[k]);
    }
    ndel += count;
    i += count + 1;
  }
}

TEST_F(Adapt, SplittingMatchesTheRuleAppliedOneIntervalAfterTheOther) {
  static const Shape cubic = {"cubic", [](double x) { return x * x * x; },
                              [](double x) { return 3 * x * x; }};
  std::vector<double> uniform, graded;
  for (int j = 0; j <= 60; ++j) uniform.push_back(j / 60.0);
  for (int j = 0; j <= 50; ++j) graded.push_back(std::pow(j / 50.0, 1.3));
  struct Case {
    const char* what;
    std::vector<double> mesh;
    double dmax;
    int nmax;
  } cases[] = {
      {"many intervals split once or twice", uniform, 0.011, 1000},
      {"graded mesh, pieces of every count", graded, 0.004, 1000},
      {"the budget ends the splitting half-way", graded, 0.004, 120},
      {"one interval into a thousand", {0, 1}, 0.000999, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The redistributed mesh with f at its nodes: AdaptMesh without splitting.
    Setup(1, c.nmax, c.mesh, 1e30);
    gShape = &cubic;
    UseJacob(ShapeJacob);
    AdaptMesh(s);
    SplitMesh expected;
    for (int j = 0; j <= s.N5; ++j) {
      expected.D.push_back(s.D[j]);
      expected.V.push_back({0.0, s.V[j][1]});
      expected.F.push_back({0.0, s.YDot[j][1]});
    }
    SplitOneByOne(expected, c.dmax, c.nmax);

    Setup(1, c.nmax, c.mesh, c.dmax);
    UseJacob(ShapeJacob);
    AdaptMesh(s);
    ASSERT_EQ(s.N5, static_cast<int>(expected.D.size()) - 1);
    EXPECT_LT(s.Ndel, c.nmax);
    for (int j = 1; j <= s.N5; ++j) {
      ASSERT_EQ(s.D[j], expected.D[j]) << "node " << j;
      ASSERT_EQ(s.V[j][1], expected.V[j][1]) << "node " << j;
    }
  }
  EXPECT_EQ(s.Ndel, 1002);  // the last case: trunc(1/0.000999) = 1001 pieces more
}

TEST(AdaptLuss, ConcentratesNodesWhereTheUpperBranchSolutionCurves) {
  numfix::LussTask task;
  ASSERT_TRUE(task.loaded);
  ProblemState& s = task.s;
  const int ndel = 20;
  SetMeshCount(s, ndel);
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
