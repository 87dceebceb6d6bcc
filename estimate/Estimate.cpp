/*
 * Moves a located event onto the discrete solution of the run's mesh, then measures its
 * discretization error by solving it again on other meshes. All solving happens in scratch states;
 * a correction writes back to the event slot only once its result is accepted, so a failure leaves
 * the interpolated point in place. The estimates start from that slot, which is why the correction
 * has to come first and the slot must stay unchanged until the estimate is published. Publishing
 * goes from the record to the observer to the warnings. Failed solves and VexaError exceptions
 * both end as failure text in the result.
 */
#include "estimate/Estimate.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "estimate/Accuracy.h"
#include "estimate/DiscreteSolve.h"
#include "platform/Error.h"
#include "plugin/Calls.h"
#include "report/Func.h"
#include "state/ScratchSlots.h"

namespace {

const char* const EstimTitle = "Оценка при ";

// The two diagram functions of w's solution (VychBi into w's entry 1).
std::array<double, 2> DiagramValues(ProblemState& w) {
  // The plug-in stores its diagram values at index ISTEP + 1; a scratch state has ISTEP = 0, so
  // they are read from entry 1.
  CallVychBi(w, w.QMOD, w.V);
  return {w.BifY1[1], w.BifY2[1]};
}

// max |V_w[i][j] - V_fine[2i-1][j]| over the nodes of w.
double SolutionDifference(const ProblemState& w, const ProblemState& fine) {
  double d = 0;
  // Halving puts old node i at 2i-1: with Ndel = 4, nodes 1..5 meet fine nodes 1, 3, 5, 7, 9. The
  // added midpoints have no counterpart and are left out.
  for (int i = 1; i <= w.N5; ++i)
    for (int j = 1; j <= w.NDIM; ++j) d = std::max(d, std::fabs(w.V[i][j] - fine.V[2 * i - 1][j]));
  return d;
}

}  // namespace

EstimatedValue Combine(std::string name, double c, double f, bool haveHalf, double h) {
  EstimatedValue v;
  // For a name of blanks alone the search returns npos, and npos + 1 wraps to 0, so the whole name
  // is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  v.name = std::move(name);
  v.value = c;
  v.fine = f;
  v.estimate = c - f;
  // Halving the mesh divides a fourth-order error by 16, and this combination cancels it. With
  // exact value 1, c = 1.16 and f = 1.01 give (16.16 - 1.16) / 15 = 1.
  v.improved = (16 * f - c) / 15;
  // With h = 3.56, c = 1.16 and f = 1.01 the ratio is 2.4 / 0.15 = 16, so the order is 4. Equal c
  // and f would divide by zero; NaN marks the missing order for the writers below.
  v.order = haveHalf && c != f ? std::log2(std::fabs(h - c) / std::fabs(c - f)) : std::nan("");
  return v;
}

bool HalfMeshExists(const ProblemState& s) { return s.Ndel % 2 == 0 && s.Ndel >= 2; }

void HeldUnknown(const ProblemState& s, int& I, int& J) {
  // The same node must exist on every mesh solved, and coarsening keeps the odd ones. Node 5, for
  // example, is node 9 of the refined mesh and node 3 of the coarsened one.
  const int stride = HalfMeshExists(s) ? 2 : 1;
  // Starting below zero lets even a zero tangent be taken; the strict comparison below keeps the
  // first of equal candidates.
  double best = -1;
  I = 1;
  J = 1;
  for (int i = 1; i <= s.N5; i += stride)
    for (int j = 1; j <= s.NDIM; ++j) {
      // A zero scale would divide by zero, so that component is compared unscaled.
      const double scale = s.Ys[j] != 0 ? std::fabs(s.Ys[j]) : 1.0;
      const double t = std::fabs(s.YDot[i][j]) / scale;
      if (t > best) {
        best = t;
        I = i;
        J = j;
      }
    }
}

