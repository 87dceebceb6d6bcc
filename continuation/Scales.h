// The scales of the continuation's sign tests. Every sign of the events and
// of the direction indicator is taken with a dead zone of 1e-6 of the scale
// of the quantity it tests (DeadZoneSign(x, scale)), so that a task written
// in other units finds the same events after the same steps.
//
//   UnknownScale         an unknown's own scale: Ys[j], or Qmods for QMOD
//   ParameterSlopeScale  the parameter's derivative along the step's
//                        continuation unknown: Qmods / UnknownScale(J9)
#pragma once

#include "state/ProblemState.h"

// |Ys[j]| for a component j >= 1, |Qmods| for the parameter (j = 0).
double UnknownScale(const ProblemState& s, int j);

// dQMOD/ds along the continuation unknown (I9, J9) of the step:
// UnknownScale(0) / UnknownScale(J9); 1 when QMOD is itself the unknown.
double ParameterSlopeScale(const ProblemState& s);
