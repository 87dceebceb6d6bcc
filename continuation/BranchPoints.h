// Branch points of the discrete branch: where another branch crosses it.
//
//   BranchTestSign      the test function of an accepted point
//   ReportBranchPoint   a sign change of it on the step just made: located,
//                       written to Branch_.rsl, reported as "branch point"
//   BranchSwitchStart   the start of the other branch through a branch point,
//                       its direction from the algebraic branching equation
//
// With F the Jacobian of the discrete problem (n = NDIM*N5 equations,
// n+1 unknowns y_1..y_N5, QMOD) and t a null vector of it (the tangent),
// det [F; v^T] = c (v . t) for every v, c a constant of F. Along a branch
// through regular points and turning points det [F; t^T] = c |t|^2 keeps its
// sign; at a simple branch point F loses rank and c changes sign. With
// v = e_u, u the held unknown at place pos(u) of that order,
//   det [F; e_u^T] = (-1)^(n+1+pos(u)) det F_u   (F_u: F without u's column),
// so that with t oriented along the direction of travel (t_u of the sign of
// the step's increment ds of u)
//   sign c = (-1)^(n+1+pos(u)) sign det F_u sign ds,
// sign det F_u being the block solve's JacobianSign. At a turning point
// det F_u (u = QMOD) and the parameter's component of the oriented tangent
// both change sign and sign c does not. The first point of a branch (and of
// a restart) has no step: the travel along u is that of the first step,
// H7 times the normalised tangent's entry at u, known once the direction is
// taken (KeepStartTestSign).
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "continuation/SavedStart.h"


// sign c (+1 or -1) of the matrix the latest block solve of s eliminated,
// with s's held unknown (I9, J9) and the travel along it of the sign of ds.
int BranchTestSign(const ProblemState& s, double ds);

// Called by the reporting of an accepted point (V, QMOD, the raw tangent;
// Y rows N5+1..N6 and QLast the latest accepted point) with the step's
// increment ds of its continuation unknown and its test sign after, after the
// other events, when rc.branchPoints: after is compared with the one
// kept in rc from the previous accepted point of the same mesh. When they
// differ, the branch point is located by bisection of the step's fraction,
// each fraction's point interpolated (HermitePoint) and solved on the run's
// mesh with the continuation unknown held (SolveAtFixedUnknown), until the
// bracket is 1e-13 max(1, |u|) wide in u; the event slot then holds the last
// point solved (Y, YDot rows 1..N5, QOld, QOldDot), written to Branch_.rsl,
// counted in IBP and reported as the event "branch point"; with
// rc.estimates its estimate follows as a turning point's does: the branch
// point located again on the refined and the coarsened mesh (the bracket of
// the step's increment about it, bisected), its records in Estim_.rsl
// ("IBP = n").
void ReportBranchPoint(ProblemState& s, RunContext& rc, double ds, int after);
// Keeps the test sign of the accepted point in rc; at a point that starts a
// branch (sign 0) its sign without the travel, and the unknown (I9, J9).
void KeepBranchTestSign(const ProblemState& s, RunContext& rc, int sign);
// At the first point of a branch, once H7 is set and the tangent normalised
// (RhsSets rows N6+1.., ParameterTangent, normalised): the kept sign times
// the sign of H7 times the tangent's entry at the unknown kept.
void KeepStartTestSign(const ProblemState& s, RunContext& rc);

// The start of the other branch through the branch point bp (a point of a
// branch of s's task near one of its branch points, with the unknown u =
// (I9, J9) it was located with). bp is solved again on its mesh with u held;
// there F has two null vectors: the branch's own tangent t (the solve's
// tangent, t_u = 1) and d, d_u = 0, from one solve of the bordered matrix F_u
// for the right-hand side r_m = 1 + (m mod 7)/7 (m the row: F_u is nearly
// singular and its solution is, up to a factor, d). Both branches leave bp
// along alpha t + beta d with (Lyapunov-Schmidt's algebraic branching
// equation, psi the left null vector, Psi'' the second derivative)
//   A alpha^2 + 2 B alpha beta + C beta^2 = 0,
//   A = psi.Psi''[t,t], B = psi.Psi''[t,d], C = psi.Psi''[d,d],
// the second derivatives by central differences of the residual and psi.g
// (up to one factor) as the component along d of F_u^-1 g. Of its two roots
// the one nearer t is the branch followed; the other one is the direction v
// of the other branch. At a symmetry-breaking branch point (the straight
// column's cos(k pi t), lam fixed) C = 0 and v = d; at a transcritical one v
// moves lam too. The start is bp + a v, with the node value (I, J) of the
// largest |v[i][j]|/Ys[j] (or, when v moves lam, QMOD if |v_Q|/Qmods is
// larger) moved by sign times its standard step (H[J], HMOD) and then held,
// H8 = sign: the run follows the other branch away from the branch point,
// sign choosing its side. Raises VexaError when bp does not converge, d
// vanishes or the equation has no two real roots (no second branch).
SavedPoint BranchSwitchStart(const ProblemState& s, const SavedPoint& bp, double sign);

