#include "continuation/BranchPoints.h"

#include <algorithm>
#include <cmath>

#include "continuation/Spline.h"
#include "estimate/Accuracy.h"
#include "estimate/DiscreteSolve.h"
#include "estimate/EventEstimate.h"
#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "platform/Error.h"
#include "report/Tables.h"
#include "state/ScratchSlots.h"

int BranchTestSign(const ProblemState& s, double ds) {
  const int n = s.NDIM * s.N5;
  const int pos = s.J9 == 0 ? n + 1 : (s.I9 - 1) * s.NDIM + s.J9;
  const int parity = (n + 1 + pos) % 2 == 0 ? 1 : -1;
  return parity * s.JacobianSign * (ds < 0 ? -1 : 1);
}

void KeepBranchTestSign(const ProblemState& s, RunContext& rc, int sign) {
  rc.BranchSign = sign;
  rc.BranchSignNdel = s.Ndel;
}

namespace {

// The solution of w (its V, QMOD and the tangent of its last solve, as the
// derivative along the held unknown) into the event slot of s.
void KeepInEventSlot(ProblemState& s, RunContext& rc, const ProblemState& w) {
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      s.Y[i][j] = w.V[i][j];
      s.YDot[i][j] = -w.RhsSets[w.N6 + i][j];
    }
  s.QOld = w.QMOD;
  rc.QOldDot = -RawParameterTangent(w);
}

// Bisection of the step's fraction between the signs before (at 0) and
// after (at 1); see ReportBranchPoint.
EventCorrection LocateBranchPoint(ProblemState& s, RunContext& rc, double ds, int before) {
  EventCorrection c;
  c.kind = "branch point";
  c.number = s.IBP;
  const double u0 = s.J9 == 0 ? s.QLast : s.Y[s.N5 + s.I9][s.J9];
  const double width = 1e-13 * std::max(1.0, std::fabs(u0 + ds));
  ProblemState w = MakeScratch(s, s.Ndel);
  double lo = 0, hi = 1;
  bool solved = false;
  for (int k = 0; k < 64 && (hi - lo) * std::fabs(ds) > width; ++k) {
    const double t = (lo + hi) / 2;
    double q = 0, qDot = 0;
    HermitePoint(s, t, ds, q, qDot);
    if (!solved) c.located = q;
    CopyMesh(s, s.Y, q, w);
    const FixedSolveResult r = SolveAtFixedUnknown(w, s.I9, s.J9, true);
    if (!r.converged) {
      c.failure = "the point at fraction " + std::to_string(t) + " of the step: " + r.failure;
      break;
    }
    solved = true;
    KeepInEventSlot(s, rc, w);
    (BranchTestSign(w, ds) == before ? lo : hi) = t;
  }
  if (!solved) {
    double qDot = 0;
    HermitePoint(s, (lo + hi) / 2, ds, s.QOld, qDot);
    rc.QOldDot = qDot;
  }
  c.corrected = solved && c.failure.empty();
  c.q = s.QOld;
  return c;
}

}  // namespace

void ReportBranchPoint(ProblemState& s, RunContext& rc, double ds, int after) {
  const int before = rc.BranchSign;
  if (before == 0 || rc.BranchSignNdel != s.Ndel || after == before) return;
  ++s.IBP;
  const EventCorrection c = LocateBranchPoint(s, rc, ds, before);
  WriteBranchRecord(s);
  if (rc.onEvent) rc.onEvent("branch point", s.QOld);
  if (rc.onCorrection) rc.onCorrection(c);
  if (!c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not located on the discrete branch (" +
                 c.failure + "); reported where the bisection stopped");
}

namespace {

// w (made for p.Ndel intervals) receives p's mesh, values and parameter.
void LoadSaved(const SavedPoint& p, ProblemState& w) {
  for (int i = 1; i <= p.Ndel + 1; ++i) {
    w.D[i] = p.D[i];
    for (int j = 1; j <= w.NDIM; ++j) w.V[i][j] = p.Y[i][j];
  }
  w.QMOD = p.QMOD;
}

// F_u z = r_m = 1 + (m mod 7)/7 at w's point, m numbering the boundary rows
// 1..N, then the rows of interval i; z in RhsSets rows N5+1..N6 (0 at u)
// and ParameterCorrection.
void SolveForNullDirection(ProblemState& w) {
  AssembleSystem(w);
  if (w.ISTOP > 0) throw VexaError("numerical differentiation reached HMIN at the branch point");
  auto r = [](int m) { return 1 + (m % 7) / 7.0; };
  for (int k = 1; k <= w.NDIM; ++k) w.BoundaryRows[k][w.N2 + 2] = r(k);
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) w.RhsSets[w.N5 + i][k] = r(w.NDIM * i + k);
  w.SolutionCount = 1;
  SolveBlockSystem(w);
}

}  // namespace

SavedPoint BranchSwitchStart(const ProblemState& s, const SavedPoint& bp, double sign) {
  ProblemState w = MakeScratch(s, bp.Ndel);
  LoadSaved(bp, w);
  const FixedSolveResult r = SolveAtFixedUnknown(w, bp.I9, bp.J9, false);
  if (!r.converged) throw VexaError("the branch point could not be solved again: " + r.failure);
  SolveForNullDirection(w);
  const auto& d = w.RhsSets;
  int I = 0, J = 0;
  double largest = 0;
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j)
      if (w.Ys[j] != 0 && std::isfinite(d[w.N5 + i][j]) &&
          std::fabs(d[w.N5 + i][j]) / w.Ys[j] > largest) {
        largest = std::fabs(d[w.N5 + i][j]) / w.Ys[j];
        I = i;
        J = j;
      }
  if (I == 0 || !std::isfinite(ParameterCorrection(w)))
    throw VexaError("no direction of another branch at the branch point");
  const double a = sign * s.H[J] / d[w.N5 + I][J];
  SavedPoint start = bp;
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j) start.Y[i][j] = w.V[i][j] + a * d[w.N5 + i][j];
  start.QMOD = w.QMOD + a * ParameterCorrection(w);
  start.I9 = I;
  start.J9 = J;
  start.H8 = sign;
  return start;
}