EventCorrection CorrectCrossing(ProblemState& s) {
  EventCorrection c;
  c.kind = "crossing";
  c.number = s.ISOLV;
  c.located = c.q = s.QOld;
  try {
    ProblemState w = MakeScratch(s, s.Ndel);
    // The parameter is set to Qsolv, not to the interpolated QOld, because J9 = 0 in the next call
    // holds QMOD at the value it finds.
    CopyMesh(s, s.Y, s.Qsolv, w);
    const FixedSolveResult r = SolveAtFixedUnknown(w, 0, 0, false);
    if (!r.converged) {
      c.failure = r.failure;
      return c;  // the interpolated point stays
    }
    // Only rows 1..N5 are replaced. The rows from N5+1 on hold the step's earlier values, which
    // FoldProbe and WithinStep read.
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) s.Y[i][j] = w.V[i][j];
    s.QOld = c.q = s.Qsolv;
    c.corrected = true;
  } catch (const VexaError& x) {
    c.failure = x.what();
  }
  return c;
}

namespace {

// The first probe of a fold's Newton steps along V[I][J]: 1/100 of the step's
// increment of that unknown, or 1e-6 max(1, |Y[I][J]|) when it did not move.
double FoldProbe(const ProblemState& s, int I, int J) {
  // A step that moved the unknown from 2.0 to 2.5 gives a probe of 0.005.
  const double probe = 1e-2 * std::fabs(s.V[I][J] - s.Y[s.N5 + I][J]);
  return probe > 0 ? probe : 1e-6 * std::max(1.0, std::fabs(s.Y[I][J]));
}

// The discrete branch's parameter derivative changed its sign between the two
// accepted points, so its fold lies between them: u within the step's values
// Y[N5+I][J], V[I][J] of the held unknown, widened by half the step on either
// side (and a rounding margin) for an interpolant that located it near an end.
bool WithinStep(const ProblemState& s, int I, int J, double u) {
  const double a = s.Y[s.N5 + I][J], b = s.V[I][J];
  // For step values 1 and 3 the margin is about 1, so u from 0 to 4 is accepted.
  const double margin = 0.5 * std::fabs(b - a) + 1e-12 * std::max(1.0, std::fabs(u));
  return u >= std::min(a, b) - margin && u <= std::max(a, b) + margin;
}

}  // namespace

EventCorrection CorrectTurningPoint(ProblemState& s, double& QOldDot) {
  EventCorrection c;
  c.kind = "turning point";
  c.number = s.IBIF;
  c.located = c.q = s.QOld;
  try {
    int I = 1, J = 1;
    HeldUnknown(s, I, J);
    ProblemState w = MakeScratch(s, s.Ndel);
    CopyMesh(s, s.Y, s.QOld, w);
    // No curvature is known yet, so 0 makes SolveFold find its first slope by the probe.
    const FoldResult f = SolveFold(w, I, J, 0, FoldProbe(s, I, J));
    if (!f.converged) {
      c.failure = f.failure;
      return c;  // the interpolated point stays
    }
    // Convergence alone is not enough: Newton steps may reach a different fold of the branch.
    if (!WithinStep(s, I, J, w.V[I][J])) {
      c.failure = "the discrete fold found lies outside the step (the held node value = " +
                  FormatExp(w.V[I][J], 6, 2) + ")";
      return c;
    }
    // dV/du = -RhsSets[N6+i], dQMOD/du = -ParameterTangent of the last solve (raw).
    const double duds = s.YDot[I][J];
    // The chain rule turns derivatives by u into derivatives along the step. duds is read
    // beforehand because the loop overwrites YDot[I][J]; the tangent is -1 at the held unknown, so
    // that entry keeps its value.
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) {
        s.Y[i][j] = w.V[i][j];
        s.YDot[i][j] = -w.RhsSets[w.N6 + i][j] * duds;
      }
    s.QOld = c.q = f.Q;
    QOldDot = -ParameterTangent(w) * duds;
    c.corrected = true;
    c.curvature = f.curvature;
  } catch (const VexaError& x) {
    c.failure = x.what();
  }
  return c;
}

