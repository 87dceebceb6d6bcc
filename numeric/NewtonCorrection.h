// The Newton correction of one pass, as the block solve leaves it:
//   dV[i][j] = RhsSets[N5+i][j] (nodes 1..N5), dQ = WorkVector[N2+1]
// (ParameterCorrection). The step processing and the discrete solves away
// from the branch (estimate/DiscreteSolve.h) apply it the same way:
//
//   NonFiniteCorrection  whether the correction and the corrected iterate are finite
//   ApplyCorrection      V -= dV, QMOD -= dQ and CorrNorm
#pragma once

#include <string>

#include "state/ProblemState.h"

// "V[i][j]", or "QMOD" for j = 0: an unknown as messages name it.
std::string UnknownName(int i, int j);

// "NaN", "+Inf" or "-Inf" for a value that is not finite.
std::string NonFiniteText(double x);

// Empty when every Newton correction of the last block solve (dV in
// RhsSets[N5+i][j], dQ) and every corrected value is finite; otherwise what
// the first offending unknown holds. The iterate is not touched.
std::string NonFiniteCorrection(const ProblemState& s);

// V[i][j] -= dV[i][j], QMOD -= dQ, and
//   CorrNorm = max(|dQ|, |dV[i][j]|) / M  when M = max(|QMOD|, |V[i][j]|) > 1
//   (M over the iterate before the correction), else the max itself.
void ApplyCorrection(ProblemState& s);
