#include "numeric/MeshAdaptation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "numeric/Derivatives.h"
#include "state/ScratchSlots.h"

namespace {

// YDot[j] = f(t_j, y_j) and YDot[N5+j] = df/dt + (df/dy) f at every node.
// The last node has no interval to its right; it is evaluated with the last
// interval [D[Ndel], D[N5]] as its neighbourhood.
void NodeDerivatives(ProblemState& s) {
  const int N = s.NDIM, N5 = s.N5;
  auto& W = s.WorkVector;
  auto& YD = s.YDot;
  for (int j = 1; j <= N5; ++j) {
    for (int k = 1; k <= N; ++k) W[k] = s.V[j][k];
    const double ta = j < N5 ? s.D[j] : s.D[N5 - 1];
    const double tb = j < N5 ? s.D[j + 1] : s.D[N5];
    EvaluateRhs(s, s.D[j], ta, tb);
    for (int k = 1; k <= N; ++k) YD[j][k] = s.RhsValues[k];
    for (int k = 1; k <= N; ++k) {
      double second = s.RhsJacobian[k][N + 1];
      for (int m = 1; m <= N; ++m) second += s.RhsJacobian[k][m] * s.RhsValues[m];
      YD[N5 + j][k] = second;
    }
  }
}

// Cubic Hermite interpolant at fraction theta of [y0, y1] with slopes
// h*m0, h*m1 written as p = h m0 - (y1 - y0), q = (y1 - y0) - h m1.
double Hermite(double theta, double y0, double y1, double p, double q) {
  const double c = (1 - theta) * theta;
  return ((1 - theta) * p + theta * q) * c + ((1 - theta) * y0 + theta * y1);
}

// Equidistribution of the monitor of component I7 over Ndel intervals. A
// monitor whose total M[N5] is at most the division threshold 1e-7 (no
// defect in component I7) gives no direction to move in: the nodes stay.
void Redistribute(ProblemState& s) {
  const int N = s.NDIM, N5 = s.N5, Ndel = s.Ndel, w = s.I7;
  auto& D = s.D;
  auto& V = s.V;
  auto& YD = s.YDot;
  auto& Y = s.Y;
  auto M = [&s](int j) -> double& { return MeshMonitor(s, j); };

  M(1) = 0;
  for (int i = 1; i <= Ndel; ++i) {
    const double h = D[i + 1] - D[i];
    const double e = YD[i][w] - YD[i + 1][w] + 0.5 * h * (YD[N5 + i][w] + YD[N5 + i + 1][w]);
    M(i + 1) = M(i) + std::sqrt(std::sqrt(12 * h * std::fabs(e)));
  }
  if (!(M(N5) > 1e-7)) return;
  const double step = M(N5) / Ndel;

  // New interior nodes into D[Ndel+3..2Ndel+1], their values into Y[2..Ndel].
  // Node n lies in the first interval j (at most Ndel) with
  // M[j] <= step n <= M[j+1]. The targets rise with n and M never falls, so
  // no interval before the previous node's can hold the next one: the search
  // goes on from there, and the whole pass is linear in Ndel.
  int j = 1;
  for (int n = 1; n <= Ndel - 1; ++n) {
    const double target = step * n;
    while (j < Ndel && !(M(j) <= target && target <= M(j + 1))) ++j;
    const double dm = M(j + 1) - M(j);
    double theta = dm > 1e-7 ? (target - M(j)) / dm : 1.0;
    if (!(theta <= 1)) theta = 1;  // only past the monitor's end (rounding): stay in interval j
    const double h = D[j + 1] - D[j];
    // Never past the interval's right end, so that the nodes stay in order.
    D[Ndel + 2 + n] = std::min(D[j] + h * theta, D[j + 1]);
    for (int k = 1; k <= N; ++k) {
      const double p = h * YD[j][k] - V[j + 1][k] + V[j][k];
      const double q = V[j + 1][k] - V[j][k] - h * YD[j + 1][k];
      Y[n + 1][k] = Hermite(theta, V[j][k], V[j + 1][k], p, q);
    }
  }

  // Install them, with f at each new node.
  auto& W = s.WorkVector;
  for (int n = 1; n <= Ndel - 1; ++n) {
    D[n + 1] = D[Ndel + 2 + n];
    for (int k = 1; k <= N; ++k) W[k] = Y[n + 1][k];
    for (int k = 1; k <= N; ++k) V[n + 1][k] = W[k];
    EvaluateRhs(s, D[n + 1], D[n], D[n + 1]);
    for (int k = 1; k <= N; ++k) YD[n + 1][k] = s.RhsValues[k];
  }
}

// Pieces added inside an interval of length h >= Dmax: m = trunc(h/Dmax), or
// 0 when that is no positive count (Dmax not positive, or not a number).
double PiecesOf(double h, double Dmax) { return std::trunc(h / Dmax); }

// The rule examines the intervals from the left; interval o of the mesh, at
// index o + added once `added` nodes have gone in before it, is split when
// h >= Dmax, unless Ndel + m would exceed Nmax - 1: then the splitting ends.
// Records the Hermite end terms of every interval it examines with h >= Dmax
// in Y rows i and Ndel+2+i (i and Ndel as they are at that moment) and
// returns the first interval not split for the budget (Ndel+1 when none) and
// the nodes added before it.
int PlanSplits(ProblemState& s, int& added) {
  const int N = s.NDIM, Ndel = s.Ndel;
  const auto& D = s.D;
  const auto& V = s.V;
  const auto& YD = s.YDot;
  auto& Y = s.Y;
  added = 0;
  for (int o = 1; o <= Ndel; ++o) {
    const double h = D[o + 1] - D[o];
    if (h < s.Dmax) continue;
    const int i = o + added, ndel = Ndel + added;
    for (int k = 1; k <= N; ++k) {
      Y[i][k] = h * YD[o][k] - V[o + 1][k] + V[o][k];
      Y[ndel + 2 + i][k] = V[o + 1][k] - V[o][k] - h * YD[o + 1][k];
    }
    const double pieces = PiecesOf(h, s.Dmax);
    if (!(pieces >= 1) || ndel + pieces > s.Nmax - 1) return o;
    added += static_cast<int>(pieces);
  }
  return Ndel + 1;
}

// Splits every interval with h >= Dmax into m+1 equal pieces, m = trunc(h/Dmax),
// while Ndel + m stays within Nmax - 1; the first split that does not fit
// ends the splitting. A Dmax that is not positive asks for unboundedly many
// pieces and so splits nothing. The new node c of interval [t_i, t_(i+1)],
// c = 1..m, theta = c/(m+1), is
//   t = t_i + c (h/(m+1)),
//   y = (1-theta) y_i + theta y_(i+1) + (1-theta) theta ((1-theta) p + theta q),
//   p = h f_i - y_(i+1) + y_i,  q = y_(i+1) - y_i - h f_(i+1);
// the new nodes get no entries of YDot.
// The splits are planned from the left, then carried out from the right end,
// every node moving once straight to its place, so that the work is linear in
// the number of nodes.
void SplitLongIntervals(ProblemState& s) {
  const int N = s.NDIM, Ndel = s.Ndel;
  auto& D = s.D;
  auto& V = s.V;
  auto& YD = s.YDot;
  int added = 0;
  const int stop = PlanSplits(s, added);
  if (added == 0) return;
  s.Ndel = Ndel + added;
  const auto move = [&](int from, int to) {
    D[to] = D[from];
    for (int k = 1; k <= N; ++k) {
      V[to][k] = V[from][k];
      YD[to][k] = YD[from][k];
    }
  };
  // Node o + 1 has already moved to o + 1 + added (the nodes added before it);
  // node o is still at o.
  move(Ndel + 1, Ndel + 1 + added);
  std::array<double, MaxNDIM + 1> p{}, q{};
  for (int o = Ndel; o >= 1; --o) {
    const int right = o + 1 + added;
    const double h = D[right] - D[o];
    if (o < stop && h >= s.Dmax) {
      const int m = static_cast<int>(PiecesOf(h, s.Dmax));
      added -= m;
      const int i = o + added;
      for (int k = 1; k <= N; ++k) {
        p[k] = h * YD[o][k] - V[right][k] + V[o][k];
        q[k] = V[right][k] - V[o][k] - h * YD[right][k];
      }
      for (int c = 1; c <= m; ++c) {
        D[i + c] = D[o] + c * (h / (m + 1));
        const double theta = static_cast<double>(c) / (m + 1);
        for (int k = 1; k <= N; ++k)
          V[i + c][k] = (1 - theta) * V[o][k] + theta * V[right][k] +
                        (1 - theta) * theta * ((1 - theta) * p[k] + theta * q[k]);
      }
    }
    if (added > 0) move(o, o + added);
  }
}

// The indicator of interval o of the mesh as it stands, all components.
double IntervalPeak(const ProblemState& s, int o) {
  double m = 0;
  for (int k = 1; k <= s.NDIM; ++k) m = std::max(m, IntervalIndicator(s, s.V, o, k));
  return m;
}

// Halves the intervals whose indicator exceeds Tolerance (see AdaptMesh).
// Planned from the left on the mesh as it stands (SplitMark(o) = 1 marks
// interval o, Y[o] its midpoint value, YDot[o] = f at node o), then carried
// out from the right end, every node moving once to its place.
void SplitInaccurate(ProblemState& s) {
  if (!(s.Tolerance > 0)) return;
  SetMeshCount(s, s.Ndel);  // the count the long intervals' splitting left
  const int N = s.NDIM, Ndel = s.Ndel, N5 = s.N5;
  auto& D = s.D;
  auto& V = s.V;
  auto& Y = s.Y;
  auto& YD = s.YDot;
  auto& W = s.WorkVector;
  int added = 0;
  auto split = [&s](int o) -> double& { return SplitMark(s, o); };
  for (int o = 1; o <= Ndel; ++o) {
    split(o) = 0;
    if (Ndel + added + 1 <= s.Nmax - 1 && IntervalPeak(s, o) > s.Tolerance) {
      split(o) = 1;
      ++added;
    }
  }
  if (added == 0) return;
  const int total = added;
  for (int i = 1; i <= N5; ++i) {
    for (int k = 1; k <= N; ++k) W[k] = V[i][k];
    const int a = i < N5 ? i : i - 1;
    if (!EvaluateRhs(s, D[i], D[a], D[a + 1])) return;  // ISTOP is set; the mesh stays
    for (int k = 1; k <= N; ++k) YD[i][k] = s.RhsValues[k];
  }
  for (int o = 1; o <= Ndel; ++o)
    if (split(o) != 0) {
      const double h = D[o + 1] - D[o];
      for (int k = 1; k <= N; ++k)
        Y[o][k] = 0.5 * (V[o][k] + V[o + 1][k]) + h / 8 * (YD[o][k] - YD[o + 1][k]);
    }
  // Node o + 1 goes to o + 1 + (midpoints left of it); from the right end.
  const auto move = [&](int from, int to) {
    D[to] = D[from];
    for (int k = 1; k <= N; ++k) V[to][k] = V[from][k];
  };
  move(N5, N5 + added);
  for (int o = Ndel; o >= 1; --o) {
    if (split(o) != 0) {
      const double mid = 0.5 * (D[o] + D[o + 1 + added]);
      --added;
      D[o + 1 + added] = mid;
      for (int k = 1; k <= N; ++k) V[o + 1 + added][k] = Y[o][k];
    }
    if (added > 0) move(o, o + added);
  }
  s.Ndel = Ndel + total;
}

// I9 follows its abscissa x9 (or stays 1, or is Ndel+2 for QMOD), N5 and N6
// follow Ndel, and V is clamped to [Ql, Qr].
void UpdateBookkeeping(ProblemState& s, bool haveX9, double x9) {
  const auto& D = s.D;
  if (s.I9 == 1) {
    // the left end stays the left end
  } else if (s.J9 <= 0) {
    s.I9 = s.Ndel + 2;
  } else if (haveX9) {
    int j = 1;
    while (j < s.Ndel && !(D[j] <= x9 && x9 <= D[j + 1])) ++j;
    s.I9 = (D[j] + D[j + 1]) * 0.5 < x9 ? j + 1 : j;
  }
  SetMeshCount(s, s.Ndel);
  for (int j = 1; j <= s.N5; ++j) {
    for (int k = 1; k <= s.NDIM; ++k) {
      double& v = s.V[j][k];
      if (v < s.Ql[k]) v = s.Ql[k];
      if (v > s.Qr[k]) v = s.Qr[k];
    }
  }
}

}  // namespace

