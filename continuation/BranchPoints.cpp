#include "continuation/BranchPoints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "continuation/Spline.h"
#include "estimate/Accuracy.h"
#include "estimate/DiscreteSolve.h"
#include "estimate/Estimate.h"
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
  rc.BranchPending = sign == 0 ? BranchTestSign(s, 1.0) : 0;
  rc.BranchPendingI9 = s.I9;
  rc.BranchPendingJ9 = s.J9;
}

void KeepStartTestSign(const ProblemState& s, RunContext& rc) {
  if (rc.BranchPending == 0) return;
  const double entry = rc.BranchPendingJ9 == 0
                           ? ParameterTangent(s)  // normalised: along the unknown chosen
                           : s.RhsSets[s.N6 + rc.BranchPendingI9][rc.BranchPendingJ9];
  const double travel = rc.H7 * entry;
  rc.BranchSign = travel == 0 ? 0 : rc.BranchPending * (travel < 0 ? -1 : 1);
  rc.BranchPending = 0;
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
  rc.QOldDot = -ParameterTangent(w);  // as the block solve leaves it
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

// The branch point of w's mesh near w's point (u = V[I][J], or QMOD when
// J = 0, at u0): the bracket u0 - |ds| .. u0 + |ds| solved at its ends from
// w's point (the test signs must differ), then bisected to 1e-13
// max(1, |u0|). Its parameter, or NaN with failure set.
double BranchPointOnMesh(ProblemState& w, int I, int J, double ds, std::string& failure) {
  const TV V0 = w.V;
  const double Q0 = w.QMOD;
  auto u = [&](ProblemState& p) -> double& { return J == 0 ? p.QMOD : p.V[I][J]; };
  const double u0 = u(w);
  auto solveAt = [&](double value, int& sign) {
    w.V = V0;
    w.QMOD = Q0;
    u(w) = value;
    const FixedSolveResult r = SolveAtFixedUnknown(w, I, J, true);
    if (!r.converged) failure = r.failure;
    sign = BranchTestSign(w, ds);
    return r.converged;
  };
  double lo = u0 - std::fabs(ds), hi = u0 + std::fabs(ds);
  int sLo = 0, sHi = 0, sMid = 0;
  if (!solveAt(lo, sLo) || !solveAt(hi, sHi)) return std::nan("");
  if (sLo == sHi) {
    failure = "no branch point within the step's increment of the run's";
    return std::nan("");
  }
  const double width = 1e-13 * std::max(1.0, std::fabs(u0));
  double q = w.QMOD;
  for (int k = 0; k < 80 && hi - lo > width; ++k) {
    const double mid = (lo + hi) / 2;
    if (!solveAt(mid, sMid)) return std::nan("");
    q = w.QMOD;
    (sMid == sLo ? lo : hi) = mid;
  }
  return q;
}

// The estimate of the branch point in the event slot (located with the
// step's unknown (I9, J9), increment ds): its parameter on the run's mesh
// (the located point), on the refined mesh (node 2I-1) and, with an odd
// node or QMOD held, on the coarsened one ((I+1)/2), each by
// BranchPointOnMesh from the located point carried there.
EventEstimate EstimateBranchPoint(const ProblemState& s, double ds) {
  EventEstimate e;
  e.kind = "branch point";
  ProblemState w = MakeScratch(s, s.Ndel);
  CopyMesh(s, s.Y, s.QOld, w);
  ProblemState fine = MakeScratch(s, 2 * s.Ndel);
  if (!RefineMesh(w, fine)) {
    e.failure = "the refined mesh: numerical differentiation reached HMIN";
    return e;
  }
  const int I = s.I9, J = s.J9;
  std::string why;
  const double f = BranchPointOnMesh(fine, J == 0 ? fine.Ndel + 2 : 2 * I - 1, J, ds, why);
  if (std::isnan(f)) {
    e.failure = "the refined mesh: " + why;
    return e;
  }
  double h = std::nan("");
  const bool half = HalfMeshExists(s) && (J == 0 || I % 2 == 1);
  if (half) {
    ProblemState coarse = MakeScratch(s, s.Ndel / 2);
    CoarsenMesh(w, coarse);
    h = BranchPointOnMesh(coarse, J == 0 ? coarse.Ndel + 2 : (I + 1) / 2, J, ds, why);
  }
  e.count = 1;
  e.values[0] = Combine(s.ImyaQ.str(), s.QOld, f, !std::isnan(h), h);
  e.available = true;
  return e;
}

}  // namespace

bool ReportBranchPoint(ProblemState& s, RunContext& rc, double ds, int after) {
  const int before = rc.BranchSign;
  if (before == 0 || rc.BranchSignNdel != s.Ndel || after == before) return false;
  ++s.IBP;
  const EventCorrection c = LocateBranchPoint(s, rc, ds, before);
  WriteBranchRecord(s);
  if (rc.onEvent) rc.onEvent("branch point", s.QOld);
  if (rc.onCorrection) rc.onCorrection(c);
  if (!c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not located on the discrete branch (" +
                 c.failure + "); reported where the bisection stopped");
  if (rc.estimates) {
    EventEstimate e = EstimateBranchPoint(s, ds);
    e.number = s.IBP;
    PublishEstimate(s, rc, e);
  }
  return true;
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

