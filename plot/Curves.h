// Curves of the plot: solution profiles, the bifurcation diagram and its log.
#pragma once

#include <array>

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Clears the profile panel, reads the snapshot GrafFile back from its start
// into rc.ProfNodes / rc.ProfValues, and draws each valid curve c with
//   ProfScaleX = (ProfRight - ProfLeft)/(x[n] - x[1]),  ProfOffsetX = ProfLeft - ProfScaleX*x[1],
//   ProfScaleY[c] = -(PlotBottom - PlotTop)/(ymax - ymin), ProfOffsetY[c] = PlotBottom - ProfScaleY[c]*ymin,
// a segment only where both ends lie within PlotTop..PlotBottom; then
// presents the picture. Raises VexaError for a bound that is not a number,
// for equal bounds of a drawn curve and for a mesh whose first and last
// abscissae coincide (before dividing), and for read errors of the file.
//
// A canvas that draws nothing needs only the scales and the checks: then,
// unless a value of the snapshot might not read back from its text
// (ProfileSnapshotReadsBack), they come from the values in memory as the
// file would give them (n = N5, the abscissae rounded to FormatReal's
// digits), with the same errors in the same order, and the file is not read.
void DrawProfiles(ProblemState& s, RunContext& rc);

// Where DrawProfilesFrom takes the profiles from.
enum class ProfileSource {
  Snapshot,  // GrafFile read back: the curves drawn from the file
  Memory,    // D, V and Sdop: the scales and checks only, no curve drawn
};
// DrawProfiles with the source given (DrawProfiles picks it).
void DrawProfilesFrom(ProblemState& s, RunContext& rc, ProfileSource source);

// Draws diagram entry ISTEP+1: its parameter after the profile title; from
// the second point of the run on, one segment per diagram function from
// BifPrev (drawn when the new point's row lies within the plot area), and the
// two-row log. For a crossing of Qsolv (DiagramPointKind::Crossing) the
// picture is then presented at once; an accepted point's is presented later.
void DrawDiagramPoint(ProblemState& s, RunContext& rc, DiagramPointKind kind);

// Marks an event of the branch in the diagram without joining it to the
// curves: for each diagram function L = 1..MGrB a small cross in palette[L],
// its arms from (x - DiagramMarkArm, y -+ DiagramMarkArm) to
// (x + DiagramMarkArm, y +- DiagramMarkArm) about
//   x = PixelOf(BifScaleX, BifOffsetX, f[0]),
//   y = PixelOf(BifScaleY[L], BifOffsetY[L], f[L]),
// drawn when (x, y) lies within BifLeft..BifRight, PlotTop..PlotBottom;
// f = (q, diagram function 1, 2) at the event. Pen solid, its width as the
// profiles left it; BifPrev and the log do not change.
inline constexpr int DiagramMarkArm = 3;
void DrawDiagramMark(const ProblemState& s, RunContext& rc, const std::array<double, 3>& f);

// The branch point just reported (the event slot) marked in the diagram by
// DrawDiagramMark at its diagram values (VychBi at QOld, Y).
void MarkBranchPoint(ProblemState& s, RunContext& rc);
