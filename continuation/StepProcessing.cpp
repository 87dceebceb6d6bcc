// Step processing of the continuation. The run loop calls ProcessIteration
// once per Newton pass, after AssembleSystem and SolveBlockSystem. One call
// runs through these stages (each returns the next one):
//
//   A  ApplyCorrection      V -= dV, QMOD -= dQ, CorrNorm; the observer's Iteration
//   B  ConvergenceDecision  iterate again (NextAction 1, 2, 3), stop 2, or halve H7
//   C  StepTest, Predict    |H7| > E1*H5, then the linear or cubic predictor
//   D  RegionTest           halve H7 while outside (stops 5, 7); accept when confirmed
//   E  AcceptPoint          ReportAcceptedPoint, tangent sign, choice F, normalisation
//   G  StartBranch          first point of a branch: reference step and direction
//   H  LaterPoint           history shift and the next step
//   I  RestartTest          new direction indicator; restart (NextAction 5),
//                           also when the mesh is too coarse for a Tolerance
//   J  FinishStep           CompleteStep, then C for the next point
//
// A pass that meets a NaN or an infinity (from the plug-in while assembling,
// in the correction, or in the tangent) is a failed pass (FailedPass): the
// starting point of a branch stops with code 2, a later step is halved. A
// non-finite output of an accepted point (VYCHVD, VychBi) stops the run with
// code 10 and the entry point's message.
//
// Block-solve results read here (the raw tangent is minus the derivative of
// the unknowns along the continuation unknown):
//   dV[i][j] = RhsSets[N5+i][j], dQ = WorkVector[N2+1],
//   T[i][j]  = RhsSets[N6+i][j], TQ = WorkVector[N2+2].
// Nothing is allocated unless the run stops (the stop detail text).
#include "continuation/StepProcessing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "continuation/BranchPoints.h"
#include "continuation/Reporting.h"
#include "continuation/Scales.h"
#include "numeric/MeshAdaptation.h"
#include "numeric/NewtonCorrection.h"
#include "platform/Error.h"
#include "report/Func.h"
#include "state/ScratchSlots.h"

namespace {

enum class Stage { StepTest, Predict, Region, Accept, Done };

// ------------------------------------------------------------ stops

// Sets a stop code with its detail; NextAction stays 0.
Stage Stop(ProblemState& s, int code, std::string detail) {
  s.ISTOP = code;
  s.StopDetail = std::move(detail);
  s.NextAction = 0;
  return Stage::Done;
}

// The name of the continuation unknown (I9, J9).
std::string ContinuationUnknownName(const ProblemState& s) { return UnknownName(s.I9, s.J9); }

}  // namespace

double NewtonStepFactor(int I0, int N8) {
  const int m = std::max(1, N8 / 2);
  if (I0 <= m) return 2;
  const double e = 1 - 2.0 * (I0 - m) / std::max(1, N8 - m);
  return std::exp2(std::fmax(-1.0, e));
}

