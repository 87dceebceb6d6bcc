// Assembly of the Hermite-Simpson equations: closed forms for polynomial
// right-hand sides, the evaluation points, the whole Jacobian against finite
// differences of the assembled residual, and one Newton correction of a
// linear problem solving the discrete equations exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "numeric/NumericFixture.h"

namespace {

// The state the test models read QMOD from (Bond is not given it).
const ProblemState* gModel = nullptr;

// Every right-hand-side evaluation: t, ta, tb.
struct Evaluation {
  double t, ta, tb;
};
std::vector<Evaluation> gEvaluations;

// f = t^2 in every component (N = 1 in the tests), logging each call.
void SquareJacob(int32_t NDIM, VexaTD, VexaTD, double t, double ta, double tb, double,
                 VexaTD* F, VexaTD* Fq, VexaTV* A) {
  gEvaluations.push_back({t, ta, tb});
  for (int k = 1; k <= NDIM; ++k) {
    F->at[k] = t * t;
    Fq->at[k] = 0;
    for (int j = 1; j <= NDIM; ++j) A->at[k][j] = 0;
    A->at[k][NDIM + 1] = 2 * t;
  }
}

// f = 0.
void ZeroJacob(int32_t NDIM, VexaTD, VexaTD, double, double, double, double, VexaTD* F,
               VexaTD* Fq, VexaTV* A) {
  for (int k = 1; k <= NDIM; ++k) {
    F->at[k] = 0;
    Fq->at[k] = 0;
    for (int j = 1; j <= NDIM + 1; ++j) A->at[k][j] = 0;
  }
}

// g = y(left) - y(right) component by component (no QMOD).
void PeriodicBond(int32_t NDIM, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  for (int r = 1; r <= NDIM; ++r) {
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
    B->at[r][r] = 1;
    B->at[r][NDIM + r] = -1;
    B->at[r][N2 + 2] = V.at[1][r] - V.at[N5][r];
  }
}

// A nonlinear model with N = 3, lam = QMOD:
//   f1 = y2 + lam sin(t) y1,  f2 = -lam exp(y1) + t y3,  f3 = y1 y2 - cos(lam t)
//   g1 = y1(0) - lam,  g2 = y2(0) y1(1) + y3(1),  g3 = y3(0) - lam^2 y2(1)
void NonlinearJacob(int32_t, VexaTD Y, VexaTD, double t, double, double, double lam, VexaTD* F,
                    VexaTD* Fq, VexaTV* A) {
  const double y1 = Y.at[1], y2 = Y.at[2], y3 = Y.at[3], e = std::exp(y1);
  F->at[1] = y2 + lam * std::sin(t) * y1;
  F->at[2] = -lam * e + t * y3;
  F->at[3] = y1 * y2 - std::cos(lam * t);
  Fq->at[1] = std::sin(t) * y1;
  Fq->at[2] = -e;
  Fq->at[3] = t * std::sin(lam * t);
  double a[3][4] = {{lam * std::sin(t), 1, 0, lam * std::cos(t) * y1},
                    {-lam * e, 0, t, y3},
                    {y2, y1, 0, lam * std::sin(lam * t)}};
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 4; ++j) A->at[k][j] = a[k - 1][j - 1];
}
void NonlinearBond(int32_t, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  const double lam = gModel->QMOD;
  const double* L = V.at[1];
  const double* R = V.at[N5];
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= N2 + 2; ++c) B->at[r][c] = 0;
  B->at[1][1] = 1;
  B->at[1][7] = -1;
  B->at[1][8] = L[1] - lam;
  B->at[2][2] = R[1];
  B->at[2][4] = L[2];
  B->at[2][6] = 1;
  B->at[2][8] = L[2] * R[1] + R[3];
  B->at[3][3] = 1;
  B->at[3][5] = -lam * lam;
  B->at[3][7] = -2 * lam * R[2];
  B->at[3][8] = L[3] - lam * lam * R[2];
}

