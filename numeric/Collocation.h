// Hermite-Simpson collocation: assembly of the linearized system.
#pragma once

#include "state/ProblemState.h"

// Residuals, Jacobian blocks and parameter derivatives at (V, QMOD) into
// BoundaryRows, IntervalBlocks and RhsSets sets 1 and 2.
void AssembleSystem(ProblemState& s);
