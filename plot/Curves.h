// Curves of the plot: solution profiles, the bifurcation diagram and its log.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Redraws the profile panel from GrafFile and presents the picture.
void DrawProfiles(ProblemState& s, RunContext& rc);
// Draws diagram entry ISTEP+1; showNow != 0 (a crossing of Qsolv): presents
// the picture and, when IPAUS != 0, asks "Continue calculations?" (No: writes
// ContFile and sets ISTOP = 8).
void DrawDiagramPoint(ProblemState& s, RunContext& rc, int showNow);
