/*
 * Solves the discretized problem again on scratch states, leaving the run's own iterate alone. A
 * scratch is made for a given Ndel, filled from the run or from another scratch by copying,
 * halving or doubling intervals, and then corrected by Newton passes with one unknown held. The
 * fold search repeats such solves, and the tangent each leaves in the scratch's work arrays both
 * measures the distance to the fold and predicts the next point.
 */
#include "estimate/DiscreteSolve.h"

#include <algorithm>
#include <cmath>

#include "model/Model.h"
#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "numeric/Derivatives.h"
#include "numeric/NewtonCorrection.h"
#include "platform/Error.h"
#include "state/ScratchSlots.h"

// A scratch shares the parts Dimensions (then sized for its own mesh),
// MethodValues and ModelData of s and its model; it owns its mesh and
// iterate (MeshData), its histories, work arrays, counters and names, and
// has no result files.
ProblemState MakeScratch(const ProblemState& s, int Ndel) {
  ProblemState w;
  static_cast<Dimensions&>(w) = s;
  static_cast<MethodValues&>(w) = s;
  static_cast<ModelData&>(w) = s;
  w.LoadedModel = s.LoadedModel;
  // Must precede the sizing below, which reads NM6 and NDIM; the extra element in each size serves
  // indices that start at 1.
  SetDimensions(w, s.NDIM, Ndel, Ndel);
  w.EStep = 0;
  Resize(w.D, w.NM6 + 1);
  w.V.Resize(w.NM6 + 1, w.NDIM + 1);
  Resize(w.BifQ, 2);
  Resize(w.BifY1, 2);
  Resize(w.BifY2, 2);
  SizeWorkArrays(w);
  return w;
}

void CopyMesh(const ProblemState& s, const TV& Y, double Q, ProblemState& w) {
  for (int i = 1; i <= s.N5; ++i) {
    w.D[i] = s.D[i];
    for (int j = 1; j <= s.NDIM; ++j) w.V[i][j] = Y[i][j];
  }
  w.QMOD = Q;
}

// Expects fine to have 2 Ndel intervals. On false, fine is still untouched, because f is evaluated
// at all nodes first; WorkVector and YDot of w are overwritten.
bool RefineMesh(ProblemState& w, ProblemState& fine) {
  if (!HasModel(w)) return false;
  const int N = w.NDIM;
  auto& W = w.WorkVector;
  // f at the nodes of w, kept in YDot rows 1..N5 of w (scratch there).
  for (int i = 1; i <= w.N5; ++i) {
    for (int k = 1; k <= N; ++k) W[k] = w.V[i][k];
    // The interval passed along with node i is the one to its right; the last node has none and
    // takes the one to its left.
    const int a = i < w.N5 ? i : i - 1;
    if (!EvaluateRhs(w, w.D[i], w.D[a], w.D[a + 1])) return false;
    for (int k = 1; k <= N; ++k) w.YDot[i][k] = w.RhsValues[k];
  }
  for (int i = 1; i <= w.N5; ++i) {
    fine.D[2 * i - 1] = w.D[i];
    for (int k = 1; k <= N; ++k) fine.V[2 * i - 1][k] = w.V[i][k];
  }
  for (int i = 1; i <= w.Ndel; ++i) {
    const double h = w.D[i + 1] - w.D[i];
    fine.D[2 * i] = 0.5 * (w.D[i] + w.D[i + 1]);
    // The cubic Hermite interpolant at the midpoint. For y = x^3 on [0, 2]: 0.5 (0 + 8) + 2/8 (0 -
    // 12) = 1, the exact value at x = 1.
    for (int k = 1; k <= N; ++k)
      fine.V[2 * i][k] =
          0.5 * (w.V[i][k] + w.V[i + 1][k]) + h / 8 * (w.YDot[i][k] - w.YDot[i + 1][k]);
  }
  fine.QMOD = w.QMOD;
  return true;
}

// The inverse of the node numbering in RefineMesh: nodes 1, 3, 5 of w become 1, 2, 3, without
// interpolation.
void CoarsenMesh(const ProblemState& w, ProblemState& half) {
  for (int i = 1; i <= half.N5; ++i) {
    half.D[i] = w.D[2 * i - 1];
    for (int k = 1; k <= w.NDIM; ++k) half.V[i][k] = w.V[2 * i - 1][k];
  }
  half.QMOD = w.QMOD;
}

namespace {

// max |g_r|, |Phi_i[k]| of the system AssembleSystem has just built.
double ResidualNorm(const ProblemState& w) {
  double r = 0;
  for (int k = 1; k <= w.NDIM; ++k) r = std::max(r, std::fabs(w.BoundaryRows[k][w.N2 + 2]));
  for (int i = 1; i <= w.Ndel; ++i)
    for (int k = 1; k <= w.NDIM; ++k) r = std::max(r, std::fabs(w.RhsSets[w.N5 + i][k]));
  return r;
}

}  // namespace

