// The dense elimination kernel on small matrices with known outcomes, and the
// block solve against a plain dense solve of the same bordered system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/BlockElimination.h"
#include "numeric/NumericFixture.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// ------------------------------------------------------------ the kernel

class Kernel : public ::testing::Test {
 protected:
  ProblemState s;
  RunContext rc;
  void SetUp() override { numfix::Dimension(s, rc, 2, 4, 2); }  // matrix 6 x 10
  // Loads rows (1-based in the matrix) and sets the counts.
  void Load(const Matrix& rows, int pivots) {
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t j = 0; j < rows[r].size(); ++j) s.EliminationMatrix[r + 1][j + 1] = rows[r][j];
    s.RowCount = static_cast<int>(rows.size());
    s.ColumnCount = static_cast<int>(rows[0].size());
    s.PivotCount = pivots;
  }
  double A(int r, int c) const { return s.EliminationMatrix[r][c]; }
};

TEST_F(Kernel, NoPivotColumnLeavesTheMatrix) {
  Load({{1, 2, 3}, {4, 5, 6}}, 0);
  EliminateColumns(s);
  EXPECT_EQ(A(1, 1), 1);
  EXPECT_EQ(A(2, 3), 6);
}

TEST_F(Kernel, OnlyAPivotBelow1e14IsRaisedTo1e14WithItsSign) {
  struct Case {
    double b, used;
  } cases[] = {{-1e-15, -1e-14}, {1e-15, 1e-14}, {0.0, 1e-14},   {1e-14, 1e-14},
               {-3e-14, -3e-14}, {2.0, 2.0},     {-0.5, -0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    Load({{c.b, 1.0}}, 1);
    EliminateColumns(s);
    EXPECT_EQ(A(1, 1), c.used);
  }
}

// A boundary row u = r solved with the exact pivot 1 gives the correction r
// itself, so that the corrected value r - r is exactly 0 (a pivot shifted by
// 1e-14 left r * 1e-14 behind, and after a few passes values like 1e-139).
TEST_F(Kernel, AnExactPivotLeavesTheSolutionExact) {
  const double r = 0.123456789;
  Load({{1.0, 0.0, r}, {0.25, 0.5, 1.0}}, 2);
  EliminateColumns(s);
  EXPECT_EQ(r - A(1, 3) / A(1, 1), 0.0);
}

TEST_F(Kernel, TiesGoToTheLaterRowAndItsSignDecidesTheTinyPivot) {
  // Column 1: 3, -3 (equal magnitude): row 2 wins, pivot -3 as it stands.
  Load({{3, 1, 10}, {-3, 2, 20}}, 1);
  EliminateColumns(s);
  EXPECT_EQ(A(1, 1), -3);
  EXPECT_EQ(A(1, 2), 2);
  EXPECT_EQ(A(1, 3), 20);
  const double m = 3.0 / -3.0;
  EXPECT_EQ(A(2, 2), 1 - m * 2);
  EXPECT_EQ(A(2, 3), 10 - m * 20);
  EXPECT_EQ(A(2, 1), 3);  // multiplier discarded: column 1 below the pivot keeps its value
  // Tiny candidates of equal magnitude: the later one's sign decides.
  Load({{1e-16, 1}, {-1e-16, 2}}, 1);
  EliminateColumns(s);
  EXPECT_EQ(A(1, 1), -1e-14);
}

TEST_F(Kernel, ZeroColumnSelectsTheLastRow) {
  Load({{0, 1, 5}, {0, 2, 6}, {0, 3, 7}}, 1);
  EliminateColumns(s);
  EXPECT_EQ(A(1, 1), 1e-14);
  EXPECT_EQ(A(1, 2), 3);  // row 3 moved up
  EXPECT_EQ(A(3, 2), 1);  // row 1 moved down, unchanged (multiplier 0)
  EXPECT_EQ(A(3, 3), 5);
}

TEST_F(Kernel, ExchangeTouchesOnlyColumnsFromThePivotOn) {
  // After column 1, column 2's pivot is in row 3: rows 2 and 3 swap columns
  // 2..C, column 1 stays where it was.
  Load({{4, 0, 0, 1}, {1, 1, 0, 2}, {2, 5, 1, 3}}, 2);
  const double a21 = 1, a31 = 2;
  EliminateColumns(s);
  EXPECT_EQ(A(2, 1), a21);
  EXPECT_EQ(A(3, 1), a31);
  EXPECT_EQ(A(2, 2), 5);
}

TEST_F(Kernel, FullEliminationGivesATriangleForBackSubstitution) {
  const Matrix rows = {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}};  // x = (2, 3, -1)
  Load(rows, 3);
  EliminateColumns(s);
  double x[4];
  for (int r = 3; r >= 1; --r) {
    double v = A(r, 4);
    for (int j = r + 1; j <= 3; ++j) v -= A(r, j) * x[j];
    x[r] = v / A(r, r);
  }
  EXPECT_NEAR(x[1], 2, 1e-12);
  EXPECT_NEAR(x[2], 3, 1e-12);
  EXPECT_NEAR(x[3], -1, 1e-12);
}

