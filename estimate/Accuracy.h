// Results the run cannot vouch for, told as warnings (the observer's Warning:
// the summary, stderr and the run record show them).
//
//   WarningTolerance   the threshold: the run's Tolerance, else the default
//   EventLabel         "turning point 2", "crossing 1"
//   EstimateWarnings   an event's estimate that failed, is too large, or whose
//                      observed order is not that of the scheme
//   WatchAccuracy      at every accepted point: the discretization indicator
//                      against the threshold, once per stretch over it
//   Warn               hands one text to rc.observer->Warning
//
// The reporting calls EstimateWarnings after each estimate and WatchAccuracy
// after each completed point; nothing of it reaches the result files.
#pragma once

#include <string>
#include <vector>

#include "estimate/EventEstimate.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"

// The warnings' threshold when the run has no Tolerance: an estimate or an
// indicator above 1e-3 of its scale is more than a picture can hide.
inline constexpr double DefaultWarningTolerance = 1e-3;

// The band of observed orders |h - c| / |c - f| = 2^order that a
// fourth-order scheme in its asymptotic range shows.
inline constexpr double LowestSaneOrder = 2;
inline constexpr double HighestSaneOrder = 6;

// Tolerance when given (> 0), else DefaultWarningTolerance.
double WarningTolerance(const ProblemState& s);

// The event's kind and number: "turning point 2".
std::string EventLabel(const std::string& kind, int number);

// The texts (without "warning: ") for an estimate e of an event, tol the
// threshold:
//   no estimate:             "<event>: no error estimate (<failure>)"
//   |estimate| > tol max(1, |value|):
//                            "<event>: the error estimate E of <name> exceeds the
//                             tolerance T"
//   order outside LowestSaneOrder..HighestSaneOrder, when the estimate is
//   above rounding (|estimate| > 1e-11 max(1, |value|)):
//                            "<event>: the observed order P of <name> is outside 2..6
//                             (the mesh is not fine enough for the estimate)"
std::vector<std::string> EstimateWarnings(const EventEstimate& e, double tol);

// After an accepted point (V, QMOD on the mesh D): the largest
// IntervalIndicator of V (MeshIndicator). When it exceeds WarningTolerance
// and the previous point's did not (rc.InaccurateStretch), one warning
//   "step ISTEP (<ImyaQ> = q): the discretization indicator X of <component>
//    near x = t exceeds the tolerance T (Ndel = n)"
// and the stretch begins; it ends at the first point below the threshold.
// With a Tolerance the mesh follows it (MeshTooCoarse) while Ndel < Nmax - 1:
// only a mesh that cannot grow further is warned about.
void WatchAccuracy(ProblemState& s, RunContext& rc);

// rc.observer->Warning(text).
void Warn(RunContext& rc, const std::string& text);
