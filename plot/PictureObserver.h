// The plot picture as a listener of the run: what the plot window shows of
// a run, drawn on rc.canvas as the run tells it.
//
//   Iteration      the iteration line (DrawIterationLine)
//   Event          a branch point marked in the diagram (MarkBranchPoint)
//   Estimate       the estimate log of the event (DrawEstimateLog)
//   Profiles       the profile panel redrawn from the snapshot, presented;
//                  its bound and read checks are the answer (DrawProfiles)
//   DiagramPoint   the diagram segments and log (DrawDiagramPoint); a
//                  crossing's presented at once
//   StepCompleted  the picture presented (PresentPlot)
//
// The picture keeps its layout, scales and log in the state and the run
// context of its run (ProfScaleX ..., BifPrev, ProfNodes, DiagramLog), which
// it is given here; the frame is drawn by the run driver (DrawPlotFrame).
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "state/RunObserver.h"

class PictureObserver : public RunObserver {
 public:
  // s and rc: the run the picture is drawn for; they outlive the observer.
  PictureObserver(ProblemState& s, RunContext& rc) : s_(s), rc_(rc) {}

  void Iteration(const ProblemState& s, const RunContext& rc) override;
  void Event(const ProblemState& s, const RunContext& rc, const EventCorrection& c) override;
  void Estimate(const ProblemState& s, const RunContext& rc, const EventEstimate& e) override;
  std::optional<VexaError> Profiles(const ProblemState& s, const RunContext& rc) override;
  void DiagramPoint(const ProblemState& s, const RunContext& rc, DiagramPointKind kind) override;
  void StepCompleted(const ProblemState& s, const RunContext& rc) override;

 private:
  ProblemState& s_;
  RunContext& rc_;
};