// A linear model with N = 3: f = A(t) y + b(t) + lam c(t), g = BL y(0) +
// BR y(1) + lam d + e with fixed matrices.
void LinearJacob(int32_t, VexaTD Y, VexaTD, double t, double, double, double lam, VexaTD* F,
                 VexaTD* Fq, VexaTV* A) {
  const double a[3][3] = {{std::sin(t), 1, 0.3}, {-2, 0.5 * t, 1}, {0.2, -t * t, -1}};
  const double b[3] = {std::cos(t), t, 1 - t};
  const double c[3] = {1, t * t, -0.5};
  for (int k = 1; k <= 3; ++k) {
    double v = b[k - 1] + lam * c[k - 1];
    for (int j = 1; j <= 3; ++j) {
      v += a[k - 1][j - 1] * Y.at[j];
      A->at[k][j] = a[k - 1][j - 1];
    }
    A->at[k][4] = 0;
    F->at[k] = v;
    Fq->at[k] = c[k - 1];
  }
}
void LinearBond(int32_t, int32_t N2, int32_t N5, VexaTV V, VexaTD, VexaTV* B) {
  const double BL[3][3] = {{1, 0, 0}, {0.5, 1, 0}, {0, 0, 0}};
  const double BR[3][3] = {{0, 0, 0}, {0, 0, 0.2}, {0.3, 0, 1}};
  const double d[3] = {1, -0.5, 0.25}, e[3] = {0.1, 0.2, -0.3};
  for (int r = 1; r <= 3; ++r) {
    double g = e[r - 1] + gModel->QMOD * d[r - 1];
    for (int j = 1; j <= 3; ++j) {
      B->at[r][j] = BL[r - 1][j - 1];
      B->at[r][3 + j] = BR[r - 1][j - 1];
      g += BL[r - 1][j - 1] * V.at[1][j] + BR[r - 1][j - 1] * V.at[N5][j];
    }
    B->at[r][N2 + 1] = d[r - 1];
    B->at[r][N2 + 2] = g;
  }
}

// A nonlinear model of any dimension N, every component coupled to the next
// and to y1, lam = QMOD:
//   f_k = lam sin(t) y_k + y_(k mod N + 1) + 0.1 y1 y_k - (k/N) cos(lam t)
void CoupledJacob(int32_t NDIM, VexaTD Y, VexaTD, double t, double, double, double lam, VexaTD* F,
                  VexaTD* Fq, VexaTV* A) {
  const int N = NDIM;
  for (int k = 1; k <= N; ++k) {
    const int next = k % N + 1;
    const double w = static_cast<double>(k) / N;
    F->at[k] = lam * std::sin(t) * Y.at[k] + Y.at[next] + 0.1 * Y.at[1] * Y.at[k] - w * std::cos(lam * t);
    Fq->at[k] = std::sin(t) * Y.at[k] + w * t * std::sin(lam * t);
    for (int j = 1; j <= N + 1; ++j) A->at[k][j] = 0;
    A->at[k][k] += lam * std::sin(t) + 0.1 * Y.at[1];
    A->at[k][next] += 1;
    A->at[k][1] += 0.1 * Y.at[k];
    A->at[k][N + 1] = lam * std::cos(t) * Y.at[k] + w * lam * std::sin(lam * t);
  }
}

class Assembly : public ::testing::Test {
 public:
  ProblemState s;
  RunContext rc;
  std::mt19937 rng{7};
  void Setup(int n, const std::vector<double>& mesh, VexaJacobFn jacob, VexaBondFn bond) {
    const int ndel = static_cast<int>(mesh.size()) - 1;
    numfix::Dimension(s, rc, n, ndel + 2, ndel);
    for (int j = 1; j <= s.N5; ++j) s.D[j] = mesh[j - 1];
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (int j = 1; j <= s.N5; ++j)
      for (int k = 1; k <= n; ++k) s.V[j][k] = u(rng);
    s.LoadedModel = MakeEntryPointModel({.Bond = bond, .Jacob = jacob});
    s.N7 = 3;  // RestartMark = 0: no mesh adaptation
    gModel = &s;
    gEvaluations.clear();
  }
  // The discrete residual (boundary rows, then intervals) at V, QMOD.
  std::vector<double> Residual() {
    AssembleSystem(s);
    std::vector<double> r;
    for (int k = 1; k <= s.NDIM; ++k) r.push_back(s.BoundaryRows[k][s.N2 + 2]);
    for (int i = 1; i <= s.Ndel; ++i)
      for (int k = 1; k <= s.NDIM; ++k) r.push_back(s.RhsSets[s.N5 + i][k]);
    return r;
  }
};

