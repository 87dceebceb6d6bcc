// Reporting of accepted points. The step processing calls, for every accepted
// point:
//   ReportAcceptedPoint  right after acceptance, on the raw tangent of the
//                        block solve: the crossing of Qsolv and the turning
//                        point between the latest accepted point and this one
//                        (not at the first point of a branch), then the step
//                        record;
//   CompleteStep         after the next step is set and the history shifted:
//                        Sdop_ and Graf_ records, profiles, diagram values and
//                        point, the accuracy watch (WatchAccuracy), then the
//                        step budget (EStep, MSTEP).
// Events fill the event slot (Y, YDot rows 1..N5, QOld, QOldDot).
#include "continuation/Reporting.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "continuation/BranchPoints.h"
#include "continuation/Scales.h"
#include "continuation/Spline.h"
#include "estimate/Accuracy.h"
#include "estimate/Estimate.h"
#include "platform/TextFile.h"
#include "plot/Curves.h"
#include "plot/Mapping.h"
#include "plugin/Calls.h"
#include "report/Func.h"
#include "report/Tables.h"
#include "state/ScratchSlots.h"

namespace {

// The crossing of Qsolv on the step of increment ds, once per sign change of
// QMOD - Qsolv: when QLast != Qsolv and QMOD - Qsolv is 0 or of the other sign (a
// step ending on Qsolv reports it, the next one starts there and does not).
// Located on the interpolant, corrected to the discrete solution at
// QMOD = Qsolv (CorrectCrossing), written to Solv_ (and Sold_ when
// NDop != 0), given its diagram values by VychBi and, unless requested (a
// value of rc.requestedValues, put in Qsolv for the call), drawn in event
// mode. False when the step does not cross Qsolv.
bool ReportCrossing(ProblemState& s, RunContext& rc, double ds, bool requested) {
  auto side = [](double x) { return (x > 0) - (x < 0); };
  const int before = side(s.QLast - s.Qsolv);
  if (before == 0 || side(s.QMOD - s.Qsolv) == before) return false;
  const double t = FindCrossing(s, ds);
  ++s.ISOLV;
  HermitePoint(s, t, ds, s.QOld, rc.QOldDot);
  const EventCorrection c = CorrectCrossing(s);
  WriteSolvRecord(s);
  if (s.NDop != 0) WriteSoldRecord(s);
  CallVychBi(s, s.QOld, s.Y);
  if (rc.onEvent) rc.onEvent("crossing", s.QOld);
  if (rc.onCorrection) rc.onCorrection(c);
  if (!c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not corrected to the discrete solution at " +
                 (requested ? "the requested value (" : "Qsolv (") + c.failure +
                 "); reported where the interpolant located it");
  ReportEstimate(s, rc, c);
  // With IPAUS != 0 this asks "Continue calculations?": No writes Cont_.rsl and
  // sets ISTOP = 8, which ends the run after this point has been completed.
  if (!requested) DrawDiagramPoint(s, rc, DiagramPointMode::CrossingMayEndRun);
  return true;
}

// The crossings of the requested values (rc.requestedValues) on the step, as
// crossings of Qsolv are reported, each with Qsolv set to it for the call;
// no pause.
void ReportRequestedValues(ProblemState& s, RunContext& rc, double ds) {
  const double Qsolv = s.Qsolv;
  for (const double v : rc.requestedValues) {
    s.Qsolv = v;
    ReportCrossing(s, rc, ds, true);
  }
  s.Qsolv = Qsolv;
}

// The turning point on the step, when the dead-zone signs of the parameter's
// derivative differ at its ends (z = ParameterSlopeScale):
//   DeadZoneSign(TQ, z) + DeadZoneSign(QLastDot, z) != 0
// (TQ is the raw tangent, minus that derivative); with a Tolerance the
// derivatives themselves must also have opposite signs. Located on the
// interpolant, corrected to the discrete fold of the run's mesh when
// rc.correctTurningPoints (CorrectTurningPoint; the located point stays when
// that fails), written to Bif1_.
void ReportTurningPoint(ProblemState& s, RunContext& rc, double ds) {
  const double z = ParameterSlopeScale(s);
  const double raw = ParameterTangent(s);  // as the block solve left it: minus the derivative
  const double sign = DeadZoneSign(raw, z) + DeadZoneSign(s.QLastDot, z);
  if (sign == 0) return;
  // With a Tolerance, a derivative that only enters or leaves the dead zone
  // (a branch whose parameter flattens out, as LUSS's upper branch towards
  // lam = 0) is no turning point: the derivative must change its sign.
  if (s.Tolerance > 0 && !(s.QLastDot * -raw < 0)) return;
  const double t = FindTurningPoint(s, ds);
  ++s.IBIF;
  HermitePoint(s, t, ds, s.QOld, rc.QOldDot);
  EventCorrection c;
  if (rc.correctTurningPoints) {
    c = CorrectTurningPoint(s, rc.QOldDot);
  } else {
    c.kind = "turning point";
    c.number = s.IBIF;
    c.located = c.q = s.QOld;
    c.failure = "not corrected";
  }
  WriteBifRecord(s);
  if (rc.onEvent) rc.onEvent("turning point", s.QOld);
  if (rc.onCorrection) rc.onCorrection(c);
  if (rc.correctTurningPoints && !c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not corrected to the discrete fold (" +
                 c.failure + "); reported where the interpolant located it");
  ReportEstimate(s, rc, c);
}

// The branch point in the event slot (QOld, Y rows 1..N5) marked in the
// diagram (DrawDiagramMark) at the values VychBi gives there. VychBi writes
// entry ISTEP+1 of the histories, which the completion of the point
// overwrites later; it is put back as it was all the same. Nothing is asked
// of the model for a canvas that draws nothing.
void MarkBranchPoint(ProblemState& s, RunContext& rc) {
  if (!rc.canvas || !rc.canvas->Draws()) return;
  const int k = s.ISTEP + 1;
  const std::array<double, 3> kept = {s.BifQ[k], s.BifY1[k], s.BifY2[k]};
  CallVychBi(s, s.QOld, s.Y);
  DrawDiagramMark(s, rc, {s.QOld, s.BifY1[k], s.BifY2[k]});
  s.BifQ[k] = kept[0];
  s.BifY1[k] = kept[1];
  s.BifY2[k] = kept[2];
}

// The answer to "Add number of steps" as an integer; a text that is not one
// is refused with a message and the question is put again.
int32_t AskAddSteps(RunContext& rc) {
  while (true) {
    const std::string answer = rc.dialogs->Input("Input Box", "Add number of steps", "0");
    const auto first = answer.find_first_not_of(" \t");
    const auto last = answer.find_last_not_of(" \t");
    int32_t steps = 0;
    if (first != std::string::npos &&
        ParseInteger(std::string_view(answer).substr(first, last - first + 1), steps))
      return steps;
    rc.dialogs->Message("'" + answer +
                        "' is not an integer: enter the number of steps to add (0 ends the run)");
  }
}

// MSTEP + AddSteps, held within the range of a 32-bit integer.
int32_t AddedBudget(int32_t budget, int32_t added) {
  const int64_t sum = static_cast<int64_t>(budget) + added;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

// ds = QMOD - QLast (J9 = 0) or V[I9][J9] - Y[N5+I9][J9]: the increment of
// the step's continuation unknown. Events are looked for only when I1 != 0
// and ds != 0 (the interpolant divides by ds); the crossing comes first, the
// turning point and then the branch point overwrite the event slot.
void ReportAcceptedPoint(ProblemState& s, RunContext& rc) {
  int branchSign = 0;
  if (s.I1 != 0) {
    const double ds =
        s.J9 == 0 ? s.QMOD - s.QLast : s.V[s.I9][s.J9] - s.Y[s.N5 + s.I9][s.J9];
    if (ds != 0) {
      branchSign = BranchTestSign(s, ds);
      ReportCrossing(s, rc, ds, false);
      ReportRequestedValues(s, rc, ds);
      ReportTurningPoint(s, rc, ds);
      if (rc.branchPoints && ReportBranchPoint(s, rc, ds, branchSign)) MarkBranchPoint(s, rc);
    }
  }
  if (rc.branchPoints) KeepBranchTestSign(s, rc, branchSign);
  if (rc.writeTables) WriteStepRecord(s);
  rc.RecordI9 = s.I9;
  rc.RecordJ9 = s.J9;
}

int EventNumber(const ProblemState& s, std::string_view kind) {
  if (kind == "crossing") return s.ISOLV;
  if (kind == "branch point") return s.IBP;
  return s.IBIF;
}

// Outputs of the accepted point, its diagram entry ISTEP+1 (CompletedPoints
// then counts it for the final report's table), then the budget:
// ISTEP = EStep ends the run with a message; ISTEP = MSTEP asks for more
// steps (0 ends the run, otherwise MSTEP += AddSteps). Going on presents the
// picture and advances ISTEP.
bool CompleteStep(ProblemState& s, RunContext& rc) {
  if (s.NDop != 0) WriteSdopRecord(s);
  if (rc.writeTables) {
    WriteProfileSnapshot(s);
    DrawProfiles(s, rc);
  }
  CallVychBi(s, s.QMOD, s.V);
  rc.CompletedPoints = s.ISTEP + 1;
  DrawDiagramPoint(s, rc, DiagramPointMode::Regular);
  WatchAccuracy(s, rc);
  if (rc.onAcceptedPoint) rc.onAcceptedPoint(s, rc);
  if (rc.stopRequested && rc.stopRequested()) {  // Stop of the window or of vexa-batch
    StopAtAcceptedPoint(s);
    return false;
  }
  if (s.ISTEP == s.EStep) {
    rc.dialogs->Message("IStep = EStep ... END");
    return false;
  }
  if (s.ISTEP == s.MSTEP) {
    s.AddSteps = AskAddSteps(rc);
    if (s.AddSteps == 0) return false;
    s.MSTEP = AddedBudget(s.MSTEP, s.AddSteps);
  }
  PresentPlot(rc);
  ++s.ISTEP;
  return true;
}
