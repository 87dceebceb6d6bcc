/*
 * Works from the correction the block solve left in the state: one function tests it and the
 * iterate it would give, the other subtracts it and stores its relative size. The test has to come
 * first, since it subtracts the correction itself; after the update it would subtract it twice.
 */
#include "numeric/NewtonCorrection.h"

#include <cmath>

#include "state/ScratchSlots.h"

std::string UnknownName(int i, int j) {
  if (j == 0) return "QMOD";
  return "V[" + std::to_string(i) + "][" + std::to_string(j) + "]";
}

std::string NonFiniteText(double x) {
  if (std::isnan(x)) return "NaN";
  return x > 0 ? "+Inf" : "-Inf";
}

std::string NonFiniteCorrection(const ProblemState& s) {
  const auto& V = s.V;
  const auto& R = s.RhsSets;
  const double dQ = ParameterCorrection(s);
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      const double d = R[s.N5 + i][j];
      if (!std::isfinite(d))
        return "the Newton correction of " + UnknownName(i, j) + " is " + NonFiniteText(d);
      // Two finite numbers can still overflow here: V = 1e308 with d = -1e308 gives +Inf.
      if (!std::isfinite(V[i][j] - d))
        return "the corrected value of " + UnknownName(i, j) + " is " +
               NonFiniteText(V[i][j] - d);
    }
  if (!std::isfinite(dQ)) return "the Newton correction of QMOD is " + NonFiniteText(dQ);
  if (!std::isfinite(s.QMOD - dQ))
    return "the corrected value of QMOD is " + NonFiniteText(s.QMOD - dQ);
  return {};
}

void ApplyCorrection(ProblemState& s) {
  auto& V = s.V;
  const auto& R = s.RhsSets;
  const double dQ = ParameterCorrection(s);
  double norm = std::fabs(dQ);
  double M = std::fabs(s.QMOD);
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      const double d = R[s.N5 + i][j];
      if (std::fabs(d) > norm) norm = std::fabs(d);
      // M must read V before the next line changes it; norm 0.5 with M 4 gives CorrNorm 0.125.
      if (std::fabs(V[i][j]) > M) M = std::fabs(V[i][j]);
      V[i][j] -= d;
    }
  s.QMOD -= dQ;
  if (M > 1) norm /= M;
  s.CorrNorm = norm;
}
