#include "continuation/BranchPoints.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "continuation/Scales.h"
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

void ReportBranchPoint(ProblemState& s, RunContext& rc, double ds, int after) {
  const int before = rc.BranchSign;
  if (before == 0 || rc.BranchSignNdel != s.Ndel || after == before) return;
  ++s.IBP;
  const EventCorrection c = LocateBranchPoint(s, rc, ds, before);
  WriteBranchRecord(s);
  rc.observer->Event(s, rc, c);
  if (!c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not located on the discrete branch (" +
                 c.failure + "); reported where the bisection stopped");
  if (rc.estimates) {
    EventEstimate e = EstimateBranchPoint(s, ds);
    e.number = s.IBP;
    PublishEstimate(s, rc, e);
  }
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

// A vector of the discrete problem's unknowns (node values y[1..N5][1..NDIM]
// and the parameter q) and one of its equations (boundary rows g[1..NDIM],
// interval rows phi[1..Ndel][1..NDIM]).
struct Unknowns {
  TV y;
  double q = 0;
};
struct Equations {
  TD g;
  TV phi;
};

Unknowns ZeroUnknowns(const ProblemState& w) {
  Unknowns v;
  v.y.Resize(w.N5 + 1, w.NDIM + 1);
  return v;
}

Equations ZeroEquations(const ProblemState& w) {
  Equations e;
  Resize(e.g, w.NDIM + 1);
  e.phi.Resize(w.N5 + 1, w.NDIM + 1);
  return e;
}

// a x + b z.
Unknowns Combined(double a, const Unknowns& x, double b, const Unknowns& z) {
  Unknowns v = x;
  for (int i = 1; i < v.y.Rows(); ++i)
    for (int j = 1; j < v.y.Cols(); ++j) v.y[i][j] = a * x.y[i][j] + b * z.y[i][j];
  v.q = a * x.q + b * z.q;
  return v;
}

// max(|y[i][j]| / Ys[j], |q| / Qmods): the size the choice of the
// continuation unknown sees.
double ScaledSize(const ProblemState& s, const Unknowns& v) {
  double size = std::fabs(v.q) / UnknownScale(s, 0);
  for (int i = 1; i < v.y.Rows(); ++i)
    for (int j = 1; j < v.y.Cols(); ++j) size = std::max(size, std::fabs(v.y[i][j]) / UnknownScale(s, j));
  return size;
}

// (x . z) / (z . z) over all entries.
double Along(const Unknowns& x, const Unknowns& z) {
  double xz = x.q * z.q, zz = z.q * z.q;
  for (int i = 1; i < x.y.Rows(); ++i)
    for (int j = 1; j < x.y.Cols(); ++j) {
      xz += x.y[i][j] * z.y[i][j];
      zz += z.y[i][j] * z.y[i][j];
    }
  return xz / zz;
}

// w's V and QMOD from x.
void Load(ProblemState& w, const Unknowns& x) {
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j) w.V[i][j] = x.y[i][j];
  w.QMOD = x.q;
}

Unknowns Current(const ProblemState& w) {
  Unknowns x = ZeroUnknowns(w);
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j) x.y[i][j] = w.V[i][j];
  x.q = w.QMOD;
  return x;
}

void Assemble(ProblemState& w) {
  AssembleSystem(w);
  if (w.ISTOP > 0) throw VexaError("numerical differentiation reached HMIN at the branch point");
}

// F_u z = r at the point x of w (F_u: the Jacobian without the column of
// the held unknown (I9, J9) of w): z with z_u = 0, from RhsSets rows
// N5+1..N6 and ParameterCorrection.
Unknowns SolveHeld(ProblemState& w, const Unknowns& x, const Equations& r) {
  Load(w, x);
  Assemble(w);
  for (int k = 1; k <= w.NDIM; ++k) w.BoundaryRows[k][w.N2 + 2] = r.g[k];
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) w.RhsSets[w.N5 + i][k] = r.phi[i][k];
  w.SolutionCount = 1;
  SolveBlockSystem(w);
  Unknowns z = ZeroUnknowns(w);
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j) z.y[i][j] = w.RhsSets[w.N5 + i][j];
  z.q = ParameterCorrection(w);
  return z;
}

