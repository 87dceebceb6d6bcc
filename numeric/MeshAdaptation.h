// Mesh adaptation after a restart of the branch.
//
//   AdaptMesh     called by AssembleSystem when RestartMark = N7 and I0 = 0
//     NodeDerivatives     f and f' = df/dt + (df/dy) f at every node
//     Redistribute        equidistribute the monitor of component I7
//     SplitLongIntervals  split intervals of length >= Dmax, within Nmax - 1
//     SplitInaccurate     with a Tolerance: halve the intervals whose
//                         IntervalIndicator exceeds it, within Nmax - 1
//     UpdateBookkeeping   I9, N5, N6, and the clamp of V to [Ql, Qr]
//   IntervalIndicator   the discretization indicator of one interval
//   MeshIndicator       its largest value over the mesh
//   MeshTooCoarse       the step processing's test for a restart that refines
#pragma once

#include "state/ProblemState.h"

// Moves the interior nodes so that the monitor
//   M[i+1] = M[i] + (12 h_i |e_i|)^(1/4),
//   e_i = f_w(t_i) - f_w(t_(i+1)) + (h_i/2)(f'_w(t_i) + f'_w(t_(i+1))), w = I7,
// (the trapezoid defect of f_w) grows by M[N5]/Ndel per interval, carrying
// V over by cubic Hermite interpolation with the slopes f; then splits every
// interval with h >= Dmax into m+1 equal pieces, m = trunc(h/Dmax), as long
// as Ndel + m <= Nmax - 1; then updates I9 (nearest node to its old
// abscissa, or Ndel+2 for QMOD), N5, N6 and clamps V to [Ql, Qr]. A monitor
// with M[N5] <= 1e-7 keeps the nodes where they are (splitting still runs).
// With Tolerance > 0, after the splitting: every interval whose indicator
// max_j IntervalIndicator(s, V, i, j) exceeds Tolerance (taken from the
// left while Ndel stays within Nmax - 1) is halved, its midpoint value the
// cubic with the slopes f at its ends,
//   y_M = (y_i + y_(i+1))/2 + (h_i/8) (f(t_i, y_i) - f(t_(i+1), y_(i+1))).
// Writes D, V, Ndel, N5, N6, I9; scratch YDot, Y, RhsSets column 1, D past N5.
// Does not test ISTOP: a failed numerical derivative is seen by the caller.
void AdaptMesh(ProblemState& s);

// The discretization indicator of interval i (1..Ndel) for component j of
// the node values Y (rows 1..N5 on the mesh D of s):
//   I_ij = h_i^4 |d4| / (16 |Ys[j]|),  d4 = y_j[t_a, ..., t_(a+4)],
// the fourth divided difference over the five nodes a = min(max(i-2, 1), N5-4)
// .. a+4 around the interval. As 24 d4 = y'''', I_ij = h_i^4 |y''''| / 384 / Ys:
// the error of the cubic Hermite interpolant at the interval's midpoint, the
// size of the scheme's error there on the scale of the component. 0 when
// N5 < 5; Ys[j] = 0 counts as 1.
double IntervalIndicator(const ProblemState& s, const TV& Y, int i, int j);

// The largest IntervalIndicator over intervals and components, with where.
struct IndicatorPeak {
  double value = 0;
  int interval = 0;   // 1..Ndel; 0 when the mesh has fewer than 5 nodes
  int component = 0;
};
IndicatorPeak MeshIndicator(const ProblemState& s, const TV& Y);

// With Tolerance > 0: the accepted point V exceeds it somewhere and the mesh
// has room to grow (Ndel < Nmax - 1). False without a Tolerance.
bool MeshTooCoarse(const ProblemState& s);