namespace {

// ------------------------------------------ B: convergence decision

// Converged (CorrNorm < E0 while confirming): the region test. Otherwise I0
// counts the pass; CorrNorm <= E0 asks for the tangent with one more pass
// (NextAction 1); beyond that the pass iterates (2), iterates a starting
// point (3) or stops it (2 at I0 >= N9), or halves the step.
Stage ConvergenceDecision(ProblemState& s, RunContext& rc) {
  if (s.CorrNorm < s.E0 && s.SolutionCount == 2) return Stage::Region;
  ++s.I0;
  if (s.CorrNorm <= s.E0) {
    s.SolutionCount = 2;
    s.NextAction = 1;
    return Stage::Done;
  }
  s.SolutionCount = 1;
  if (s.I0 <= s.N8) {
    s.NextAction = 2;
    return Stage::Done;
  }
  if (s.I1 == 0) {
    if (s.I0 < s.N9)
      s.NextAction = 3;
    else
      s.ISTOP = StopStartNotConv;
    return Stage::Done;
  }
  rc.H7 /= 2;
  rc.StepCut = true;
  return Stage::StepTest;
}

// A pass that met a NaN or an infinity (why says where) is a pass that did
// not converge, from an iterate that would give the same value again: it
// counts as the last pass the iteration limits allow. At the starting point
// of a branch I0 = max(I0, N9) and stop 2 (why is kept as the stop's
// detail); on a later step H7 = H7/2 and the step test and prediction follow.
Stage FailedPass(ProblemState& s, RunContext& rc, const std::string& why) {
  s.SolutionCount = 1;
  if (s.I1 == 0) {
    if (s.I0 < s.N9) s.I0 = s.N9;
    return Stop(s, StopStartNotConv, why);
  }
  rc.H7 /= 2;
  rc.StepCut = true;
  return Stage::StepTest;
}

// --------------------------------------------- C: step and prediction

// Stop 3 when |H7| <= E1*H5.
Stage StepTest(ProblemState& s, RunContext& rc) {
  if (std::fabs(rc.H7) <= s.E1 * rc.H5) {
    s.ISTOP = StopStepIter;
    return Stage::Done;
  }
  return Stage::Predict;
}

// The cubic Hermite polynomial through the older point (y0, d0) at -delta and
// the latest point (y1, d1) at 0, evaluated at h:
//   a = d1 + d0 - 2 (y1 - y0)/delta,  b = a + d1 - (y1 - y0)/delta,  r = h/delta,
//   y(h) = ((r a + b) r + d1) h + y1.
double CubicPrediction(double y0, double d0, double y1, double d1, double delta, double h) {
  const double r = h / delta;
  const double a = d1 + d0 - 2 * (y1 - y0) / delta;
  const double b = a + d1 - (y1 - y0) / delta;
  return ((r * a + b) * r + d1) * h + y1;
}

// I0 = 0 and the new iterate at the step H7 from the latest accepted point:
// linear (y1 + H7 d1) while I1 <= 1, else the cubic through the last two.
// A step that is not finite stops the run with code 10 (halving it would
// never end).
Stage Predict(ProblemState& s, RunContext& rc) {
  if (!std::isfinite(rc.H7))
    return Stop(s, StopNonFinite, "the continuation step H7 is " + NonFiniteText(rc.H7));
  auto& V = s.V;
  const auto& Y = s.Y;
  const auto& YDot = s.YDot;
  const double h = rc.H7;
  s.I0 = 0;
  if (s.I1 <= 1) {
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) V[i][j] = Y[s.N5 + i][j] + h * YDot[s.N5 + i][j];
    s.QMOD = s.QLast + h * s.QLastDot;
    return Stage::Region;
  }
  const double delta = rc.DeltaLast;
  if (delta == 0)
    return Stop(s, StopZeroDivisor,
                "the increment DeltaLast of the continuation unknown between the last two "
                "accepted points is 0");
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j)
      V[i][j] = CubicPrediction(Y[i][j], YDot[i][j], Y[s.N5 + i][j], YDot[s.N5 + i][j], delta, h);
  s.QMOD = CubicPrediction(s.QOld, rc.QOldDot, s.QLast, s.QLastDot, delta, h);
  return Stage::Region;
}

// --------------------------------------------------- D: region test

// Ql[j] <= V[i][j] <= Qr[j] for every node and component, Qmin <= QMOD <= Qmax.
bool InsideRegion(const ProblemState& s) {
  const auto& V = s.V;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j)
      if (V[i][j] < s.Ql[j] || V[i][j] > s.Qr[j]) return false;
  return !(s.QMOD < s.Qmin || s.QMOD > s.Qmax);
}

// A value of a region test's message.
std::string Digits9(double x) { return Digits(x, 9); }

