// The run layer's part in what the computation tells and asks: the
// listeners of a run under one observer that also acts on their answers.
//
//   RunSteering           the run's observer (rc.observer): tells every
//                         listener (FanOutObserver) and makes the decisions
//                         that end the run from their answers
//   DialogAnswers         the listener that puts the run's questions to the
//                         user through the run's dialogs
//   WriteContinuationData Cont_.rsl for a later continuation
//   RunObservers          the observer of a run as the run driver wires it:
//                         the picture (plot/PictureObserver), the dialogs'
//                         answers, then the caller's listeners (RunServices)
#pragma once

#include <cstdint>

#include "platform/Dialogs.h"
#include "plot/PictureObserver.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "state/RunObserver.h"

// Writes the data for a later continuation to ContFile: the parameter q of
// the solution (" QSOLV = " in plain exponent form), Ndel, the mesh
// D[1..Ndel+1] and the solution rows[I][1..NDIM] for I = 1..Ndel+1 (at a
// crossing: Qsolv and the event slot Y; at an accepted point: QMOD and V).
void WriteContinuationData(ProblemState& s, double q, const TV& rows);

// The run's observer. Besides telling its listeners (in the order added) it
// decides from their answers:
//   Profiles       a failed check raises its VexaError, which fails the run
//   CrossingPause  EndHere: ContFile at Qsolv from the event slot Y, ISTOP = 8
//                  (the run ends once the accepted point has been completed)
//   StopRequested  true: ContFile at QMOD from V, ISTOP = 8
class RunSteering : public FanOutObserver {
 public:
  // s: the state of the run steered; it outlives the observer.
  explicit RunSteering(ProblemState& s) : s_(s) {}

  std::optional<VexaError> Profiles(const ProblemState& s, const RunContext& rc) override;
  PauseAnswer CrossingPause(const ProblemState& s, const RunContext& rc) override;
  bool StopRequested(const ProblemState& s, const RunContext& rc) override;

 private:
  ProblemState& s_;
};

// The questions of a run put to the user through dialogs:
//   CrossingPause  Confirm "Continue calculations?": No is EndHere
//   AddSteps       Input "Add number of steps" (default "0") until the text
//                  is an integer; a text that is not one is refused with a
//                  message and the question put again
//   StepLimit      Message "IStep = EStep ... END"
class DialogAnswers : public RunObserver {
 public:
  explicit DialogAnswers(Dialogs& dialogs) : dialogs_(dialogs) {}

  PauseAnswer CrossingPause(const ProblemState& s, const RunContext& rc) override;
  int32_t AddSteps(const ProblemState& s, const RunContext& rc) override;
  void StepLimit(const ProblemState& s, const RunContext& rc) override;

 private:
  Dialogs& dialogs_;
};

// The observer of a run: its steering over the picture on rc.canvas, the
// questions put to dialogs, then listeners in their order. s, rc, dialogs and
// the listeners outlive it; rc.observer is set to it by the caller.
class RunObservers {
 public:
  RunObservers(ProblemState& s, RunContext& rc, Dialogs& dialogs,
               const std::vector<RunObserver*>& listeners)
      : picture_(s, rc), answers_(dialogs), steering_(s) {
    steering_.Add(&picture_);
    steering_.Add(&answers_);
    for (RunObserver* l : listeners) steering_.Add(l);
  }
  RunObservers(const RunObservers&) = delete;
  RunObservers& operator=(const RunObservers&) = delete;

  RunObserver& Steering() { return steering_; }

 private:
  PictureObserver picture_;
  DialogAnswers answers_;
  RunSteering steering_;
};
