// Named views of the work-array slots whose meaning changes during a pass,
// so that a line says which meaning it uses. Each accessor returns the slot
// itself; the names only tell the phase.
//
// WorkVector[N2+1], written by the block solve:
//   ParameterCorrection         the Newton correction of QMOD (0 when QMOD is
//                               the continuation unknown)
// WorkVector[N2+2], the parameter's entry of the tangent, in the order of an
// accepted point (the node entries, RhsSets rows N6+1..N6+N5, go the same way):
//   RawParameterTangent         as the block solve leaves it: normalised to -1
//                               at the continuation unknown, so minus the
//                               derivative of QMOD along it (events and the
//                               Hermite end slope read it so)
//   ParameterDerivative         after ReverseTangent: the derivative of QMOD
//                               along the continuation unknown of the step
//                               just made (the next unknown is chosen on it)
//   NormalisedParameterTangent  after NormaliseTangent: the derivative along
//                               the unknown chosen for the next step, whose
//                               own entry is then 1 (kept as QLastDot)
// RhsSets column 1 of rows 1..N5, during mesh adaptation only:
//   MeshMonitor(j)              the cumulative monitor M[j] of the
//                               redistribution
#pragma once

#include "state/ProblemState.h"

inline double& ParameterCorrection(ProblemState& s) { return s.WorkVector[s.N2 + 1]; }
inline double ParameterCorrection(const ProblemState& s) { return s.WorkVector[s.N2 + 1]; }

inline double& RawParameterTangent(ProblemState& s) { return s.WorkVector[s.N2 + 2]; }
inline double RawParameterTangent(const ProblemState& s) { return s.WorkVector[s.N2 + 2]; }

inline double& ParameterDerivative(ProblemState& s) { return s.WorkVector[s.N2 + 2]; }
inline double ParameterDerivative(const ProblemState& s) { return s.WorkVector[s.N2 + 2]; }

inline double& NormalisedParameterTangent(ProblemState& s) { return s.WorkVector[s.N2 + 2]; }
inline double NormalisedParameterTangent(const ProblemState& s) { return s.WorkVector[s.N2 + 2]; }

inline double& MeshMonitor(ProblemState& s, int j) { return s.RhsSets[j][1]; }