// With SparseBlocks a row whose multiplier is 0 is left alone, unless the
// pivot row holds a value that is not finite: the update would make its
// entries NaN there (0 * inf), and so must the skipping kernel.
TEST_F(Kernel, SparseBlocksLeaveOnlyRowsTheUpdateWouldNotChange) {
  for (double far : {5.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(far);
    const Matrix rows = {{4, 1, far, 2}, {0, 3, 1, 1}, {2, 1, 1, 0}};
    Load(rows, 2);
    EliminateColumns(s);
    Matrix plain(4, std::vector<double>(5));
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) plain[r][c] = A(r, c);
    s.SparseBlocks = true;
    s.SkippedRows = 0;
    Load(rows, 2);
    EliminateColumns(s);
    s.SparseBlocks = false;
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) {
        if (std::isnan(plain[r][c]))
          EXPECT_TRUE(std::isnan(A(r, c))) << r << "," << c;
        else
          EXPECT_EQ(A(r, c), plain[r][c]) << r << "," << c;
      }
    EXPECT_EQ(s.SkippedRows, std::isfinite(far) ? 1 : 0);
  }
}

// ------------------------------------------------ block solve vs dense

// Where the continuation unknown sits.
enum class Place { Qmod, First, Middle, Last, End };
const char* Name(Place p) {
  switch (p) {
    case Place::Qmod: return "QMOD";
    case Place::First: return "I9=1";
    case Place::Middle: return "1<I9<Ndel";
    case Place::Last: return "I9=Ndel";
    case Place::End: return "I9=N5";
  }
  return "";
}

// Random blocks of a well-conditioned system: interval blocks I + h R and
// -I + h R' (a discretized ODE with step h = 1/Ndel), boundary rows 2I + R/2
// at the left end and R/2 at the right, O(1) parameter columns and residuals.
// The free positions of the interval blocks and set 3 hold garbage.
void FillRandom(ProblemState& s, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  const int N = s.NDIM;
  const double h = 1.0 / s.Ndel;
  for (int r = 1; r <= N; ++r) {
    for (int j = 1; j <= N; ++j) {
      s.BoundaryRows[r][j] = (r == j ? 2 : 0) + 0.5 * u(rng);
      s.BoundaryRows[r][N + j] = 0.5 * u(rng);
    }
    s.BoundaryRows[r][2 * N + 1] = u(rng);
    s.BoundaryRows[r][2 * N + 2] = u(rng);
  }
  for (int i = 1; i <= s.Ndel; ++i) {
    for (int k = 1; k <= N; ++k) {
      const int off = 3 * N * (k - 1);
      for (int j = 1; j <= N; ++j) {
        s.IntervalBlocks[i][off + j] = (j == k ? 1 : 0) + h * u(rng);
        s.IntervalBlocks[i][off + N + j] = (j == k ? -1 : 0) + h * u(rng);
        s.IntervalBlocks[i][off + 2 * N + j] = 1e6 * u(rng);
      }
      s.RhsSets[i][k] = u(rng);
      s.RhsSets[s.N5 + i][k] = u(rng);
      s.RhsSets[s.N6 + i][k] = 1e6 * u(rng);
    }
  }
}

