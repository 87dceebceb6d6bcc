// Dense elimination kernel and block elimination of the discretized system.
#pragma once

#include "state/ProblemState.h"

// Gaussian forward elimination with row pivoting on EliminationMatrix
// (rows 1..RowCount, columns 1..ColumnCount, pivot columns 1..PivotCount).
void EliminateColumns(ProblemState& s);

// Newton correction (and, with SolutionCount = 2, the tangent) of the
// assembled system, into RhsSets and WorkVector[N2+1], [N2+2].
void SolveBlockSystem(ProblemState& s);
