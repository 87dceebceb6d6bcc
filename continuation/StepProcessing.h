// Step processing: one Newton pass's correction, convergence test, step
// control, prediction, region test, choice of the continuation unknown.
#pragma once

#include <string>

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Applies the correction of the last block solve and decides the next action
// (NextAction; 0 leaves the run loop), possibly setting ISTOP.
void ProcessIteration(ProblemState& s, RunContext& rc);

// A pass whose assembly met a NaN or an infinity from the plug-in (why: the
// plug-in's message): a pass that did not converge. The starting point of a
// branch stops with code 2, a later step is halved and predicted again.
void ProcessFailedPass(ProblemState& s, RunContext& rc, const std::string& why);
