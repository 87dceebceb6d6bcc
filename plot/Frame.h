// The plot frame drawn at the start of a run, and the iteration line.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Draws the empty frame on rc.canvas and sets the layout values
// (ProfLeft, ProfRight in the state; BifLeft ... BifTextLeft in rc).
void DrawPlotFrame(ProblemState& s, RunContext& rc);

// Writes the iteration line (continuation unknown, I0, CorrNorm) into the
// diagram legend box; does not present the picture.
void DrawIterationLine(ProblemState& s, RunContext& rc);
