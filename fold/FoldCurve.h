// The fold curve as data: the turning point it starts from, and the curve
// with its cusps, crossings and their estimates. The run that follows it is
// run/FoldRun.h; the start file's reader (fold/FoldStartFile.h), the
// picture (picture/FoldPicture.h) and vexa-batch's summary read these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "state/ProblemState.h"

// A turning point of the task's branch as the run located it.
struct FoldStart {
  int Ndel = 0;
  TD D;        // [Ndel+2]; 1..Ndel+1: mesh
  TV Y;        // [Ndel+2][NDIM+1]: solution at the turning point
  TV YDot;     // [Ndel+2][NDIM+1]: tangent of the branch there (the null vector)
  double QMOD = 0;  // the task's parameter there
};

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