// The residual Psi(x) of w's equations, times c, added to sum.
void AddResidual(ProblemState& w, const Unknowns& x, double c, Equations& sum) {
  Load(w, x);
  Assemble(w);
  for (int k = 1; k <= w.NDIM; ++k) sum.g[k] += c * w.BoundaryRows[k][w.N2 + 2];
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) sum.phi[i][k] += c * w.RhsSets[w.N5 + i][k];
}

// The null direction d of F at the branch point x: F_u d = r_m = 1 + (m mod
// 7)/7, m numbering the boundary rows 1..N, then the rows of interval i
// (N i + k). Near the branch point F_u is nearly singular and the solution
// is, up to a factor, its null vector with d_u = 0.
Unknowns NullDirection(ProblemState& w, const Unknowns& x) {
  auto r = [](int m) { return 1 + (m % 7) / 7.0; };
  Equations e = ZeroEquations(w);
  for (int k = 1; k <= w.NDIM; ++k) e.g[k] = r(k);
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) e.phi[i][k] = r(w.NDIM * i + k);
  return SolveHeld(w, x, e);
}

// The branch's own tangent at the branch point bp, along its held unknown
// (I9, J9): 1 there (SolveAtFixedUnknown's tangent, -1 at it, negated).
Unknowns OwnTangent(const ProblemState& s, const SavedPoint& bp) {
  ProblemState v = MakeScratch(s, bp.Ndel);
  LoadSaved(bp, v);
  const FixedSolveResult r = SolveAtFixedUnknown(v, bp.I9, bp.J9, true);
  if (!r.converged) throw VexaError("the branch's tangent at the branch point: " + r.failure);
  Unknowns t = ZeroUnknowns(v);
  for (int i = 1; i <= v.N5; ++i)
    for (int j = 1; j <= v.NDIM; ++j) t.y[i][j] = -v.RhsSets[v.N6 + i][j];
  t.q = -ParameterTangent(v);
  return t;
}

// The branching equation's coefficient of a and b: with psi the left null
// vector of F and Psi'' the second derivative of the equations,
//   B(a, b) = psi . Psi''[a, b]
//          ~ [Psi(x + h(a+b)) + Psi(x - h(a+b)) - Psi(x + h(a-b)) - Psi(x - h(a-b))] / (4 h^2),
// with psi . g taken, up to one factor for all g, as the component along d
// of F_u^-1 g (F_u nearly singular: its inverse magnifies psi . g along d).
// Central differences keep a symmetry exactly: Psi odd about x gives 0.
double BranchingCoefficient(ProblemState& w, const Unknowns& x, const Unknowns& d,
                            const Unknowns& a, const Unknowns& b, double h) {
  Equations sum = ZeroEquations(w);
  const Unknowns plus = Combined(h, a, h, b), minus = Combined(h, a, -h, b);
  AddResidual(w, Combined(1, x, 1, plus), 1, sum);
  AddResidual(w, Combined(1, x, -1, plus), 1, sum);
  AddResidual(w, Combined(1, x, 1, minus), -1, sum);
  AddResidual(w, Combined(1, x, -1, minus), -1, sum);
  for (int k = 1; k <= w.NDIM; ++k) sum.g[k] /= 4 * h * h;
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) sum.phi[i][k] /= 4 * h * h;
  return Along(SolveHeld(w, x, sum), d);
}

