// Step processing: one Newton pass's correction, convergence test, step
// control, prediction, region test, choice of the continuation unknown.
#pragma once

#include <string>

#include "state/ProblemState.h"
#include "state/RunContext.h"

// The factor of the Newton step rule (StepRule::Newton) after a point that
// took I0 iterations, with m = max(1, floor(N8/2)) the iterations of an easy
// step:
//   log2 q = 1                                       for I0 <= m,
//   log2 q = max(-1, 1 - 2 (I0 - m) / max(1, N8 - m))  for I0 > m:
// q = 2 up to m iterations, 1 halfway from m to N8, 1/2 at N8 and beyond
// (N8 + 1 is the most a converged step can take). The next step is then
//   |H7| = min(E3*H5, max(E1*H5, q |DeltaLast|))  with the sign of DeltaLast,
// q no more than 1 when the step to the point had to be halved and no more
// than E2 when the continuation unknown changes there.
double NewtonStepFactor(int I0, int N8);

// Applies the correction of the last block solve and decides the next action
// (NextAction; 0 leaves the run loop), possibly setting ISTOP.
void ProcessIteration(ProblemState& s, RunContext& rc);

// A pass whose assembly met a NaN or an infinity from the plug-in (why: the
// plug-in's message): a pass that did not converge. The starting point of a
// branch stops with code 2, a later step is halved and predicted again.
void ProcessFailedPass(ProblemState& s, RunContext& rc, const std::string& why);
