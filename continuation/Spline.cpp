#include "continuation/Spline.h"

// Placeholders until the interpolation lands.
void HermitePoint(ProblemState&, double, double, double&, double&) {}
double FindCrossing(ProblemState&, double) { return 0.0; }
double FindTurningPoint(ProblemState&, double) { return 0.0; }
