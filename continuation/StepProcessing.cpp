#include "continuation/StepProcessing.h"

// Placeholder until the step processing lands: ends the run loop at once.
void ProcessIteration(ProblemState& s, RunContext&) { s.NextAction = 0; }