const std::vector<double> kMesh = {0, 0.1, 0.35, 0.4, 0.7, 1};

TEST_F(Assembly, SquareRhsIntegratesExactlyAndEvaluatesEachPointOnce) {
  Setup(1, kMesh, SquareJacob, PeriodicBond);
  AssembleSystem(s);
  for (int i = 1; i <= s.Ndel; ++i) {
    SCOPED_TRACE(i);
    const double a = s.D[i], b = s.D[i + 1];
    EXPECT_NEAR(s.RhsSets[s.N5 + i][1], s.V[i][1] - s.V[i + 1][1] + (b * b * b - a * a * a) / 3,
                1e-15);
    EXPECT_EQ(s.IntervalBlocks[i][1], 1.0);
    EXPECT_EQ(s.IntervalBlocks[i][2], -1.0);
    EXPECT_EQ(s.RhsSets[i][1], 0.0);
  }
  // Node 1, then per interval its right node and its midpoint.
  ASSERT_EQ(gEvaluations.size(), static_cast<std::size_t>(1 + 2 * s.Ndel));
  EXPECT_EQ(gEvaluations[0].t, s.D[1]);
  EXPECT_EQ(gEvaluations[0].ta, s.D[1]);
  EXPECT_EQ(gEvaluations[0].tb, s.D[2]);
  for (int i = 1; i <= s.Ndel; ++i) {
    const Evaluation& right = gEvaluations[2 * i - 1];
    const Evaluation& mid = gEvaluations[2 * i];
    EXPECT_EQ(right.t, s.D[i + 1]);
    EXPECT_EQ(mid.t, (s.D[i + 1] + s.D[i]) * 0.5);
    for (const Evaluation& e : {right, mid}) {
      EXPECT_EQ(e.ta, s.D[i]);
      EXPECT_EQ(e.tb, s.D[i + 1]);
    }
  }
}

TEST_F(Assembly, ZeroRhsGivesIdentityBlocks) {
  Setup(3, kMesh, ZeroJacob, PeriodicBond);
  AssembleSystem(s);
  const int N = 3;
  for (int i = 1; i <= s.Ndel; ++i) {
    for (int k = 1; k <= N; ++k) {
      EXPECT_EQ(s.RhsSets[s.N5 + i][k], s.V[i][k] - s.V[i + 1][k]);
      EXPECT_EQ(s.RhsSets[i][k], 0.0);
      for (int j = 1; j <= N; ++j) {
        EXPECT_EQ(s.IntervalBlocks[i][3 * N * (k - 1) + j], j == k ? 1.0 : 0.0);
        EXPECT_EQ(s.IntervalBlocks[i][3 * N * (k - 1) + N + j], j == k ? -1.0 : 0.0);
      }
    }
  }
}

// The assembled Jacobian against central differences of the assembled
// residual, at QMOD = 0.8.
void ExpectJacobianOfTheResidual(Assembly& test, ProblemState& s) {
  s.QMOD = 0.8;
  const int N = s.NDIM, n = N * s.N5;
  test.Residual();
  // The assembled Jacobian, columns: node values node by node, then QMOD.
  std::vector<std::vector<double>> J(n, std::vector<double>(n + 1, 0.0));
  for (int r = 1; r <= N; ++r) {
    for (int j = 1; j <= N; ++j) {
      J[r - 1][j - 1] = s.BoundaryRows[r][j];
      J[r - 1][n - N + j - 1] = s.BoundaryRows[r][N + j];
    }
    J[r - 1][n] = s.BoundaryRows[r][2 * N + 1];
  }
  for (int i = 1; i <= s.Ndel; ++i)
    for (int k = 1; k <= N; ++k) {
      const int row = N * i + k - 1;
      for (int j = 1; j <= 2 * N; ++j) J[row][N * (i - 1) + j - 1] = s.IntervalBlocks[i][3 * N * (k - 1) + j];
      J[row][n] = s.RhsSets[i][k];
    }
  const double h = 1e-6;
  for (int c = 0; c <= n; ++c) {
    double& x = c < n ? s.V[c / N + 1][c % N + 1] : s.QMOD;
    const double x0 = x;
    x = x0 + h;
    const std::vector<double> plus = test.Residual();
    x = x0 - h;
    const std::vector<double> minus = test.Residual();
    x = x0;
    for (int r = 0; r < n; ++r) {
      const double fd = (plus[r] - minus[r]) / (2 * h);
      EXPECT_NEAR(J[r][c], fd, 1e-7 * (1 + std::fabs(fd))) << "row " << r << ", column " << c;
    }
  }
}

