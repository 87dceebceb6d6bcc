// A listener of a run made of functions, for tests that want to hear one or
// two things: each function that is set is called, the others do nothing.
#pragma once

#include <functional>
#include <string>

#include "estimate/EventEstimate.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "state/RunObserver.h"

struct ObserverHooks : RunObserver {
  std::function<void(const ProblemState&, const RunContext&)> onAcceptedPoint;
  std::function<void(const char* kind, double q)> onEvent;  // kind and reported q
  std::function<void(const EventCorrection&)> onCorrection;  // right after onEvent
  std::function<void(const EventEstimate&)> onEstimate;
  std::function<void(const std::string&)> onWarning;

  void AcceptedPoint(const ProblemState& s, const RunContext& rc) override {
    if (onAcceptedPoint) onAcceptedPoint(s, rc);
  }
  void Event(const ProblemState&, const RunContext&, const EventCorrection& c) override {
    if (onEvent) onEvent(c.kind.c_str(), c.q);
    if (onCorrection) onCorrection(c);
  }
  void Estimate(const ProblemState&, const RunContext&, const EventEstimate& e) override {
    if (onEstimate) onEstimate(e);
  }
  void Warning(const std::string& text) override {
    if (onWarning) onWarning(text);
  }
};