// The first bound of the region that V, QMOD cross (the order of
// InsideRegion): "u at node 11 (x = 0.5) = 25.0001 is above its upper bound
// 25 (Upper bounds of Stand.dat)" ("component 1" when the component has no
// name), "lam = -0.002 is below its lower bound Qmin = 0"; empty inside.
std::string RegionExitText(const ProblemState& s) {
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      const double v = s.V[i][j];
      if (!(v < s.Ql[j] || v > s.Qr[j])) continue;
      const bool low = v < s.Ql[j];
      std::string name = Unpadded(s.oboz[j].str());
      if (name.empty()) name = "component " + std::to_string(j);
      return name + " at node " + std::to_string(i) + " (x = " +
             Digits9(s.D[i]) + ") = " + Digits9(v) + " is " +
             (low ? "below its lower" : "above its upper") + " bound " +
             Digits9(low ? s.Ql[j] : s.Qr[j]) + " (" + (low ? "Lower" : "Upper") +
             " bounds of Stand.dat)";
    }
  const std::string q = Unpadded(s.ImyaQ.str());
  if (s.QMOD < s.Qmin)
    return q + " = " + Digits9(s.QMOD) + " is below its lower bound Qmin = " + Digits9(s.Qmin);
  if (s.QMOD > s.Qmax)
    return q + " = " + Digits9(s.QMOD) + " is above its upper bound Qmax = " + Digits9(s.Qmax);
  return {};
}

// Outside: stop 5 at a starting point, else halve H7 and predict again while
// |H7| > E1*H5 (stop 7 when not); either stop keeps the bound crossed in
// RegionExit. Inside: a new prediction is handed to the run loop
// (NextAction 4), a confirmed iterate is accepted.
Stage RegionTest(ProblemState& s, RunContext& rc) {
  if (!InsideRegion(s)) {
    if (s.I1 == 0) {
      s.ISTOP = StopStartOutside;
      s.RegionExit = RegionExitText(s);
      return Stage::Done;
    }
    rc.H7 /= 2;
    rc.StepCut = true;
    s.SolutionCount = 1;
    if (std::fabs(rc.H7) > s.E1 * rc.H5) return Stage::Predict;
    s.ISTOP = StopStepRegion;
    s.RegionExit = RegionExitText(s);
    return Stage::Done;
  }
  if (s.SolutionCount != 2) {
    s.NextAction = 4;
    return Stage::Done;
  }
  return Stage::Accept;
}

// --------------------------------------------------- E: accepted point

// Empty when the tangent of the block solve is finite; otherwise what its
// first offending component holds.
std::string NonFiniteTangent(const ProblemState& s) {
  const auto& T = s.RhsSets;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j)
      if (!std::isfinite(T[s.N6 + i][j]))
        return "the tangent component of " + UnknownName(i, j) + " from the block solve is " +
               NonFiniteText(T[s.N6 + i][j]);
  const double TQ = ParameterTangent(s);  // as the block solve left it
  if (!std::isfinite(TQ))
    return "the tangent component of QMOD from the block solve is " + NonFiniteText(TQ);
  return {};
}

// T = -T, TQ = -TQ: the raw tangent becomes the derivative along the branch.
void ReverseTangent(ProblemState& s) {
  auto& T = s.RhsSets;
  double& TQ = ParameterTangent(s);  // raw in, the derivative along the branch out
  TQ = -TQ;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) T[s.N6 + i][j] = -T[s.N6 + i][j];
}

// T = T/p, TQ = TQ/p: the chosen unknown's tangent component becomes 1.
void NormaliseTangent(ProblemState& s, double p) {
  auto& T = s.RhsSets;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) T[s.N6 + i][j] /= p;
  double& TQ = ParameterTangent(s);  // derivative in, normalised to the new unknown out
  TQ = TQ / p;
}

void ChooseParameter(ProblemState& s) {
  s.I9 = s.Ndel + 2;
  s.J9 = 0;
}

