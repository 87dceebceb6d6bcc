// Hermite-Simpson collocation: assembly of the linearized system.
//
//   AssembleSystem      first in every Newton pass (the run driver's loop)
//     AdaptMesh         after a restart of the branch (RestartMark = N7, I0 = 0)
//     Bond / DifferentiateBoundary, then Jacob / DifferentiateRhs per point
#pragma once

#include "state/ProblemState.h"

// The discrete equations at (V, QMOD) on the mesh D and their derivatives.
// With t_i = D[i], y_i = V[i], h_i = t_(i+1) - t_i, and f_L, f_R, f_M, A = df/dy,
// f^Q = df/dQMOD at t_i, t_(i+1) and the midpoint t_M = (t_i + t_(i+1))/2 with
//   y_M = (y_i + y_(i+1))/2 + (h_i/8) (f_L - f_R):
//   Phi_i        = y_i - y_(i+1) + (h_i/6) (f_L + 4 f_M + f_R)
//   dPhi_i/dy_i     =  I + (h_i/6) (A_L + 2 A_M + (h_i/2) A_M A_L)
//   dPhi_i/dy_(i+1) = -I + (h_i/6) (A_R + 2 A_M - (h_i/2) A_M A_R)
//   dPhi_i/dQMOD = (h_i/6) (f^Q_L + 4 f^Q_M + f^Q_R + (h_i/2) A_M (f^Q_L - f^Q_R))
// Writes BoundaryRows (from Bond or DifferentiateBoundary, by JN),
// IntervalBlocks[i] rows k = 1..N (positions 3N(k-1)+1..3N(k-1)+2N: row k of
// dPhi_i/dy_i, then of dPhi_i/dy_(i+1)), RhsSets row i = dPhi_i/dQMOD and row
// N5+i = Phi_i; scratch EndValues, EndJacobians, IntervalJacobian, WorkVector.
// Each node and each midpoint is evaluated once. Returns at once when
// numerical differentiation sets ISTOP.
void AssembleSystem(ProblemState& s);
