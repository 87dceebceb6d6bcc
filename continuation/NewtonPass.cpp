/*
 * Takes one Newton iteration through its stages, which hand results and stop signals on through
 * the shared ProblemState.
 */
#include "continuation/NewtonPass.h"

#include "continuation/StepProcessing.h"
#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "platform/Error.h"

bool RunNewtonPass(ProblemState& s, RunContext& rc) {
  try {
    AssembleSystem(s);
  } catch (const NonFiniteValue& e) {
    if (s.ISTOP > 0) return false;  // the user's No at a crossing already ends the run
    ProcessFailedPass(s, rc, e.what());
    // A failed pass need not end the run: ISTOP = 0 with NextAction = 1 returns true.
    return s.ISTOP <= 0 && s.NextAction > 0;
  }
  if (s.ISTOP > 0) return false;
  SolveBlockSystem(s);
  if (s.ISTOP > 0) return false;
  ProcessIteration(s, rc);
  return s.NextAction > 0;
}
