#include "numeric/Derivatives.h"

#include <cmath>

#include "plugin/Calls.h"

namespace {

// dF/dX[k] at the base point x, with X the probe vector: X[1..used] = x,
// then central differences of half-widths HDIF, HDIF/2, ... until two
// successive estimates differ by less than EXD; the result is extrapolated
// once. Returns false with ISTOP = StopHmin when the half-width reaches HMIN
// (it also stops, as a safeguard, when the half-width underflows to 0).
template <class Function>
bool CentralDerivative(ProblemState& s, const TD& x, TD& X, int used, int k, Function&& F,
                       double& derivative) {
  double delta = s.HDIF;
  for (int j = 1; j <= used; ++j) X[j] = x[j];
  X[k] = x[k] - delta;
  double minus = F(X);
  X[k] = x[k] + delta;
  double plus = F(X);
  double previous = (plus - minus) * 0.5 / delta;
  while (true) {
    X[k] = x[k] - 0.5 * delta;
    minus = F(X);
    X[k] = x[k] + 0.5 * delta;
    plus = F(X);
    const double current = (plus - minus) / delta;
    if (std::fabs(current - previous) < s.EXD) {
      derivative = current + (current - previous) / 3;
      return true;
    }
    previous = current;
    delta = 0.5 * delta;
    if (!(delta > s.HMIN) || !(delta > 0)) {
      s.ISTOP = StopHmin;
      return false;
    }
  }
}

}  // namespace

bool NumericBoundary(int JN) { return JN != 0 && JN != 1; }
bool NumericRhs(int JN) { return JN != 0 && JN != 2; }

void DifferentiateBoundary(ProblemState& s) {
  const int N = s.NDIM, N2 = 2 * s.NDIM;
  auto& x = s.WorkVector;
  auto& X = s.ProbeVector;
  auto& BR = s.BoundaryRows;
  for (int r = 1; r <= N; ++r) {
    for (int k = 1; k <= N; ++k) {
      x[k] = s.V[1][k];
      x[N + k] = s.V[s.N5][k];
    }
    x[N2 + 1] = s.QMOD;
    for (int k = 1; k <= N2 + 1; ++k) X[k] = x[k];
    BR[r][N2 + 2] = CallBoList(s, r, X);
    auto g = [&s, r](TD& probe) { return CallBoList(s, r, probe); };
    for (int k = 1; k <= N2 + 1; ++k) {
      double d = 0;
      if (!CentralDerivative(s, x, X, N2 + 1, k, g, d)) return;
      BR[r][k] = d;
    }
  }
}

void DifferentiateRhs(ProblemState& s, double t, double ta, double tb) {
  const int N = s.NDIM, N1 = s.NDIM + 1;
  auto& x = s.WorkVector;
  auto& X = s.ProbeVector;
  for (int k = 1; k <= N; ++k) {
    for (int j = 1; j <= N; ++j) X[j] = x[j];
    x[N1] = s.QMOD;
    X[N1] = s.QMOD;
    s.RhsValues[k] = CallJaList(s, k, X, t, ta, tb);
    auto f = [&s, k, t, ta, tb](TD& probe) { return CallJaList(s, k, probe, t, ta, tb); };
    TD& Ak = s.RhsJacobian[k];
    for (int j = 1; j <= N1; ++j) {
      double d = 0;
      if (!CentralDerivative(s, x, X, N1, j, f, d)) return;
      Ak[j] = d;
    }
    s.RhsParDerivs[k] = Ak[N1];
    Ak[N1] = 0;
  }
}

bool EvaluateRhs(ProblemState& s, double t, double ta, double tb) {
  if (!NumericRhs(s.JN)) {
    CallJacob(s, s.WorkVector, t, ta, tb);
    return true;
  }
  DifferentiateRhs(s, t, ta, tb);
  return s.ISTOP <= 0;
}
