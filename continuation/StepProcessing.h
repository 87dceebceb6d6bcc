// Step processing: one Newton pass's correction, convergence test, step
// control, prediction, region test, choice of the continuation unknown.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Applies the correction of the last block solve and decides the next action
// (NextAction; 0 leaves the run loop), possibly setting ISTOP.
void ProcessIteration(ProblemState& s, RunContext& rc);
