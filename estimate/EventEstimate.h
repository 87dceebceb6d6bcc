// The error estimate of one event (a crossing of Qsolv or a turning point),
// as the run hands it to its callers (RunServices::onEstimate) and writes it
// to Estim_.rsl.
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
