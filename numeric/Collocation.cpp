#include "numeric/Collocation.h"

#include "numeric/Derivatives.h"
#include "numeric/MeshAdaptation.h"
#include "plugin/Calls.h"
#include "state/Dimension.h"

// The kernels below are compiled for each NDIM = N (WithDimension).
namespace {

// The right-end data of the interval just evaluated: f, f^Q into columns 2, 4
// of EndValues, A into columns N+1..2N of EndJacobians.
template <int N>
void KeepRightEnd(ProblemState& s) {
  for (int k = 1; k <= N; ++k) {
    s.EndValues[k][2] = s.RhsValues[k];
    s.EndValues[k][4] = s.RhsParDerivs[k];
    for (int j = 1; j <= N; ++j) s.EndJacobians[k][N + j] = s.RhsJacobian[k][j];
  }
}

// Interval i from its end data (EndValues, EndJacobians) and the midpoint
// evaluation (RhsValues = f_M, RhsParDerivs = f^Q_M, RhsJacobian = A_M), with
// a = h/2, b = h/6: blocks into IntervalJacobian, Phi_i into RhsSets row
// N5+i, dPhi_i/dQMOD into row i. The products A_M A_L and A_M A_R sum over m
// in increasing order for every entry; with Sparse (the state's
// SparseBlocks: the blocks of a fold curve's extended problem, about half
// zeros) the terms whose A_M[k][m] is 0 are left out, which gives the same
// sums: a finite term 0 * x is a zero, and adding a zero to a sum that
// starts at +0 changes nothing.
template <int N, bool Sparse>
void AssembleInterval(ProblemState& s, int i, double a, double b) {
  const auto& AM = s.RhsJacobian;
  const auto& EJ = s.EndJacobians;
  const auto& EV = s.EndValues;
  auto& IJ = s.IntervalJacobian;
  for (int k = 1; k <= N; ++k) {
    double s1[N + 1] = {}, s2[N + 1] = {};
    for (int m = 1; m <= N; ++m) {
      const double akm = AM[k][m];
      if (Sparse && akm == 0) continue;
      for (int j = 1; j <= N; ++j) {
        s1[j] += akm * EJ[m][j];
        s2[j] += akm * EJ[m][N + j];
      }
    }
    double sq = 0;
    for (int j = 1; j <= N; ++j) {
      IJ[k][j] = (2 * AM[k][j] + EJ[k][j] + a * s1[j]) * b;
      IJ[k][N + j] = (2 * AM[k][j] + EJ[k][N + j] - a * s2[j]) * b;
      sq = sq + (EV[j][3] - EV[j][4]) * AM[k][j];
    }
    IJ[k][k] += 1;
    IJ[k][N + k] -= 1;
    s.RhsSets[s.N5 + i][k] =
        (4 * s.RhsValues[k] + EV[k][1] + EV[k][2]) * b + s.V[i][k] - s.V[i + 1][k];
    s.RhsSets[i][k] = (4 * s.RhsParDerivs[k] + EV[k][3] + EV[k][4] + a * sq) * b;
  }
}

// Stores interval i's blocks and moves the right-end data to the left end.
template <int N>
void StoreBlocksAndShift(ProblemState& s, int i) {
  constexpr int N2 = 2 * N, N3 = 3 * N;
  TD& Bi = s.IntervalBlocks[i];
  for (int k = 1; k <= N; ++k) {
    const int off = N3 * (k - 1);
    for (int j = 1; j <= N2; ++j) Bi[off + j] = s.IntervalJacobian[k][j];
    for (int j = 1; j <= N; ++j) s.EndJacobians[k][j] = s.EndJacobians[k][N + j];
    s.EndValues[k][1] = s.EndValues[k][2];
    s.EndValues[k][3] = s.EndValues[k][4];
  }
}

// Nodes and intervals 1..Ndel of AssembleSystem (after the boundary rows).
template <int N>
void AssembleIntervals(ProblemState& s) {
  const auto& D = s.D;
  const auto& V = s.V;
  auto& W = s.WorkVector;
  const JacobCall jacob(s, W);

  // Node 1 is the left end of interval 1.
  for (int k = 1; k <= N; ++k) W[k] = V[1][k];
  if (!EvaluateRhs<N>(s, jacob, D[1], D[1], D[2])) return;
  for (int k = 1; k <= N; ++k) {
    s.EndValues[k][1] = s.RhsValues[k];
    s.EndValues[k][3] = s.RhsParDerivs[k];
    for (int j = 1; j <= N; ++j) s.EndJacobians[k][j] = s.RhsJacobian[k][j];
  }

  for (int i = 1; i <= s.Ndel; ++i) {
    const double h = D[i + 1] - D[i];
    const double a = 0.5 * h;
    const double b = a / 3;
    const double c = 0.25 * a;
    // Right node y_(i+1).
    for (int k = 1; k <= N; ++k) W[k] = V[i + 1][k];
    if (!EvaluateRhs<N>(s, jacob, D[i + 1], D[i], D[i + 1])) return;
    KeepRightEnd<N>(s);
    // Midpoint y_M = (y_i + y_(i+1))/2 + (h/8)(f_L - f_R).
    for (int k = 1; k <= N; ++k)
      W[k] = (V[i][k] + W[k]) * 0.5 + (s.EndValues[k][1] - s.EndValues[k][2]) * c;
    if (!EvaluateRhs<N>(s, jacob, (D[i + 1] + D[i]) * 0.5, D[i], D[i + 1])) return;
    if (s.SparseBlocks)
      AssembleInterval<N, true>(s, i, a, b);
    else
      AssembleInterval<N, false>(s, i, a, b);
    StoreBlocksAndShift<N>(s, i);
  }
}

}  // namespace

void AssembleSystem(ProblemState& s) {
  if (s.RestartMark == s.N7 && s.I0 == 0) {
    AdaptMesh(s);
    if (s.ISTOP > 0) return;
  }
  if (NumericBoundary(s.JN)) {
    DifferentiateBoundary(s);
    if (s.ISTOP > 0) return;
  } else {
    CallBond(s);
  }

  WithDimension(s.NDIM, [&]<int N>() { AssembleIntervals<N>(s); });
}