TEST_F(Assembly, JacobianAgreesWithFiniteDifferencesOfTheResidual) {
  Setup(3, kMesh, NonlinearJacob, NonlinearBond);
  ExpectJacobianOfTheResidual(*this, s);
}

// The assembly is compiled for each dimension: every one of them, a fold
// curve's extended problems included.
TEST_F(Assembly, JacobianAgreesWithFiniteDifferencesInEveryDimension) {
  for (int n = 1; n <= MaxStateNDIM; ++n) {
    SCOPED_TRACE("NDIM " + std::to_string(n));
    Setup(n, kMesh, CoupledJacob, PeriodicBond);
    ExpectJacobianOfTheResidual(*this, s);
  }
}

// With SparseBlocks (a fold curve's extended problem) the products skip the
// zero entries of A_M: the blocks and right-hand sides keep their bits.
// CoupledJacob's A has three nonzero entries a row at most.
TEST_F(Assembly, SparseBlocksGiveThePlainAssemblysBits) {
  for (int n : {2, 4, 7}) {
    SCOPED_TRACE("NDIM " + std::to_string(n));
    auto assembled = [&](bool sparse) {
      Setup(n, kMesh, CoupledJacob, PeriodicBond);
      s.SparseBlocks = sparse;
      AssembleSystem(s);
      std::vector<double> all;
      for (int i = 1; i <= s.Ndel; ++i) {
        for (int k = 1; k <= 3 * n * n; ++k) all.push_back(s.IntervalBlocks[i][k]);
        for (int k = 1; k <= n; ++k) all.push_back(s.RhsSets[i][k]);
        for (int k = 1; k <= n; ++k) all.push_back(s.RhsSets[s.N5 + i][k]);
      }
      return all;
    };
    rng.seed(3);
    const std::vector<double> plain = assembled(false);
    rng.seed(3);
    const std::vector<double> sparse = assembled(true);
    ASSERT_EQ(plain.size(), sparse.size());
    for (std::size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(plain[k], sparse[k]) << "entry " << k;
  }
}

TEST_F(Assembly, OneNewtonCorrectionSolvesALinearProblemForEveryPlacement) {
  struct Placement {
    int i9, j9;
  } placements[] = {{8, 0}, {1, 2}, {3, 1}, {6, 3}, {7, 2}, {1, 1}, {7, 3}};  // Ndel = 6
  for (const Placement& p : placements) {
    SCOPED_TRACE("I9 " + std::to_string(p.i9) + ", J9 " + std::to_string(p.j9));
    Setup(3, {0, 0.05, 0.2, 0.45, 0.5, 0.8, 1}, LinearJacob, LinearBond);
    s.QMOD = 0.7;
    s.I9 = p.i9;
    s.J9 = p.j9;
    const double fixed = p.j9 > 0 ? s.V[p.i9][p.j9] : s.QMOD;
    double before = 0;
    for (double r : Residual()) before = std::fmax(before, std::fabs(r));
    ASSERT_GT(before, 0.1);
    SolveBlockSystem(s);
    for (int j = 1; j <= s.N5; ++j)
      for (int k = 1; k <= 3; ++k) s.V[j][k] -= s.RhsSets[s.N5 + j][k];
    s.QMOD -= s.WorkVector[s.N2 + 1];
    EXPECT_EQ(p.j9 > 0 ? s.V[p.i9][p.j9] : s.QMOD, fixed);
    for (double r : Residual()) EXPECT_NEAR(r, 0.0, 1e-13);
  }
}

}  // namespace
