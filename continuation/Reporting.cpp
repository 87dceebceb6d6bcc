// Reporting of accepted points. The step processing calls, for every accepted
// point:
//   ReportAcceptedPoint  right after acceptance, on the raw tangent of the
//                        block solve: the crossing of Qsolv and the turning
//                        point between the latest accepted point and this one
//                        (not at the first point of a branch), then the step
//                        record;
//   CompleteStep         after the next step is set and the history shifted:
//                        Sdop_ and Graf_ records, profiles, diagram values and
//                        point, the accuracy watch (WatchAccuracy, unless
//                        rc.watchAccuracy is off), then the step budget
//                        (EStep, MSTEP).
// Events fill the event slot (Y, YDot rows 1..N5, QOld, QOldDot). What is
// shown and asked goes through rc.observer (state/RunObserver.h), in the
// order given there.
#include "continuation/Reporting.h"

#include <cstdint>
#include <limits>
#include <string>

#include "continuation/BranchPoints.h"
#include "continuation/Scales.h"
#include "continuation/Spline.h"
#include "estimate/Accuracy.h"
#include "estimate/Estimate.h"
#include "platform/TextFile.h"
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
// NDop != 0), given its diagram values by VychBi and told; unless requested
// (a value of rc.requestedValues, put in Qsolv for the call) its diagram point
// is told and, with IPAUS != 0, the pause asked. False when the step does not
// cross Qsolv.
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
  rc.observer->Event(s, rc, c);
  if (!c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not corrected to the discrete solution at " +
                 (requested ? "the requested value (" : "Qsolv (") + c.failure +
                 "); reported where the interpolant located it");
  ReportEstimate(s, rc, c);
  if (requested) return true;
  rc.observer->DiagramPoint(s, rc, DiagramPointKind::Crossing);
  // The run layer acts on an EndHere (Cont_.rsl, ISTOP = 8), which ends the
  // run after this point has been completed.
  if (s.IPAUS != 0) rc.observer->CrossingPause(s, rc);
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
  rc.observer->Event(s, rc, c);
  if (rc.correctTurningPoints && !c.corrected)
    Warn(rc, EventLabel(c.kind, c.number) + ": not corrected to the discrete fold (" +
                 c.failure + "); reported where the interpolant located it");
  ReportEstimate(s, rc, c);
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
      if (rc.branchPoints) ReportBranchPoint(s, rc, ds, branchSign);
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
// ISTEP = EStep ends the run (StepLimit told); ISTEP = MSTEP asks for more
// steps (AddSteps: 0 ends the run, otherwise MSTEP += AddSteps). A requested
// stop ends the run before the budget is looked at (the run layer has written
// Cont_.rsl and set ISTOP = 8). Going on tells StepCompleted and advances
// ISTEP.
bool CompleteStep(ProblemState& s, RunContext& rc) {
  RunObserver& observer = *rc.observer;
  if (s.NDop != 0) WriteSdopRecord(s);
  if (rc.writeTables) {
    WriteProfileSnapshot(s);
    observer.Profiles(s, rc);  // a failed check: the run layer stops the run
  }
  CallVychBi(s, s.QMOD, s.V);
  rc.CompletedPoints = s.ISTEP + 1;
  observer.DiagramPoint(s, rc, DiagramPointKind::Accepted);
  if (rc.watchAccuracy) WatchAccuracy(s, rc);
  observer.AcceptedPoint(s, rc);
  if (observer.StopRequested(s, rc)) return false;  // Stop of the window or of vexa-batch
  if (s.ISTEP == s.EStep) {
    observer.StepLimit(s, rc);
    return false;
  }
  if (s.ISTEP == s.MSTEP) {
    s.AddSteps = observer.AddSteps(s, rc);
    if (s.AddSteps == 0) return false;
    s.MSTEP = AddedBudget(s.MSTEP, s.AddSteps);
  }
  observer.StepCompleted(s, rc);
  ++s.ISTEP;
  return true;
}
