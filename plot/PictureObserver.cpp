/*
 * Hands each notification of the run to its drawing function with the stored s_ and rc_, since the
 * const arguments cannot bind to the non-const references that DrawIterationLine and PresentPlot
 * take.
 */
#include "plot/PictureObserver.h"

#include "plot/Curves.h"
#include "plot/EstimateLog.h"
#include "plot/Frame.h"
#include "plot/Mapping.h"

void PictureObserver::Iteration(const ProblemState&, const RunContext&) { DrawIterationLine(s_, rc_); }

void PictureObserver::Event(const ProblemState&, const RunContext&, const EventCorrection& c) {
  // Other kinds of event draw nothing here.
  if (c.kind == "branch point") MarkBranchPoint(s_, rc_);
}

void PictureObserver::Estimate(const ProblemState&, const RunContext&, const EventEstimate& e) {
  DrawEstimateLog(s_, rc_, e);
}

std::optional<VexaError> PictureObserver::Profiles(const ProblemState&, const RunContext&) {
  try {
    DrawProfiles(s_, rc_);
  } catch (const VexaError& e) {
    // Only a VexaError becomes the answer; any other exception passes to the caller.
    return e;
  }
  return std::nullopt;
}

void PictureObserver::DiagramPoint(const ProblemState&, const RunContext&, DiagramPointKind kind) {
  DrawDiagramPoint(s_, rc_, kind);
}

// Also brings up the iteration line, which is drawn without being presented.
void PictureObserver::StepCompleted(const ProblemState&, const RunContext&) { PresentPlot(rc_); }
