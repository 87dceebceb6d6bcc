// The silent observer and the fan-out to several listeners.
#include "state/RunObserver.h"

// Gives a run one shared do-nothing observer and a way to pass each notice and question on to
// several listeners in list order. Notices are simply repeated to each listener. Questions go to
// the whole list too, with no early exit, so a listener that acts while answering is still reached
// after another has decided; the answers are then merged into one. With an empty list the merged
// answers let the run go on unchanged.
RunObserver& SilentObserver() {
  static RunObserver silent;
  return silent;
}

void FanOutObserver::Iteration(const ProblemState& s, const RunContext& rc) {
  for (RunObserver* l : listeners_) l->Iteration(s, rc);
}

void FanOutObserver::Event(const ProblemState& s, const RunContext& rc, const EventCorrection& c) {
  for (RunObserver* l : listeners_) l->Event(s, rc, c);
}

void FanOutObserver::Estimate(const ProblemState& s, const RunContext& rc, const EventEstimate& e) {
  for (RunObserver* l : listeners_) l->Estimate(s, rc, e);
}

void FanOutObserver::Warning(const std::string& text) {
  for (RunObserver* l : listeners_) l->Warning(text);
}

std::optional<VexaError> FanOutObserver::Profiles(const ProblemState& s, const RunContext& rc) {
  std::optional<VexaError> stop;
  for (RunObserver* l : listeners_) {
    std::optional<VexaError> answer = l->Profiles(s, rc);
    // The first error in list order wins; later ones are dropped, though their listeners have
    // still been called.
    if (answer && !stop) stop = std::move(answer);
  }
  return stop;
}

void FanOutObserver::DiagramPoint(const ProblemState& s, const RunContext& rc, DiagramPointKind kind) {
  for (RunObserver* l : listeners_) l->DiagramPoint(s, rc, kind);
}

void FanOutObserver::AcceptedPoint(const ProblemState& s, const RunContext& rc) {
  for (RunObserver* l : listeners_) l->AcceptedPoint(s, rc);
}

void FanOutObserver::StepLimit(const ProblemState& s, const RunContext& rc) {
  for (RunObserver* l : listeners_) l->StepLimit(s, rc);
}

void FanOutObserver::StepCompleted(const ProblemState& s, const RunContext& rc) {
  for (RunObserver* l : listeners_) l->StepCompleted(s, rc);
}

PauseAnswer FanOutObserver::CrossingPause(const ProblemState& s, const RunContext& rc) {
  PauseAnswer answer = PauseAnswer::GoOn;
  for (RunObserver* l : listeners_)
    if (l->CrossingPause(s, rc) == PauseAnswer::EndHere) answer = PauseAnswer::EndHere;
  return answer;
}

bool FanOutObserver::StopRequested(const ProblemState& s, const RunContext& rc) {
  bool stop = false;
  for (RunObserver* l : listeners_)
    if (l->StopRequested(s, rc)) stop = true;
  return stop;
}

int32_t FanOutObserver::AddSteps(const ProblemState& s, const RunContext& rc) {
  int32_t steps = 0;
  for (RunObserver* l : listeners_) {
    const int32_t answer = l->AddSteps(s, rc);
    // The first non-zero answer is kept and answers are not summed: 0, 50, 20 gives 50.
    if (steps == 0) steps = answer;
  }
  return steps;
}

bool FanOutObserver::GoesBack(const ProblemState& s, const RunContext& rc) {
  bool back = false;
  for (RunObserver* l : listeners_)
    if (l->GoesBack(s, rc)) back = true;
  return back;
}
