#include "estimate/DiscreteSolve.h"

#include <algorithm>
#include <cmath>

#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"
#include "continuation/StepProcessing.h"
#include "numeric/Derivatives.h"
#include "platform/Error.h"
#include "run/RunDriver.h"
#include "state/ScratchSlots.h"

ProblemState MakeScratch(const ProblemState& s, int Ndel) {
  ProblemState w;
  SetDimensions(w, s.NDIM, Ndel, Ndel);
  w.NPAR = s.NPAR;
  w.NDop = s.NDop;
  w.EStep = 0;
  w.E0 = s.E0;
  w.N9 = s.N9;
  w.N7 = s.N7;
  w.JN = s.JN;
  w.HDIF = s.HDIF;
  w.EXD = s.EXD;
  w.HMIN = s.HMIN;
  w.I7 = s.I7;
  w.SparseBlocks = s.SparseBlocks;
  w.Dmax = s.Dmax;
  w.Qsolv = s.Qsolv;
  w.SPar = s.SPar;
  w.Ys = s.Ys;
  w.Ql = s.Ql;
  w.Qr = s.Qr;
  w.H = s.H;
  Resize(w.D, w.NM6 + 1);
  w.V.Resize(w.NM6 + 1, w.NDIM + 1);
  Resize(w.BifQ, 2);
  Resize(w.BifY1, 2);
  Resize(w.BifY2, 2);
  RunContext rc;
  SizeWorkArrays(w, rc);
  w.Bond = s.Bond;
  w.BoList = s.BoList;
  w.Jacob = s.Jacob;
  w.JaList = s.JaList;
  w.VYCHVD = s.VYCHVD;
  w.VychBi = s.VychBi;
  w.LoadedModel = s.LoadedModel;
  return w;
}

void CopyMesh(const ProblemState& s, const TV& Y, double Q, ProblemState& w) {
  for (int i = 1; i <= s.N5; ++i) {
    w.D[i] = s.D[i];
    for (int j = 1; j <= s.NDIM; ++j) w.V[i][j] = Y[i][j];
  }
  w.QMOD = Q;
}

bool RefineMesh(ProblemState& w, ProblemState& fine) {
  if (!HasModel(w)) return false;
  const int N = w.NDIM;
  auto& W = w.WorkVector;
  // f at the nodes of w, kept in YDot rows 1..N5 of w (scratch there).
  for (int i = 1; i <= w.N5; ++i) {
    for (int k = 1; k <= N; ++k) W[k] = w.V[i][k];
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
    for (int k = 1; k <= N; ++k)
      fine.V[2 * i][k] =
          0.5 * (w.V[i][k] + w.V[i + 1][k]) + h / 8 * (w.YDot[i][k] - w.YDot[i + 1][k]);
  }
  fine.QMOD = w.QMOD;
  return true;
}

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

// The entry points the assembly calls (by JN) are all there.
bool HasModel(const ProblemState& w) {
  if (w.LoadedModel) return true;  // every model answers every call
  const bool boundary = NumericBoundary(w.JN) ? w.BoList != nullptr : w.Bond != nullptr;
  const bool rhs = NumericRhs(w.JN) ? w.JaList != nullptr : w.Jacob != nullptr;
  return boundary && rhs;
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
  double correction = std::nan("");
  try {
    for (int pass = 0; pass <= w.N9; ++pass) {
      AssembleSystem(w);
      if (w.ISTOP > 0) {
        r.failure = "numerical differentiation reached HMIN";
        return r;
      }
      r.residual = ResidualNorm(w);
      const bool converged = correction < w.E0 && r.residual < w.E0;
      if (converged && !wantTangent) {
        r.converged = true;
        return r;
      }
      w.SolutionCount = converged ? 2 : 1;
      SolveBlockSystem(w);
      ++r.passes;
      if (converged) {
        r.converged = std::isfinite(ParameterTangent(w));
        if (!r.converged) r.failure = "the tangent is not finite";
        return r;
      }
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
    if (u != u0) slope = (F - F0) / (u - u0);
  }
  f.failure = "the turning point was not located within 12 points";
  return f;
}