void AdaptMesh(ProblemState& s) {
  const bool haveX9 = 2 <= s.I9 && s.I9 <= s.N5;
  const double x9 = haveX9 ? s.D[s.I9] : 0.0;
  NodeDerivatives(s);
  Redistribute(s);
  SplitLongIntervals(s);
  SplitInaccurate(s);
  UpdateBookkeeping(s, haveX9, x9);
}

double IntervalIndicator(const ProblemState& s, const TV& Y, int i, int j) {
  if (s.N5 < 5) return 0;
  const auto& D = s.D;
  const int a = std::min(std::max(i - 2, 1), s.N5 - 4);
  // Newton's divided differences in place: c[k] = y[t_a, ..., t_(a+k)] at the end.
  std::array<double, 5> c{};
  for (int k = 0; k < 5; ++k) c[k] = Y[a + k][j];
  for (int order = 1; order < 5; ++order)
    for (int k = 4; k >= order; --k) c[k] = (c[k] - c[k - 1]) / (D[a + k] - D[a + k - order]);
  const double h = D[i + 1] - D[i];
  const double scale = s.Ys[j] != 0 ? std::fabs(s.Ys[j]) : 1.0;
  return h * h * h * h * std::fabs(c[4]) / (16 * scale);
}

IndicatorPeak MeshIndicator(const ProblemState& s, const TV& Y) {
  IndicatorPeak p;
  if (s.N5 < 5) return p;
  for (int i = 1; i <= s.Ndel; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      const double x = IntervalIndicator(s, Y, i, j);
      if (x > p.value || p.interval == 0) {
        p.value = x;
        p.interval = i;
        p.component = j;
      }
    }
  return p;
}

bool MeshTooCoarse(const ProblemState& s) {
  return s.Tolerance > 0 && s.Ndel < s.Nmax - 1 && MeshIndicator(s, s.V).value > s.Tolerance;
}