// The full Jacobian of the discrete system (rows: boundary conditions, then
// intervals; columns: node values node by node, then QMOD) and its residual.
struct DenseSystem {
  Matrix J;
  std::vector<double> psi;
};
DenseSystem BuildDense(const ProblemState& s) {
  const int N = s.NDIM, n = N * s.N5;
  DenseSystem d{Matrix(n, std::vector<double>(n + 1, 0.0)), std::vector<double>(n, 0.0)};
  for (int r = 1; r <= N; ++r) {
    for (int j = 1; j <= N; ++j) {
      d.J[r - 1][j - 1] = s.BoundaryRows[r][j];
      d.J[r - 1][(s.N5 - 1) * N + j - 1] = s.BoundaryRows[r][N + j];
    }
    d.J[r - 1][n] = s.BoundaryRows[r][2 * N + 1];
    d.psi[r - 1] = s.BoundaryRows[r][2 * N + 2];
  }
  for (int i = 1; i <= s.Ndel; ++i) {
    for (int k = 1; k <= N; ++k) {
      const int row = N + (i - 1) * N + k - 1, off = 3 * N * (k - 1);
      for (int j = 1; j <= N; ++j) {
        d.J[row][(i - 1) * N + j - 1] = s.IntervalBlocks[i][off + j];
        d.J[row][i * N + j - 1] = s.IntervalBlocks[i][off + N + j];
      }
      d.J[row][n] = s.RhsSets[i][k];
      d.psi[row] = s.RhsSets[s.N5 + i][k];
    }
  }
  return d;
}

// Reference solutions (node values node by node, then QMOD): the Newton
// correction and the tangent normalised to -1 at the unknown held fixed
// (column `fixed` of the full Jacobian).
void ReferenceSolutions(const DenseSystem& d, int fixed, std::vector<double>& corr,
                        std::vector<double>& tangent) {
  const int n = static_cast<int>(d.psi.size());
  Matrix A(n, std::vector<double>(n)), B(n, std::vector<double>(2));
  for (int r = 0; r < n; ++r) {
    for (int c = 0, col = 0; c <= n; ++c)
      if (c != fixed) A[r][col++] = d.J[r][c];
    B[r][0] = d.psi[r];
    B[r][1] = d.J[r][fixed];
  }
  numfix::DenseSolve(A, B);
  corr.assign(n + 1, 0.0);
  tangent.assign(n + 1, 0.0);
  for (int c = 0, col = 0; c <= n; ++c) {
    if (c == fixed) {
      tangent[c] = -1;
      continue;
    }
    corr[c] = B[col][0];
    tangent[c] = B[col][1];
    ++col;
  }
}

// Solution `set` (2: correction, 3: tangent) of the block solve in the same
// order, with its QMOD component from WorkVector.
std::vector<double> BlockSolution(const ProblemState& s, int set) {
  const int N = s.NDIM;
  std::vector<double> x;
  for (int j = 1; j <= s.N5; ++j)
    for (int k = 1; k <= N; ++k) x.push_back(s.RhsSets[s.N5 * (set - 1) + j][k]);
  x.push_back(s.WorkVector[2 * N + set - 1]);
  return x;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& ref, double rel) {
  double scale = 0;
  for (double v : ref) scale = std::max(scale, std::fabs(v));
  ASSERT_EQ(got.size(), ref.size());
  for (std::size_t i = 0; i < ref.size(); ++i)
    ASSERT_NEAR(got[i], ref[i], rel * scale) << "entry " << i << " of " << ref.size();
}

