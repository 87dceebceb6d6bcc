// What the run tells its listeners of one event (a crossing of Qsolv or a
// turning point) beyond the point itself: how the located point was corrected
// to the discrete solution (told with the event, RunObserver::Event), and its
// error estimate (RunObserver::Estimate, Estim_.rsl).
#pragma once

#include <array>
#include <string>

// One estimated quantity of an event.
struct EstimatedValue {
  std::string name;      // ImyaQ (turning point) or the diagram function's caption
  double value = 0;      // on the run's mesh (turning point: the discrete fold)
  double fine = 0;       // on the refined mesh
  double estimate = 0;   // value - fine
  double improved = 0;   // (16 fine - value) / 15
  double order = 0;      // observed order; NaN without the coarsened mesh
};

// The estimate of one event, as the run's callers receive it.
struct EventEstimate {
  std::string kind;                   // "crossing" or "turning point"
  int number = 0;                     // ISOLV or IBIF of the event
  double q = 0;                       // the event's parameter as reported
  bool available = false;             // false: see failure
  std::string failure;                // why no estimate could be made
  int count = 0;                      // values[0..count-1] are used
  std::array<EstimatedValue, 3> values;
  double solutionEstimate = 0;        // max |V - V_fine| over the run's nodes
};

// The correction of one event: the point located on the branch's cubic
// interpolant becomes, by Newton's method on the event's condition on the
// run's own mesh, the discrete solution (CorrectCrossing, CorrectTurningPoint).
struct EventCorrection {
  std::string kind;         // "crossing" or "turning point"
  int number = 0;           // ISOLV or IBIF of the event
  double located = 0;       // the parameter on the interpolant
  double q = 0;             // the parameter reported: corrected, or located when not
  bool corrected = false;   // false: see failure; the located point is reported
  std::string failure;      // why the correction failed
  double curvature = 0;     // turning point: d2QMOD/du2 at the discrete fold (0: unknown)
};