// F: the continuation unknown of the next step and its tangent entry p.
//   I2 = N1:        QMOD, p = TQ;
//   0 < I2 < N1:    component I2 at the node of the largest |T[i][I2]|;
//   otherwise:      the largest |T[i][j]|/Ys[j], or (I2 <= 0 only) QMOD when
//                   |TQ|/Qmods is at least that; p unscaled (p = p*Ys[J9]).
// Comparisons are >=, so ties go to the later candidate and to QMOD. False
// (stop 9) when a scale it divides by is 0.
bool ChooseUnknown(ProblemState& s, double& p) {
  const auto& T = s.RhsSets;
  const double TQ = ParameterTangent(s);  // the derivative along the branch
  p = 0;
  if (s.I2 == s.N1) {
    ChooseParameter(s);
    p = TQ;
    return true;
  }
  if (s.I2 > 0 && s.I2 < s.N1) {
    s.J9 = s.I2;
    for (int i = 1; i <= s.N5; ++i)
      if (std::fabs(T[s.N6 + i][s.I2]) >= std::fabs(p)) {
        s.I9 = i;
        p = T[s.N6 + i][s.I2];
      }
    return true;
  }
  for (int j = 1; j <= s.NDIM; ++j)
    if (s.Ys[j] == 0) {
      Stop(s, StopZeroDivisor, "the scale Ys[" + std::to_string(j) + "] of component " +
                                   std::to_string(j) + " is 0");
      return false;
    }
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j)
      if (std::fabs(T[s.N6 + i][j]) / s.Ys[j] >= std::fabs(p)) {
        s.I9 = i;
        s.J9 = j;
        p = T[s.N6 + i][j] / s.Ys[j];
      }
  if (s.I2 <= 0) {
    if (s.Qmods == 0) {
      Stop(s, StopZeroDivisor, "the scale Qmods of the parameter is 0");
      return false;
    }
    if (std::fabs(TQ) / s.Qmods >= std::fabs(p)) {
      ChooseParameter(s);
      p = TQ;
      return true;
    }
  }
  if (s.J9 != 0) p *= s.Ys[s.J9];
  return true;
}

Stage StartBranch(ProblemState& s, RunContext& rc);
Stage LaterPoint(ProblemState& s, RunContext& rc);

// E: report the point (events on the raw tangent, step record), turn the
// tangent into the derivative along the branch, choose the next continuation
// unknown and normalise the tangent along it.
Stage AcceptPoint(ProblemState& s, RunContext& rc) {
  if (std::string why = NonFiniteTangent(s); !why.empty()) return FailedPass(s, rc, why);
  ReportAcceptedPoint(s, rc);
  s.SolutionCount = 1;
  ReverseTangent(s);
  double p = 0;
  if (!ChooseUnknown(s, p)) return Stage::Done;
  if (p == 0)
    return Stop(s, StopZeroDivisor,
                "the tangent component p of the new continuation unknown " +
                    ContinuationUnknownName(s) + " is 0");
  NormaliseTangent(s, p);
  return s.I1 == 0 ? StartBranch(s, rc) : LaterPoint(s, rc);
}

// ----------------------------------------- G: first point of a branch

Stage FinishStep(ProblemState& s, RunContext& rc);

// The normalised tangent component of the direction indicator (IDir, JDir).
// After a restart the mesh has been adapted and has grown: an indicator that
// the restart test put on the right end (the old N5) is read at the right end
// of the new mesh, not at the interior node that now carries that index.
double DirectionComponent(ProblemState& s) {
  if (s.JDir == 0) return ParameterTangent(s);  // normalised
  const bool restarted = s.N7 != 0 && s.RestartMark == s.N7;
  if (restarted && s.IDir != 1) s.IDir = s.N5;
  return s.RhsSets[s.N6 + s.IDir][s.JDir];
}