TEST(BlockSolve, AgreesWithADenseSolveForEveryPlacement) {
  std::mt19937 rng(20240611);
  int solves = 0;
  // The solve is compiled for each dimension: every one of them, a fold
  // curve's extended problems (beyond MaxNDIM) on the shorter meshes.
  for (int n = 1; n <= MaxStateNDIM; ++n) {
    for (int ndel : {1, 2, 5, 40}) {
      if (n > MaxNDIM && ndel > 5) continue;
      for (Place place : {Place::Qmod, Place::First, Place::Middle, Place::Last, Place::End}) {
        int i9 = 0;
        switch (place) {
          case Place::Qmod: i9 = ndel + 2; break;
          case Place::First: i9 = 1; break;
          case Place::Middle: i9 = (ndel + 2) / 2; break;
          case Place::Last: i9 = ndel; break;
          case Place::End: i9 = ndel + 1; break;
        }
        if (place == Place::Middle && !(1 < i9 && i9 < ndel)) continue;
        std::vector<int> j9s = {0};
        if (place != Place::Qmod) j9s = {1, (n + 1) / 2, n};
        j9s.erase(std::unique(j9s.begin(), j9s.end()), j9s.end());
        for (int j9 : j9s) {
          for (int count : {1, 2}) {
            SCOPED_TRACE("NDIM " + std::to_string(n) + ", Ndel " + std::to_string(ndel) + ", " +
                         Name(place) + ", J9 " + std::to_string(j9) + ", SolutionCount " +
                         std::to_string(count));
            ProblemState s;
            RunContext rc;
            numfix::Dimension(s, rc, n, ndel, ndel);
            s.I9 = i9;
            s.J9 = j9;
            s.SolutionCount = count;
            FillRandom(s, rng);
            const DenseSystem d = BuildDense(s);
            const int fixed = place == Place::Qmod ? n * s.N5 : (i9 - 1) * n + j9 - 1;
            std::vector<double> corr, tangent;
            ReferenceSolutions(d, fixed, corr, tangent);

            SolveBlockSystem(s);
            ++solves;
            // Only interval I9 (when the sweep reaches it) leaves the kernels of fixed shape.
            EXPECT_EQ(s.AnyShapeIntervals, i9 < ndel ? 1 : 0);
            ExpectClose(BlockSolution(s, 2), corr, 1e-10);
            if (count == 2) ExpectClose(BlockSolution(s, 3), tangent, 1e-10);
            if (place != Place::Qmod) {
              EXPECT_EQ(s.RhsSets[s.N5 + i9][j9], 0.0);
              if (count == 2) {
                EXPECT_EQ(s.RhsSets[s.N6 + i9][j9], -1.0);
              }
            } else {
              EXPECT_EQ(s.WorkVector[2 * n + 1], 0.0);
              if (count == 2) {
                EXPECT_EQ(s.WorkVector[2 * n + 2], -1.0);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(solves, 200);
}

// ------------------------------------- sparse blocks vs the plain solve

// The blocks of a fold curve's extended problem (NDIM = 2n+2, per node y,
// phi, lam, w): the y rows do not depend on phi and w, the phi rows not on
// w, the lam row only on lam; the boundary rows the same way. Zeroes those
// entries of FillRandom's blocks.
void ZeroAsAnExtendedProblem(ProblemState& s) {
  const int N = s.NDIM, n = (N - 2) / 2, L = 2 * n + 1;
  auto zero = [&](int row, int col) {  // component row's dependence on component col
    if (row <= n) return col > n && col != L;
    if (row <= 2 * n) return col == N;
    if (row == L) return col != L;
    return false;
  };
  for (int r = 1; r <= N; ++r)
    for (int j = 1; j <= N; ++j)
      if (zero(r, j)) s.BoundaryRows[r][j] = s.BoundaryRows[r][N + j] = 0;
  for (int i = 1; i <= s.Ndel; ++i)
    for (int k = 1; k <= N; ++k)
      for (int j = 1; j <= N; ++j)
        if (zero(k, j))
          s.IntervalBlocks[i][3 * N * (k - 1) + j] = s.IntervalBlocks[i][3 * N * (k - 1) + N + j] = 0;
}

// Bit for bit the plain solve's results.
void ExpectSameBits(const ProblemState& plain, const ProblemState& sparse) {
  for (int set : {2, 3}) {
    const std::vector<double> a = BlockSolution(plain, set), b = BlockSolution(sparse, set);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "set " << set << " entry " << i;
  }
}

TEST(BlockSolve, SparseBlocksSkipRowsAndGiveThePlainSolvesBits) {
  std::mt19937 rng(7);
  // Even dimensions: those of the extended problems (n = 1, 2, 4, 9).
  for (int N : {4, 6, 10, 20}) {
    for (int ndel : {1, 3, 12}) {
      for (int i9 : {1, (ndel + 2) / 2, ndel + 1, ndel + 2}) {
        {
          SCOPED_TRACE("NDIM " + std::to_string(N) + ", Ndel " + std::to_string(ndel) + ", I9 " +
                       std::to_string(i9));
          // The same system twice, from the same seed.
          const unsigned seed = rng();
          auto make = [&](ProblemState& s, bool sparseBlocks) {
            RunContext rc;
            numfix::Dimension(s, rc, N, ndel, ndel);
            s.I9 = i9;
            s.J9 = i9 == ndel + 2 ? 0 : 1;
            s.SolutionCount = 2;
            std::mt19937 fill(seed);
            FillRandom(s, fill);
            ZeroAsAnExtendedProblem(s);
            s.SparseBlocks = sparseBlocks;
          };
          ProblemState plain, sparse;
          make(plain, false);
          make(sparse, true);
          const DenseSystem d = BuildDense(plain);
          const int fixed = i9 == ndel + 2 ? N * plain.N5 : (i9 - 1) * N;
          SolveBlockSystem(plain);
          SolveBlockSystem(sparse);
          ExpectSameBits(plain, sparse);
          EXPECT_EQ(plain.SkippedRows, 0);
          EXPECT_GT(sparse.SkippedRows, 0);
          std::vector<double> corr, tangent;
          ReferenceSolutions(d, fixed, corr, tangent);
          ExpectClose(BlockSolution(sparse, 2), corr, 1e-10);
          ExpectClose(BlockSolution(sparse, 3), tangent, 1e-10);
        }
      }
    }
  }
}

}  // namespace

// The sign of det of a dense matrix by Gaussian elimination with partial
// pivoting: (-1)^(row exchanges) times the signs of the pivots.
int DenseDeterminantSign(Matrix A) {
  const std::size_t n = A.size();
  int sign = 1;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
    if (p != c) {
      std::swap(A[p], A[c]);
      sign = -sign;
    }
    if (A[c][c] < 0) sign = -sign;
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = A[r][c] / A[c][c];
      for (std::size_t j = c; j < n; ++j) A[r][j] -= f * A[c][j];
    }
  }
  return sign;
}

TEST(BlockSolve, JacobianSignIsThatOfTheMatrixWithoutTheHeldColumn) {
  std::mt19937 rng(20270102);
  int negative = 0, cases = 0;
  for (int n : {1, 2, 3, 5}) {
    for (int ndel : {1, 2, 7}) {
      const int N5 = ndel + 1;
      // Every node value and QMOD held in turn.
      for (int fixed = 0; fixed <= n * N5; ++fixed) {
        SCOPED_TRACE("NDIM " + std::to_string(n) + ", Ndel " + std::to_string(ndel) +
                     ", held column " + std::to_string(fixed));
        ProblemState s;
        RunContext rc;
        numfix::Dimension(s, rc, n, ndel, ndel);
        s.I9 = fixed == n * N5 ? ndel + 2 : fixed / n + 1;
        s.J9 = fixed == n * N5 ? 0 : fixed % n + 1;
        s.SolutionCount = 2;
        FillRandom(s, rng);
        const DenseSystem d = BuildDense(s);
        Matrix A(d.J.size());
        for (std::size_t r = 0; r < d.J.size(); ++r)
          for (int c = 0; c <= n * N5; ++c)
            if (c != fixed) A[r].push_back(d.J[r][c]);
        const int expected = DenseDeterminantSign(A);
        SolveBlockSystem(s);
        EXPECT_EQ(s.JacobianSign, expected);
        negative += expected < 0;
        ++cases;
      }
    }
  }
  EXPECT_GT(negative, cases / 5);  // both signs are met
  EXPECT_LT(negative, cases - cases / 5);
}