EventEstimate EstimateCrossing(const ProblemState& s) {
  EventEstimate e;
  e.kind = "crossing";
  try {
    ProblemState w = MakeScratch(s, s.Ndel);
    // QOld is used here, not Qsolv, so the estimate belongs to the reported point even when the
    // correction failed.
    CopyMesh(s, s.Y, s.QOld, w);
    FixedSolveResult r = SolveAtFixedUnknown(w, 0, 0, false);
    if (!r.converged) {
      e.failure = "the run's mesh: " + r.failure;
      return e;
    }
    ProblemState fine = MakeScratch(s, 2 * s.Ndel);
    if (!RefineMesh(w, fine)) {
      e.failure = "the refined mesh: numerical differentiation reached HMIN";
      return e;
    }
    r = SolveAtFixedUnknown(fine, 0, 0, false);
    if (!r.converged) {
      e.failure = "the refined mesh: " + r.failure;
      return e;
    }
    const bool haveHalf = HalfMeshExists(s);
    const std::array<double, 2> c = DiagramValues(w), f = DiagramValues(fine);
    std::array<double, 2> h{};
    bool halfOk = false;
    if (haveHalf) {
      ProblemState half = MakeScratch(s, s.Ndel / 2);
      CoarsenMesh(w, half);
      // Failure on the coarsened mesh costs only the observed order; the estimate needs just the
      // other two solutions.
      halfOk = SolveAtFixedUnknown(half, 0, 0, false).converged;
      if (halfOk) h = DiagramValues(half);
    }
    // DiagramValues delivers two functions, so a larger MGrB is cut to 2.
    e.count = std::min(s.MGrB, 2);
    for (int L = 1; L <= e.count; ++L)
      e.values[L - 1] = Combine(s.NameB[L].str(), c[L - 1], f[L - 1], halfOk, h[L - 1]);
    e.solutionEstimate = SolutionDifference(w, fine);
    // Set last, so an exception in any earlier step leaves the estimate unavailable.
    e.available = true;
  } catch (const VexaError& x) {
    e.failure = x.what();
  }
  return e;
}

EventEstimate EstimateTurningPoint(const ProblemState& s, double curvature) {
  EventEstimate e;
  e.kind = "turning point";
  try {
    int I = 1, J = 1;
    HeldUnknown(s, I, J);
    // One probe serves all three meshes, since the same unknown is held on each.
    const double probe = FoldProbe(s, I, J);
    ProblemState w = MakeScratch(s, s.Ndel);
    CopyMesh(s, s.Y, s.QOld, w);
    const FoldResult c = SolveFold(w, I, J, curvature, probe);
    if (!c.converged) {
      e.failure = "the run's mesh: " + c.failure;
      return e;
    }
    ProblemState fine = MakeScratch(s, 2 * s.Ndel);
    if (!RefineMesh(w, fine)) {
      e.failure = "the refined mesh: numerical differentiation reached HMIN";
      return e;
    }
    // The curvature found on the run's mesh replaces the probe unless it is 0.
    const FoldResult f = SolveFold(fine, 2 * I - 1, J, c.curvature, probe);
    if (!f.converged) {
      e.failure = "the refined mesh: " + f.failure;
      return e;
    }
    // Without a coarsened mesh, converged keeps its default false and Combine gives no order.
    FoldResult h;
    if (HalfMeshExists(s)) {
      ProblemState half = MakeScratch(s, s.Ndel / 2);
      CoarsenMesh(w, half);
      h = SolveFold(half, (I + 1) / 2, J, c.curvature, probe);
    }
    e.count = 1;
    e.values[0] = Combine(s.ImyaQ.str(), c.Q, f.Q, h.converged, h.Q);
    e.solutionEstimate = SolutionDifference(w, fine);
    e.available = true;
  } catch (const VexaError& x) {
    e.failure = x.what();
  }
  return e;
}

void WriteEstimRecord(ProblemState& s, const EventEstimate& e) {
  WriteEstimateRecord(s.EstimFile, s.ImyaQ.str(), s.I9, s.J9, e);
  s.EstimFile.Flush();
}

