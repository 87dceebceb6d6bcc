// Mesh adaptation after a restart of the branch.
//
//   AdaptMesh     called by AssembleSystem when RestartMark = N7 and I0 = 0
//     NodeDerivatives     f and f' = df/dt + (df/dy) f at every node
//     Redistribute        equidistribute the monitor of component I7
//     SplitLongIntervals  split intervals of length >= Dmax, within Nmax - 1
//     UpdateBookkeeping   I9, N5, N6, and the clamp of V to [Ql, Qr]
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
// Writes D, V, Ndel, N5, N6, I9; scratch YDot, Y, RhsSets column 1, D past N5.
// Does not test ISTOP: a failed numerical derivative is seen by the caller.
void AdaptMesh(ProblemState& s);