// G: the reference step (unless a restart keeps H7, H5), the direction
// (w = H7 * tangent of the indicator; sigma = -1 when w < 0, else +1; H7 is
// reversed when sigma != H8, and again when the observer's GoesBack says the step
// would go back along the branch), and the point becomes the latest accepted
// one. The branch-point test of the point gets its direction of travel
// (KeepStartTestSign).
Stage StartBranch(ProblemState& s, RunContext& rc) {
  if (s.RestartMark != s.N7) {
    rc.H5 = s.J9 == 0 ? s.H9 : s.H[s.J9];
    rc.H7 = rc.H5;
  }
  const double w = rc.H7 * DirectionComponent(s);
  const double sigma = w < 0 ? -1.0 : 1.0;
  if (sigma != s.H8) rc.H7 = -rc.H7;
  if (rc.observer->GoesBack(s, rc)) rc.H7 = -rc.H7;
  if (rc.branchPoints) KeepStartTestSign(s, rc);
  auto& Y = s.Y;
  auto& YDot = s.YDot;
  const auto& T = s.RhsSets;
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      Y[s.N5 + i][j] = s.V[i][j];
      YDot[s.N5 + i][j] = T[s.N6 + i][j];
    }
  s.QLast = s.QMOD;
  s.QLastDot = ParameterTangent(s);  // normalised
  return FinishStep(s, rc);
}

// ------------------------------------------------- H: later points

Stage RestartTest(ProblemState& s, RunContext& rc);

// The step after an accepted point, from DeltaLast along the unknown just
// chosen and its reference step H5: the standard rule
//   H7 = E2*DeltaLast, capped at E3*H5 with the sign of DeltaLast;
// the Newton rule (StepRule::Newton), with q = NewtonStepFactor(I0, N8),
//   |H7| = min(E3*H5, max(E1*H5, q' |DeltaLast|)), the sign of DeltaLast,
// where q' = q, but no more than 1 when the step to this point was halved
// (StepCut: a Newton failure or the region test) and no more than E2 when
// the continuation unknown is new (newUnknown): I0 tells how hard the step
// along the old one was, not how far the new one may go (a doubled step
// there jumps off a sharply turning branch, such as ZERNO_P's middle part).
double NextStep(const ProblemState& s, const RunContext& rc, bool newUnknown) {
  const double sign = rc.DeltaLast < 0 ? -1.0 : 1.0;
  if (s.StepControl == StepRule::Newton) {
    double q = NewtonStepFactor(s.I0, s.N8);
    if (rc.StepCut) q = std::fmin(q, 1.0);
    if (newUnknown) q = std::fmin(q, s.E2);
    const double size = q * std::fabs(rc.DeltaLast);
    return sign * std::fmin(s.E3 * rc.H5, std::fmax(s.E1 * rc.H5, size));
  }
  const double h = s.E2 * rc.DeltaLast;
  return std::fabs(h) >= s.E3 * rc.H5 ? s.E3 * rc.H5 * sign : h;
}

// H: along the unknown just chosen, c is the latest point's tangent entry,
// H5 its reference step and DeltaLast its increment to this point. The
// history shifts (the older tangent divided by c, so that both tangents are
// derivatives along the same unknown), and the next step is NextStep; the
// unknown is new when c != 1 (the latest tangent was normalised along the
// unknown chosen there, so its own entry is exactly 1).
Stage LaterPoint(ProblemState& s, RunContext& rc) {
  auto& Y = s.Y;
  auto& YDot = s.YDot;
  const auto& T = s.RhsSets;
  const double c = s.J9 == 0 ? s.QLastDot : YDot[s.N5 + s.I9][s.J9];
  if (c == 0)
    return Stop(s, StopZeroDivisor,
                "the tangent component c of the latest accepted point along the new "
                "continuation unknown " +
                    ContinuationUnknownName(s) + " is 0");
  if (s.J9 == 0) {
    rc.H5 = s.HMOD;
    rc.DeltaLast = s.QMOD - s.QLast;
  } else {
    rc.H5 = s.H[s.J9];
    rc.DeltaLast = s.V[s.I9][s.J9] - Y[s.N5 + s.I9][s.J9];
  }
  for (int i = 1; i <= s.N5; ++i)
    for (int j = 1; j <= s.NDIM; ++j) {
      Y[i][j] = Y[s.N5 + i][j];
      YDot[i][j] = YDot[s.N5 + i][j] / c;
      Y[s.N5 + i][j] = s.V[i][j];
      YDot[s.N5 + i][j] = T[s.N6 + i][j];
    }
  s.QOld = s.QLast;
  rc.QOldDot = s.QLastDot / c;
  s.QLast = s.QMOD;
  s.QLastDot = ParameterTangent(s);  // normalised
  rc.H7 = NextStep(s, rc, c != 1);
  rc.StepCut = false;
  return s.I1 >= s.N7 || MeshTooCoarse(s) ? RestartTest(s, rc) : FinishStep(s, rc);
}

