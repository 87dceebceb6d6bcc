// The discretized problem solved away from the branch: at a fixed value of
// one unknown, on a mesh of its own, without touching the state of the run.
//
//   MakeScratch          a state with the task's model and method values and
//                        arrays sized for a mesh of Ndel intervals
//   CopyMesh             the run's mesh and a solution into a scratch state
//   RefineMesh           every interval halved, the solution carried over
//   CoarsenMesh          every other node removed (Ndel even)
//   SolveAtFixedUnknown  Newton passes with V[I9][J9] (or QMOD, J9 = 0) held
//   SolveFold            the turning point: dQMOD/du = 0 along the branch
//
// The event reporting calls CopyMesh + SolveAtFixedUnknown to correct a
// crossing of Qsolv, and the estimates call all of them.
#pragma once

#include <string>

#include "state/ProblemState.h"

// A fresh state for a mesh of Ndel intervals (Nmax = Ndel): the dimensions
// of s, its method values, its model data (SPar, H, Ys, Ql, Qr) and its
// model (LoadedModel); every work array sized as a run sizes it; ISTEP = 0
// with a diagram history of one entry (EStep = 0); no result file, no names.
ProblemState MakeScratch(const ProblemState& s, int Ndel);

// True when w has a model (LoadedModel) with the operations AssembleSystem
// calls by JN (Bond or BoList, Jacob or JaList).
bool HasModel(const ProblemState& w);

// w (made for s.Ndel intervals) receives the mesh D[1..N5] of s, the node
// values Y[1..N5] and the parameter Q.
void CopyMesh(const ProblemState& s, const TV& Y, double Q, ProblemState& w);

// fine (made for 2*Ndel intervals) receives the mesh of w with the midpoint
// t_M = (t_i + t_(i+1))/2 added to every interval, and w's solution at the
// old nodes (node i -> 2i-1) and, at each midpoint, the collocation's own
// cubic through the interval's ends with slopes f:
//   y_M = (y_i + y_(i+1))/2 + (h_i/8) (f(t_i, y_i) - f(t_(i+1), y_(i+1))).
// QMOD is copied. False when numerical differentiation fails (ISTOP of w
// set) or the model is missing.
bool RefineMesh(ProblemState& w, ProblemState& fine);

// half (made for Ndel/2 intervals, Ndel even) receives the nodes 1, 3, 5, ...
// of w with their values (node 2i-1 -> i) and QMOD.
void CoarsenMesh(const ProblemState& w, ProblemState& half);

// Result of the Newton passes of SolveAtFixedUnknown.
struct FixedSolveResult {
  bool converged = false;
  int passes = 0;           // block solves done
  double residual = 0;      // max |g_r|, |Phi_i| at the last assembly
  std::string failure;      // why it did not converge
};

// Solves Psi(z, QMOD) = 0 (the boundary conditions g and the interval
// residuals Phi_i of the collocation) on w's mesh from w's V, QMOD, with the
// unknown (I9, J9) held at its value: V[I9][J9], or QMOD when J9 = 0
// (I9 = Ndel+2). Each pass is AssembleSystem, SolveBlockSystem and
//   V -= dV, QMOD -= dQ,  c = max(|dV|, |dQ|) / max(1, |V|, |QMOD|).
// Converged when a pass after a correction with c < E0 finds the residual
//   R = max(|g_r|, |Phi_i[k]|) < E0;
// with wantTangent that pass also delivers the tangent (SolutionCount = 2):
// RhsSets rows N6+1..N6+N5 and WorkVector[N2+2], -1 at the held unknown.
// At most N9 passes; a non-finite value or an error of the plug-in ends the
// solve unconverged. No mesh adaptation takes place.
FixedSolveResult SolveAtFixedUnknown(ProblemState& w, int I9, int J9, bool wantTangent);

// Result of SolveFold.
struct FoldResult {
  bool converged = false;
  double Q = 0;          // QMOD at the fold
  double curvature = 0;  // d2QMOD/du2 there (secant of the last two points)
  int solves = 0;        // points solved
  std::string failure;
};

// The turning point of the discrete branch near w's V, QMOD: the zero of
//   F(u) = dQMOD/du = -WorkVector[N2+2]   (tangent with u = V[I][J] held)
// by Newton steps u -= F/F' with F' = curvature for the first step (when it
// is 0, a probe u + probe gives a secant) and the secant of the last two
// points after it; each new point is predicted along the tangent
// (V += du dV/du, QMOD += du F) and solved by SolveAtFixedUnknown. Stops
// when the remaining change of QMOD, F^2 / (2 |F'|), is below
// 1e-14 max(1, |QMOD|); at most 12 points. w holds the last point.
FoldResult SolveFold(ProblemState& w, int I, int J, double curvature, double probe);
