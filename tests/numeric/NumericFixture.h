// Helpers of the numerical-core tests: a problem state dimensioned by hand,
// the task LUSS read and its plug-in loaded, the closed form of the LUSS
// branch, and a plain dense linear solver used as the reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/PluginModel.h"
#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"
#include "state/InputReader.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "support/TestSupport.h"

namespace numfix {

// NDIM = n, Nmax = nmax, Ndel = ndel on the uniform mesh of [0, 1], every
// array sized as a run sizes it, the counters at their start values, V = 0,
// QMOD = 0, bounds +-1e30, and the continuation unknown QMOD.
inline void Dimension(ProblemState& s, RunContext& rc, int n, int nmax, int ndel) {
  SetDimensions(s, n, nmax, ndel);
  s.NPAR = 1;
  Resize(s.SPar, 1);
  Resize(s.D, s.NM6 + 1);
  s.V.Resize(s.NM6 + 1, n + 1);
  for (TD* a : {&s.H, &s.Ys, &s.Ql, &s.Qr}) Resize(*a, n + 1);
  for (int k = 1; k <= n; ++k) {
    s.Ql[k] = -1e30;
    s.Qr[k] = 1e30;
  }
  for (int j = 1; j <= s.N5; ++j) s.D[j] = static_cast<double>(j - 1) / ndel;
  s.I9 = ndel + 2;
  s.J9 = 0;
  s.JN = 0;
  s.QMOD = 0;
  SizeRunArrays(s, rc);
  SetStartValues(s);
}

// The working folder with the task LUSS, its data read and its plug-in
// loaded, the arrays sized and the counters at their start values.
struct LussTask {
  TempDir dir;
  ScriptedDialogs dialogs;
  NativeLibraryLoader loader;
  ProblemState s;
  RunContext rc;
  bool loaded = false;

  LussTask() {
    CopyExampleTask("LUSS", dir.path());
    s.WorkDir = dir.path();
    s.TaskName = "LUSS";
    s.CheckFile.Open(WorkFile(s, "Check.rsl"), "Check.rsl");
    ReadInput(s);
    loaded = LoadPlugin(s, loader, dialogs);
    SizeRunArrays(s, rc);
    SetStartValues(s);
  }
  ~LussTask() { UnloadPlugin(s, loader); }
};

// theta of the LUSS branch at lam: theta = sqrt(2 lam) cosh(theta/4), the
// smaller root (lower branch) or the larger one (upper branch), by bisection
// on either side of the minimum of theta - sqrt(2 lam) cosh(theta/4).
inline double LussTheta(double lam, bool upper) {
  auto F = [lam](double th) { return th - std::sqrt(2 * lam) * std::cosh(th / 4); };
  // F grows up to th0 with sinh(th0/4) = 4/sqrt(2 lam), then falls.
  const double th0 = 4 * std::asinh(4 / std::sqrt(2 * lam));
  double lo = upper ? th0 : 0.0, hi = upper ? 60.0 : th0;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    const bool sameAsLo = (F(mid) > 0) == (F(lo) > 0);
    (sameAsLo ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// u(x) = -2 ln(cosh(theta (x - 1/2)/2) / cosh(theta/4)) and u'(x).
inline double LussU(double theta, double x) {
  return -2 * std::log(std::cosh(theta * (x - 0.5) / 2) / std::cosh(theta / 4));
}
inline double LussDu(double theta, double x) { return -theta * std::tanh(theta * (x - 0.5) / 2); }

// Dense solve of A X = B by Gaussian elimination with partial pivoting (no
// other trick): A is n x n, B holds nrhs columns; both row-major, overwritten.
inline void DenseSolve(std::vector<std::vector<double>>& A, std::vector<std::vector<double>>& B) {
  const std::size_t n = A.size(), m = B.empty() ? 0 : B[0].size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
    std::swap(A[p], A[c]);
    std::swap(B[p], B[c]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = A[r][c] / A[c][c];
      for (std::size_t j = c; j < n; ++j) A[r][j] -= f * A[c][j];
      for (std::size_t j = 0; j < m; ++j) B[r][j] -= f * B[c][j];
    }
  }
  for (std::size_t c = n; c-- > 0;) {
    for (std::size_t j = 0; j < m; ++j) {
      double x = B[c][j];
      for (std::size_t k = c + 1; k < n; ++k) x -= A[c][k] * B[k][j];
      B[c][j] = x / A[c][c];
    }
  }
}

// Max-norm of the difference of the node values V[1..N5] from ref(j, k).
template <class Ref>
double MaxDeviation(const ProblemState& s, Ref&& ref) {
  double worst = 0;
  for (int j = 1; j <= s.N5; ++j)
    for (int k = 1; k <= s.NDIM; ++k) worst = std::fmax(worst, std::fabs(s.V[j][k] - ref(j, k)));
  return worst;
}

}  // namespace numfix