// ------------------------------------------------- I: restart test

// I: the direction indicator becomes the largest tangent entry at the end
// nodes (i = 1, then N5; ties to the later) or QMOD when |QLastDot| is at
// least that, with H8 = DeadZoneSign(H7 * its tangent) on the scale of that
// unknown (H7 times its tangent is its increment over the step). When that largest
// entry m >= E4 the branch restarts from this point (NextAction 5). With a
// Tolerance it also restarts when the mesh is too coarse for the point
// (MeshTooCoarse, also before N7 points): the restart's mesh adaptation
// then halves the intervals that exceed it.
Stage RestartTest(ProblemState& s, RunContext& rc) {
  const auto& YDot = s.YDot;
  const int ends[2] = {1, s.N5};
  const int endCount = s.N5 > 1 ? 2 : 1;
  double m = 0;
  for (int e = 0; e < endCount; ++e) {
    const int i = ends[e];
    for (int j = 1; j <= s.NDIM; ++j)
      if (std::fabs(YDot[s.N5 + i][j]) >= m) {
        s.IDir = i;
        s.JDir = j;
        m = std::fabs(YDot[s.N5 + i][j]);
      }
  }
  s.H8 = DeadZoneSign(rc.H7 * YDot[s.N5 + s.IDir][s.JDir], UnknownScale(s, s.JDir));
  if (std::fabs(s.QLastDot) >= m) {
    s.IDir = s.Ndel + 2;
    s.JDir = 0;
    m = std::fabs(s.QLastDot);
    s.H8 = DeadZoneSign(rc.H7 * s.QLastDot, UnknownScale(s, 0));
  }
  if (m < s.E4 && !MeshTooCoarse(s)) return FinishStep(s, rc);
  s.RestartMark = s.N7;
  s.I0 = 0;
  s.I1 = 0;
  s.NextAction = 5;
  return Stage::Done;
}

// ---------------------------------------------- J: step completion

// J: count the point, complete the step (outputs, drawing, step budget) and,
// unless that ended the run, test and predict the next step.
Stage FinishStep(ProblemState& s, RunContext& rc) {
  ++s.I1;
  s.RestartMark = 0;
  if (!CompleteStep(s, rc)) return Stage::Done;
  return Stage::StepTest;
}

// Runs the stages from first on. A non-finite value from the plug-in at an
// accepted point (its additional functions or diagram values) stops the run
// with code 10 and the plug-in's message; nothing of the point's record is
// left half-written (the writers call the plug-in before they write).
void RunStages(ProblemState& s, RunContext& rc, Stage stage) {
  try {
    while (stage != Stage::Done) {
      switch (stage) {
        case Stage::StepTest: stage = StepTest(s, rc); break;
        case Stage::Predict: stage = Predict(s, rc); break;
        case Stage::Region: stage = RegionTest(s, rc); break;
        case Stage::Accept: stage = AcceptPoint(s, rc); break;
        case Stage::Done: break;
      }
    }
  } catch (const NonFiniteValue& e) {
    Stop(s, StopNonFinite, e.what());
  }
}

}  // namespace

void ProcessIteration(ProblemState& s, RunContext& rc) {
  s.NextAction = 0;
  if (std::string why = NonFiniteCorrection(s); !why.empty()) {
    RunStages(s, rc, FailedPass(s, rc, why));
    return;
  }
  ApplyCorrection(s);
  rc.observer->Iteration(s, rc);
  RunStages(s, rc, ConvergenceDecision(s, rc));
}

void ProcessFailedPass(ProblemState& s, RunContext& rc, const std::string& why) {
  s.NextAction = 0;
  RunStages(s, rc, FailedPass(s, rc, why));
}