bool HasModel(const ProblemState& w) {
  const Model* m = w.LoadedModel.get();
  return m && m->Provides(NumericBoundary(w.JN) ? "BoList" : "Bond") &&
         m->Provides(NumericRhs(w.JN) ? "JaList" : "Jacob");
}

FixedSolveResult SolveAtFixedUnknown(ProblemState& w, int I9, int J9, bool wantTangent) {
  FixedSolveResult r;
  if (!HasModel(w)) {
    r.failure = "the model has no entry points for the assembly";
    return r;
  }
  w.I9 = J9 == 0 ? w.Ndel + 2 : I9;
  w.J9 = J9;
  w.ISTOP = 0;
  w.I0 = 1;  // no mesh adaptation in AssembleSystem
  w.RestartMark = w.N7 + 1;
  // NaN compares false, so the first pass cannot count as converged and at least one correction is
  // applied.
  double correction = std::nan("");
  try {
    // With N9 = 3 there are up to four assemblies, the fourth testing the iterate after the third
    // correction.
    for (int pass = 0; pass <= w.N9; ++pass) {
      AssembleSystem(w);
      if (w.ISTOP > 0) {
        r.failure = "numerical differentiation reached HMIN";
        return r;
      }
      r.residual = ResidualNorm(w);
      // The correction is that of the previous pass, the residual that of the present iterate;
      // both must be below E0.
      const bool converged = correction < w.E0 && r.residual < w.E0;
      if (converged && !wantTangent) {
        r.converged = true;
        return r;
      }
      w.SolutionCount = converged ? 2 : 1;
      SolveBlockSystem(w);
      ++r.passes;
      // Returning before ApplyCorrection keeps the iterate just tested and leaves its tangent in
      // RhsSets for the caller.
      if (converged) {
        r.converged = std::isfinite(ParameterTangent(w));
        if (!r.converged) r.failure = "the tangent is not finite";
        return r;
      }
      // Tested before the correction is applied, so that NaN or infinity does not enter the
      // iterate.
      if (!NonFiniteCorrection(w).empty()) {
        r.failure = "a Newton correction is not finite";
        return r;
      }
      ApplyCorrection(w);
      correction = w.CorrNorm;
    }
    r.failure = "no convergence within N9 = " + std::to_string(w.N9) + " passes";
  } catch (const VexaError& e) {
    r.failure = e.what();
  }
  return r;
}

// Seeks the zero of F = dQMOD/du, u being the held entry V[I][J], by secant steps. J must name a
// component, not 0, since u is read from V.
FoldResult SolveFold(ProblemState& w, int I, int J, double curvature, double probe) {
  FoldResult f;
  auto solve = [&]() {
    ++f.solves;
    const FixedSolveResult r = SolveAtFixedUnknown(w, I, J, true);
    if (!r.converged) f.failure = r.failure;
    return r.converged;
  };
  // Moves the held unknown by du along the tangent of the last solve
  // (dV/du = -RhsSets[N6+i], dQMOD/du = -ParameterTangent, raw; the held entry is -1).
  auto predict = [&](double du) {
    for (int i = 1; i <= w.N5; ++i)
      for (int j = 1; j <= w.NDIM; ++j) w.V[i][j] -= du * w.RhsSets[w.N6 + i][j];
    w.QMOD -= du * ParameterTangent(w);
  };
  if (!solve()) return f;
  double u = w.V[I][J], F = -ParameterTangent(w);
  double slope = curvature;
  // Without a usable curvature, a second solve at distance probe supplies the first slope as a
  // difference quotient.
  if (slope == 0 || !std::isfinite(slope)) {
    const double u0 = u, F0 = F;
    predict(probe);
    if (!solve()) return f;
    u = w.V[I][J];
    F = -ParameterTangent(w);
    slope = (F - F0) / (u - u0);
  }
  for (int k = 0; k < 12; ++k) {
    if (slope == 0 || !std::isfinite(slope)) {
      f.failure = "the curvature of the branch at the turning point is 0";
      return f;
    }
    // Near the fold QMOD is a parabola in u, so F^2 / (2 |slope|) is its remaining distance from
    // the extreme value. With slope = 2 and |QMOD| <= 1, F = 1e-6 gives 2.5e-13 and goes on, F =
    // 1e-7 gives 2.5e-15 and stops.
    if (F * F / (2 * std::fabs(slope)) < 1e-14 * std::max(1.0, std::fabs(w.QMOD))) {
      f.converged = true;
      f.Q = w.QMOD;
      f.curvature = slope;
      return f;
    }
    const double u0 = u, F0 = F;
    predict(-F / slope);
    if (!solve()) return f;
    u = w.V[I][J];
    F = -ParameterTangent(w);
    // A step too small to change u keeps the old slope instead of dividing by zero.
    if (u != u0) slope = (F - F0) / (u - u0);
  }
  f.failure = "the turning point was not located within 12 points";
  return f;
}
