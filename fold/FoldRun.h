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
#include <vector>

#include "estimate/EventEstimate.h"
#include "platform/Locale.h"
#include "state/ProblemState.h"

// A turning point of the task's branch as the run located it.
struct FoldStart {
  int Ndel = 0;
  TD D;        // [Ndel+2]; 1..Ndel+1: mesh
  TV Y;        // [Ndel+2][NDIM+1]: solution at the turning point
  TV YDot;     // [Ndel+2][NDIM+1]: tangent of the branch there (the null vector)
  double QMOD = 0;  // the task's parameter there
};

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

struct FoldPoint {
  double p = 0;     // the constant
  double lam = 0;   // the task's parameter QMOD at the turning point
  double diag[2]{}; // the task's diagram values there (MGrB of them)
  int I9 = 0, J9 = 0;  // the continuation unknown of the extended run
  // Cusps and crossings: the constant as the event was located
  // (interpolated), and why the correction to the discrete solution failed
  // (empty: p, lam, diag are the corrected values).
  double located = 0;
  std::string failure;
};

// The error estimate of a cusp ("cusp": the constant) or a crossing (the
// task's parameter and the diagram values), numbered along the curve, with
// the extended run's continuation unknown at the event.
struct FoldEstimate {
  EventEstimate e;
  int I9 = 0, J9 = 0;
};

struct FoldCurve {
  int m = 0;                      // SPar index of the constant
  std::string name;               // its name as requested
  std::optional<double> at;       // the requested value of the crossings
  std::vector<FoldPoint> points;  // along the curve (the run towards larger p reversed, then the other)
  std::vector<FoldPoint> cusps;   // turning points of the curve in p
  std::vector<FoldPoint> crossings;  // points at p = at
  std::vector<FoldEstimate> estimates;  // of the cusps and crossings, in the order found
  int ISTOP[2] = {0, 0};          // stop codes of the two directions (+1, -1)
  double seconds = 0;             // wall time of the extended runs
  long skippedRows = 0;           // row updates the extended runs' block solves skipped (SparseBlocks)
};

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