void WriteEstimateRecord(TextWriter& file, const std::string& name, int I9, int J9,
                         const EventEstimate& e) {
  const bool crossing = e.kind == "crossing";
  file.WriteLine((crossing ? "ISOLV = " : e.kind == "branch point" ? "IBP = " : "IBIF = ") +
                 std::to_string(e.number));
  file.WriteLine(EstimTitle + name + " = " + FormatExp(e.q, 6, 2) + "    (" + std::to_string(I9) +
                 "," + std::to_string(J9) + ")");
  if (!e.available) {
    file.WriteLine("estimate not available: " + e.failure);
    return;
  }
  file.WriteLine(
      "____________  ______value_______  _______fine_______  _____estimate_____  "
      "_____improved_____  __order__");
  auto cell = [](const std::string& n) {
    // Longer names are cut and shorter ones padded to 12 characters, which keeps the columns
    // aligned.
    std::string t = n.substr(0, 12);
    return t + std::string(12 - t.size(), ' ');
  };
  for (int k = 0; k < e.count; ++k) {
    const EstimatedValue& v = e.values[k];
    file.WriteLine(cell(v.name) + "  " + FormatExp(v.value, 12, 2) + "  " + FormatExp(v.fine, 12, 2) +
                   "  " + FormatExp(v.estimate, 12, 2) + "  " + FormatExp(v.improved, 12, 2) + "  " +
                   (std::isnan(v.order) ? std::string("      ---") : FormatExp(v.order, 3, 2)));
  }
  // The 42 blanks span the value and fine cells with their gaps, placing the number under the
  // estimate heading.
  if (crossing)
    file.WriteLine(cell("solution") + std::string(2 + 18 + 2 + 18 + 2, ' ') +
                   FormatExp(e.solutionEstimate, 12, 2));
}

void ReportEstimate(ProblemState& s, RunContext& rc, const EventCorrection& c) {
  // Leaving here spares the additional solves when estimates are switched off.
  if (!rc.estimates) return;
  EventEstimate e =
      c.kind == "crossing" ? EstimateCrossing(s) : EstimateTurningPoint(s, c.curvature);
  e.number = e.kind == "crossing" ? s.ISOLV : s.IBIF;
  PublishEstimate(s, rc, e);
}

// e is taken by value, so setting q changes a copy and not the caller's estimate.
void PublishEstimate(ProblemState& s, RunContext& rc, EventEstimate e) {
  e.q = s.QOld;
  WriteEstimRecord(s, e);
  rc.observer->Estimate(s, rc, e);
  for (const std::string& text : EstimateWarnings(e, WarningTolerance(s))) Warn(rc, text);
}

std::string EstimateSummary(const EventEstimate& e) {
  std::string line = e.kind + " " + std::to_string(e.number) + ":";
  if (!e.available) return line + " no estimate (" + e.failure + ")";
  for (int k = 0; k < e.count; ++k) {
    const EstimatedValue& v = e.values[k];
    line += " " + v.name + " =" + FormatExp(v.value, 12, 2) + "  estimate =" +
            FormatExp(v.estimate, 12, 2) + "  improved =" + FormatExp(v.improved, 12, 2);
    // A NaN order is left out of the line, while the record shows dashes for it.
    if (!std::isnan(v.order)) line += "  order =" + FormatExp(v.order, 3, 2);
    if (k + 1 < e.count) line += ";";
  }
  if (e.kind == "crossing") line += "  solution estimate =" + FormatExp(e.solutionEstimate, 12, 2);
  return line;
}

std::string EstimateBrief(const EventEstimate& e) {
  if (!e.available) return "no estimate (" + e.failure + ")";
  std::string line;
  for (int k = 0; k < e.count; ++k) {
    const EstimatedValue& v = e.values[k];
    if (k > 0) line += "; ";
    // A crossing's values are the diagram's (the parameter is fixed there):
    // named always; a turning point's one value is the parameter.
    if (e.count > 1 || e.kind == "crossing") line += v.name + ": ";
    line += "estimate =" + FormatExp(v.estimate, 12, 2) + "  improved =" +
            FormatExp(v.improved, 12, 2);
  }
  return line;
}
