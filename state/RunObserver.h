// The run observer: the one interface through which the computation (the
// step processing, the estimates, the fold run) tells what happens during a
// run and asks the questions whose answers steer it. The picture, the
// worker's frames, the run record, vexa-batch's progress lines and the tests
// are implementations of it; the computation includes nothing above it.
//
// Order of the calls within one step (a Newton pass, then, for an accepted
// point, its reporting and completion):
//   Iteration        after every Newton correction
//   Event            each event located on the step (crossing of Qsolv, the
//                    requested values, turning point, branch point), with its
//                    correction; then its Warning (not corrected), Estimate and
//                    the estimate's Warnings
//   DiagramPoint     (Crossing) for a crossing of Qsolv, then CrossingPause
//                    when IPAUS != 0
//   Profiles         once the profile snapshot has been written
//   DiagramPoint     (Accepted) for the accepted point's diagram entry
//   Warning          the accuracy watch of the point
//   AcceptedPoint    the point completed
//   StopRequested    asked after every completed point
//   StepLimit        ISTEP = EStep: the run ends
//   AddSteps         ISTEP = MSTEP: asked for more steps
//   StepCompleted    the run goes on to the next step
// GoesBack is asked when a branch starts or restarts.
//
// Every function has a body that does nothing, or answers as a run without
// listeners does (go on, no stop, no steps added, not back), so that a
// listener overrides only what it hears. The state and the run context are
// lent for reading during the call only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

struct ProblemState;
struct RunContext;
struct EventCorrection;
struct EventEstimate;

// What a diagram point is drawn for.
enum class DiagramPointKind {
  Accepted,  // an accepted point's entry ISTEP+1 of the diagram history
  Crossing,  // a crossing of Qsolv (entry ISTEP+1 of the event's diagram values)
};

// The answer to the pause at a crossing of Qsolv ("Continue calculations?").
enum class PauseAnswer {
  GoOn,     // the run goes on
  EndHere,  // the run ends at the crossing (Cont_.rsl at Qsolv, ISTOP = 8)
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // ------------------------------------------------------------- told

  // After every Newton correction (ApplyCorrection), before its convergence
  // test: s.I9, s.J9, s.I0 and s.CorrNorm of the pass.
  virtual void Iteration(const ProblemState& /*s*/, const RunContext& /*rc*/) {}

  // An event has been located and written to its table: c.kind
  // ("crossing", "turning point", "branch point"), c.number (ISOLV, IBIF,
  // IBP), c.q the parameter reported (= s.QOld, the event slot Y rows
  // 1..N5 holds its solution), c.located where the interpolant put it and
  // whether it was corrected. Its warnings and estimate follow.
  virtual void Event(const ProblemState& /*s*/, const RunContext& /*rc*/,
                     const EventCorrection& /*c*/) {}

  // The error estimate of the event told last (e.kind, e.number, e.q), after
  // its record in Estim_.rsl; its warnings follow.
  virtual void Estimate(const ProblemState& /*s*/, const RunContext& /*rc*/,
                        const EventEstimate& /*e*/) {}

  // A result the run cannot vouch for, as one line of text without the
  // "warning: " prefix (estimate/Accuracy.h).
  virtual void Warning(const std::string& /*text*/) {}

  // The profile snapshot of the accepted point has been written to GrafFile
  // (only when rc.writeTables). The answer is the check of the profiles'
  // bounds and of the snapshot: empty to go on, or the error that stops the
  // run (raised by the run layer).
  virtual std::optional<VexaError> Profiles(const ProblemState& /*s*/, const RunContext& /*rc*/) {
    return std::nullopt;
  }

  // Diagram entry ISTEP+1 (BifQ, BifY1, BifY2) is known: of the accepted
  // point (Accepted), or of a crossing of Qsolv (Crossing; told after the
  // event's estimate and before CrossingPause).
  virtual void DiagramPoint(const ProblemState& /*s*/, const RunContext& /*rc*/,
                            DiagramPointKind /*kind*/) {}

