// Numerical derivatives of the model's scalar functions, and the choice
// between them and the plug-in's analytic derivatives.
//
//   EvaluateRhs            f, df/dQMOD, df/dy at one point (Jacob or DifferentiateRhs)
//   DifferentiateBoundary  boundary rows from BoList
//   DifferentiateRhs       right-hand side and its derivatives from JaList
//
// Every derivative is a central difference of half-width delta = HDIF, then
// HDIF/2, HDIF/4, ..., each estimate D(delta) = (F(x+delta) - F(x-delta)) / (2 delta)
// compared with the one before; the first pair with |D_new - D_old| < EXD
// gives D_new + (D_new - D_old)/3 (one Richardson step). When delta falls to
// HMIN first (delta <= HMIN), ISTOP = StopHmin and the operation returns at
// once, leaving the entries not yet computed as they were.
#pragma once

#include "plugin/Calls.h"
#include "state/ProblemState.h"

// True when JN takes the boundary rows numerically (JN other than 0 and 1),
// and the right-hand side numerically (JN other than 0 and 2).
bool NumericBoundary(int JN);
bool NumericRhs(int JN);

// Boundary rows at x = (V[1][1..N], V[N5][1..N], QMOD): for r = 1..N,
// BoundaryRows[r][k] = dg_r/dx_k (k = 1..N2+1), BoundaryRows[r][N2+2] = g_r.
// Leaves x in WorkVector[1..N2+1]; ProbeVector is scratch.
void DifferentiateBoundary(ProblemState& s);

// Right-hand side at y = WorkVector[1..N] (abscissa t in [ta, tb], passed
// on to JaList): RhsValues = f, RhsJacobian[k][1..N] = df_k/dy,
// RhsParDerivs = df/dQMOD, RhsJacobian[k][N+1] = 0. Writes WorkVector[N+1] = QMOD.
void DifferentiateRhs(ProblemState& s, double t, double ta, double tb);

// The right-hand side at the point WorkVector[1..N] with abscissa t in the
// interval [ta, tb], from the source JN selects: RhsValues, RhsParDerivs,
// RhsJacobian. Returns false when numerical differentiation set ISTOP.
bool EvaluateRhs(ProblemState& s, double t, double ta, double tb);
// The same, with the analytic Jacobian through jacob (bound to WorkVector;
// N = NDIM): for the nodes of one assembly.
template <int N>
bool EvaluateRhs(ProblemState& s, const JacobCall& jacob, double t, double ta, double tb) {
  if (NumericRhs(s.JN)) return EvaluateRhs(s, t, ta, tb);
  jacob.Call<N>(t, ta, tb);
  return true;
}
