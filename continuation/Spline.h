// Cubic Hermite interpolation between the latest accepted point (t = 0) and
// the point just accepted (t = 1), and the location of events on it.
#pragma once

#include "state/ProblemState.h"

// Fills the event slot (Y, YDot rows 1..N5) for fraction t of a step with
// increment ds; QT, QDT receive the interpolated parameter and its tangent
// (callers pass QOld and the run context's QOldDot).
void HermitePoint(ProblemState& s, double t, double ds, double& QT, double& QDT);
// Fraction where the interpolated parameter equals Qsolv (bisection).
double FindCrossing(ProblemState& s, double ds);
// Fraction where the interpolated parameter's tangent vanishes (bisection).
double FindTurningPoint(ProblemState& s, double ds);
