/*
 * Turns the stored scales Ys and Qmods into nonnegative magnitudes, index 0 meaning the parameter.
 */
#include "continuation/Scales.h"

#include <cmath>

double UnknownScale(const ProblemState& s, int j) {
  return std::fabs(j >= 1 ? s.Ys[j] : s.Qmods);
}

double ParameterSlopeScale(const ProblemState& s) {
  if (s.J9 <= 0) return 1.0;
  return UnknownScale(s, 0) / UnknownScale(s, s.J9);
}
