/*
 * Resamples a saved solution to the run's interval count, with slopes taken from the right-hand
 * sides on its old mesh, and separately copies such a point into the run's state.
 */
#include "continuation/SavedStart.h"

#include <algorithm>
#include <cmath>

#include "estimate/DiscreteSolve.h"
#include "numeric/Derivatives.h"
#include "platform/Error.h"

SavedPoint SavedStartOnMesh(const ProblemState& s, const SavedPoint& p, bool reverse) {
  SavedPoint q = p;
  // Zero makes UseSavedStart leave the run's own H8 in place.
  q.H8 = reverse ? -s.H8 : 0;
  const int n = s.Ndel, m = p.Ndel, N = s.NDIM;
  if (n == m || n < 1) return q;
  ProblemState w = MakeScratch(s, m);
  w.QMOD = p.QMOD;
  TV f;
  f.Resize(m + 2, N + 1);
  for (int i = 1; i <= m + 1; ++i) {
    for (int k = 1; k <= N; ++k) w.WorkVector[k] = p.Y[i][k];
    // The last node has no interval to its right, so it uses interval m.
    const int a = i <= m ? i : m;
    if (!EvaluateRhs(w, p.D[i], p.D[a], p.D[a + 1]))
      throw VexaError("the start could not be carried to Ndel = " + std::to_string(n) +
                      " intervals: numerical differentiation reached HMIN");
    for (int k = 1; k <= N; ++k) f[i][k] = w.RhsValues[k];
  }
  q.Ndel = n;
  Resize(q.D, n + 2);
  q.Y.Resize(n + 2, N + 1);
  for (int k = 0; k <= n; ++k) {
    const double x = static_cast<double>(k) * m / n;
    // The clamp keeps i + 1 a valid node: for m = 10, n = k = 20, x = 10 gives i = 10, th = 1.
    const int i = std::min(static_cast<int>(x), m - 1) + 1;
    const double th = x - (i - 1), h = p.D[i + 1] - p.D[i];
    const double th2 = th * th, th3 = th2 * th;
    q.D[k + 1] = k == n ? p.D[m + 1] : p.D[i] + th * h;
    for (int j = 1; j <= N; ++j)
      q.Y[k + 1][j] = (2 * th3 - 3 * th2 + 1) * p.Y[i][j] + (th3 - 2 * th2 + th) * h * f[i][j] +
                      (3 * th2 - 2 * th3) * p.Y[i + 1][j] + (th3 - th2) * h * f[i + 1][j];
  }
  // For m = 10, n = 20, held node 4 becomes lround(3 * 20 / 10) + 1 = 7.
  q.I9 = p.J9 == 0 ? n + 2 : static_cast<int>(std::lround((p.I9 - 1) * double(n) / m)) + 1;
  return q;
}

void UseSavedStart(ProblemState& s, const SavedPoint& p) {
  // Comes first: N5 and Ndel below must already fit p's mesh.
  SetMeshCount(s, p.Ndel);
  for (int i = 1; i <= s.N5; ++i) {
    s.D[i] = p.D[i];
    for (int j = 1; j <= s.NDIM; ++j) s.V[i][j] = p.Y[i][j];
  }
  s.QMOD = p.QMOD;
  s.I9 = p.J9 == 0 ? s.Ndel + 2 : p.I9;
  s.J9 = p.J9;
  if (p.H8 != 0) s.H8 = p.H8;
}
