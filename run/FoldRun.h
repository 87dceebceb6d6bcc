// The fold curve of a task: its turning points followed as a model constant
// p = SPar[m] varies, by the continuation of the extended problem of
// fold/FoldModel.h.
//
//   CaptureTurningPoint  at a turning point of the task's run (the event
//                        slot): mesh, solution, tangent, parameter
//   FollowFold           the extended run from that point, in both
//                        directions of p until it leaves [low, high]
//   WriteFoldFile        "Fold_.rsl": the curve and its events
//
// Events on the fold curve are those of the extended run: its turning points
// (p's derivative along the curve changing sign) are the cusps, where the
// curve turns back in p and two folds meet; its crossings of Qsolv = at are
// the task's turning points at p = at. Both are reported at the discrete
// solution of the extended problem on the curve's mesh: a cusp corrected by
// SolveFold (dp/du = 0 with a node value u held), a crossing by Newton passes
// at p = at (CorrectCrossing); the interpolated value is kept beside it.
#pragma once

#include <optional>
#include <string>

#include "fold/FoldCurve.h"
#include "platform/Locale.h"
#include "state/ProblemState.h"

// The event slot of s at a located turning point (Y, YDot rows 1..N5, QOld).
FoldStart CaptureTurningPoint(const ProblemState& s);

// What to follow: the constant (a name or index, FindConstant), the bounds of
// its range, and a value at which to report the turning points.
struct FoldRequest {
  std::string name;
  double low = 0, high = 0;
  std::optional<double> at;
};

// The state e (fresh) of the extended run from start: NDIM = 2n+2 (n the
// task's NDIM; fold/FoldModel.h), QMOD = SPar[m] of the task continued in
// direction H8 = direction within [r.low, r.high], the task's method values
// but where the extended run differs, the start values of the extended
// unknowns (y, the null vector scaled to int phi.phi = 1, lam, w). e's model
// is the caller's to set. Raises VexaError for a null vector that is zero.
void SetUpExtended(ProblemState& e, const ProblemState& s, const FoldStart& start,
                   const FoldRequest& r, int m, double direction);

// Follows the fold curve through start. s is the task's state after its
// run, with the model still loaded; it is not changed. The extended runs
// write their event tables into a scratch folder that is removed afterwards
// (Step_ and Graf_ not at all: RunContext::writeTables).
// Raises VexaError for a request that does not fit (unknown constant, empty
// range, the constant's value outside it).
FoldCurve FollowFold(ProblemState& s, const FoldStart& start, const FoldRequest& request,
                     const LocaleConverter& locale);

// "Fold_.rsl" in the working folder: header line, then one row per point
// (the constant, the task's parameter, the diagram values, the continuation
// unknown), then the cusps and the points at the requested value.
void WriteFoldFile(const ProblemState& s, const FoldCurve& curve);