  // The accepted point ISTEP has been completed: its records written, its
  // diagram entry ISTEP+1 set (rc.CompletedPoints = ISTEP+1), its accuracy
  // watched; rc.RecordI9, rc.RecordJ9 its continuation unknown.
  virtual void AcceptedPoint(const ProblemState& /*s*/, const RunContext& /*rc*/) {}

  // ISTEP = EStep: the run ends after this point ("IStep = EStep ... END").
  virtual void StepLimit(const ProblemState& /*s*/, const RunContext& /*rc*/) {}

  // The run goes on from the completed point: the picture may be shown; ISTEP
  // is advanced right after.
  virtual void StepCompleted(const ProblemState& /*s*/, const RunContext& /*rc*/) {}

  // ------------------------------------------------------------ asked

  // At a crossing of Qsolv when IPAUS != 0, after its DiagramPoint:
  // "Continue calculations?". EndHere ends the run at the crossing once the
  // accepted point has been completed.
  virtual PauseAnswer CrossingPause(const ProblemState& /*s*/, const RunContext& /*rc*/) {
    return PauseAnswer::GoOn;
  }

  // After every completed accepted point (the window's or vexa-batch's
  // Stop): true ends the run there (Cont_.rsl at QMOD, ISTOP = 8).
  virtual bool StopRequested(const ProblemState& /*s*/, const RunContext& /*rc*/) { return false; }

  // ISTEP = MSTEP: "Add number of steps". 0 ends the run; otherwise MSTEP
  // grows by the answer.
  virtual int32_t AddSteps(const ProblemState& /*s*/, const RunContext& /*rc*/) { return 0; }

  // When a branch starts or restarts, once its direction is taken (rc.H7
  // along the normalised tangent of the start point): true when that step
  // would go back along the branch already followed; rc.H7 is then reversed.
  virtual bool GoesBack(const ProblemState& /*s*/, const RunContext& /*rc*/) { return false; }
};

// The observer of a run without listeners: every call does nothing and
// answers as RunObserver does. Stateless; a run context starts with it.
RunObserver& SilentObserver();

// Several listeners at once: every call goes to each listener in the order
// they were added, every question to each of them, and the answers combine:
//   CrossingPause  EndHere when any listener answers EndHere
//   StopRequested, GoesBack  true when any listener answers true
//   AddSteps       the first answer other than 0
//   Profiles       the first stop
class FanOutObserver : public RunObserver {
 public:
  FanOutObserver() = default;
  explicit FanOutObserver(std::vector<RunObserver*> listeners) : listeners_(std::move(listeners)) {}
  // Adds a listener after those already there (null: none added).
  void Add(RunObserver* listener) {
    if (listener) listeners_.push_back(listener);
  }

  void Iteration(const ProblemState& s, const RunContext& rc) override;
  void Event(const ProblemState& s, const RunContext& rc, const EventCorrection& c) override;
  void Estimate(const ProblemState& s, const RunContext& rc, const EventEstimate& e) override;
  void Warning(const std::string& text) override;
  std::optional<VexaError> Profiles(const ProblemState& s, const RunContext& rc) override;
  void DiagramPoint(const ProblemState& s, const RunContext& rc, DiagramPointKind kind) override;
  void AcceptedPoint(const ProblemState& s, const RunContext& rc) override;
  void StepLimit(const ProblemState& s, const RunContext& rc) override;
  void StepCompleted(const ProblemState& s, const RunContext& rc) override;
  PauseAnswer CrossingPause(const ProblemState& s, const RunContext& rc) override;
  bool StopRequested(const ProblemState& s, const RunContext& rc) override;
  int32_t AddSteps(const ProblemState& s, const RunContext& rc) override;
  bool GoesBack(const ProblemState& s, const RunContext& rc) override;

 private:
  std::vector<RunObserver*> listeners_;
};