// The two directions (alpha, beta) of alpha t + beta d that solve the
// branching equation A alpha^2 + 2 B alpha beta + C beta^2 = 0 (A = B(t, t),
// B = B(t, d), C = B(d, d)): with D = B^2 - A C > 0 (a simple branch point)
// and q = -(B + sign(B) sqrt(D)), the roots (q, A) and (C, q). The branch
// followed is the root nearer its own tangent t (the smaller |beta/alpha|);
// the other one is returned. C = 0 (a symmetry-breaking branch point) gives
// (0, q): the other branch leaves along d alone.
std::pair<double, double> OtherBranch(double A, double B, double C) {
  const double D = B * B - A * C;
  if (!(D > 0)) throw VexaError("no second branch crosses at the branch point (B^2 - AC <= 0)");
  const double q = -(B + (B < 0 ? -1 : 1) * std::sqrt(D));
  const std::pair<double, double> r1{q, A}, r2{C, q};
  auto slope = [](const std::pair<double, double>& r) {
    return r.first == 0 ? HUGE_VAL : std::fabs(r.second / r.first);
  };
  return slope(r1) <= slope(r2) ? r2 : r1;
}

// The start a along v from x with the node value (I, J) of the largest
// |v[i][j]| / Ys[j] (nodes only) or, with parameter, QMOD when its
// |v.q| / Qmods is larger, moved by sign times its standard step (H[J],
// HMOD) and held, H8 = sign.
SavedPoint StartAlong(const ProblemState& s, const SavedPoint& bp, const Unknowns& x,
                      const Unknowns& v, double sign, bool parameter) {
  int I = 0, J = 0;
  double largest = 0;
  for (int i = 1; i < v.y.Rows(); ++i)
    for (int j = 1; j < v.y.Cols(); ++j)
      if (s.Ys[j] != 0 && std::isfinite(v.y[i][j]) && std::fabs(v.y[i][j]) / s.Ys[j] > largest) {
        largest = std::fabs(v.y[i][j]) / s.Ys[j];
        I = i;
        J = j;
      }
  if (parameter && std::fabs(v.q) / UnknownScale(s, 0) > largest) {
    I = bp.Ndel + 2;
    J = 0;
  }
  if (I == 0 || !std::isfinite(v.q)) throw VexaError("no direction of another branch at the branch point");
  const double a = J == 0 ? sign * s.HMOD / v.q : sign * s.H[J] / v.y[I][J];
  SavedPoint start = bp;
  for (int i = 1; i <= bp.Ndel + 1; ++i)
    for (int j = 1; j <= s.NDIM; ++j) start.Y[i][j] = x.y[i][j] + a * v.y[i][j];
  start.QMOD = x.q + a * v.q;
  start.I9 = I;
  start.J9 = J;
  start.H8 = sign;
  return start;
}

}  // namespace

SavedPoint BranchSwitchStart(const ProblemState& s, const SavedPoint& bp, double sign) {
  ProblemState w = MakeScratch(s, bp.Ndel);
  LoadSaved(bp, w);
  const FixedSolveResult r = SolveAtFixedUnknown(w, bp.I9, bp.J9, false);
  if (!r.converged) throw VexaError("the branch point could not be solved again: " + r.failure);
  const Unknowns x = Current(w);
  const Unknowns d = NullDirection(w, x);
  const Unknowns t = OwnTangent(s, bp);
  const double dSize = ScaledSize(s, d), tSize = ScaledSize(s, t);
  if (!(dSize > 0) || !std::isfinite(dSize) || !std::isfinite(tSize))
    throw VexaError("no direction of another branch at the branch point");
  // Both directions of scaled size 1; the differences step h along them.
  const Unknowns dn = Combined(1 / dSize, d, 0, d), tn = Combined(1 / tSize, t, 0, t);
  const double h = 1e-3;
  const auto [alpha, beta] = OtherBranch(BranchingCoefficient(w, x, d, tn, tn, h),
                                         BranchingCoefficient(w, x, d, tn, dn, h),
                                         BranchingCoefficient(w, x, d, dn, dn, h));
  if (alpha == 0) return StartAlong(s, bp, x, d, sign, false);
  return StartAlong(s, bp, x, Combined(alpha, tn, beta, dn), sign, true);
}
