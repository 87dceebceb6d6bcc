// Branch points of the discrete branch: where another branch crosses it.
//
//   BranchTestSign      the test function of an accepted point
//   ReportBranchPoint   a sign change of it on the step just made: located,
//                       written to Branch_.rsl, reported as "branch point"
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
// a restart) has no step and no sign: a branch point on the step after it
// goes unseen.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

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
// counted in IBP and reported as the event "branch point".
void ReportBranchPoint(ProblemState& s, RunContext& rc, double ds, int after);
// Keeps the test sign of the accepted point in rc (0 at a point that starts
// a branch: compared with none).
void KeepBranchTestSign(const ProblemState& s, RunContext& rc, int sign);
