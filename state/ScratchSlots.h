// Named views of the work-array slots whose meaning changes during a pass:
// one accessor per slot, returning the slot itself. Where a slot's meaning
// changes in place, the code binds it to a local name for the meaning it has
// at that line, so that an update of the slot reads as one.
//
// WorkVector[N2+1], ParameterCorrection, written by the block solve: the
// QMOD entry of the solution of its first right-hand-side set (0 when QMOD
// is the continuation unknown). With the residual there it is the Newton
// correction of QMOD (dQ); where another right-hand side is solved (the null
// direction z of a branch point) the use binds it to the name of that
// solution's entry (zQ).
// WorkVector[N2+2], ParameterTangent: the parameter's entry of the tangent.
// Its meaning changes in the order of an accepted point (the node entries,
// RhsSets rows N6+1..N6+N5, go the same way), and each use binds it to a
// local name for the meaning it has there:
//   as the block solve leaves it: normalised to -1 at the continuation
//     unknown, so minus the derivative of QMOD along it (events and the
//     Hermite end slope read it so);
//   after ReverseTangent (TQ = -TQ): the derivative of QMOD along the
//     continuation unknown of the step just made (the next unknown is chosen
//     on it);
//   after NormaliseTangent (TQ = TQ/p): the derivative along the unknown
//     chosen for the next step, whose own entry is then 1 (kept as QLastDot).
// RhsSets column 1 of rows 1..N5, during mesh adaptation only, in turn:
//   MeshMonitor(j)              the cumulative monitor M[j] of the
//                               redistribution
//   SplitMark(o)                1 when interval o is to be halved for the
//                               Tolerance, else 0
#pragma once

#include "state/ProblemState.h"

inline double& ParameterCorrection(ProblemState& s) { return s.WorkVector[s.N2 + 1]; }
inline double ParameterCorrection(const ProblemState& s) { return s.WorkVector[s.N2 + 1]; }

inline double& ParameterTangent(ProblemState& s) { return s.WorkVector[s.N2 + 2]; }
inline double ParameterTangent(const ProblemState& s) { return s.WorkVector[s.N2 + 2]; }

inline double& MeshMonitor(ProblemState& s, int j) { return s.RhsSets[j][1]; }
inline double& SplitMark(ProblemState& s, int o) { return s.RhsSets[o][1]; }
