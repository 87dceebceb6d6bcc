// One pass of the run loop: assembly, block solve, step processing.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

// AssembleSystem; SolveBlockSystem; ProcessIteration. A NaN or an infinity
// from the plug-in while assembling is a failed pass (ProcessFailedPass).
// Returns whether the run loop goes on: false once ISTOP > 0 after the
// assembly or the solve, or when NextAction <= 0 after the step processing.
bool RunNewtonPass(ProblemState& s, RunContext& rc);
