// The plot frame drawn at the start of a run, and the iteration line.
#pragma once

#include "state/ProblemState.h"
#include "state/RunContext.h"

// Draws the empty frame on rc.canvas: background palette[FlCol], the four
// boxes and two plot areas outlined in palette[SNCol] and filled with
// palette[BcCol], the dotted grids (rows 26 + 85k, columns 30 + 88k and
// 392 to the right), titles, tick labels, the lime marker of Qsolv at
// x = trunc(352/(Qmax - Qmin)*(Qsolv - Qmin) + 422), and the legends.
// Sets the layout values (ProfLeft = 30, ProfRight = 382 in the state;
// BifLeft = 422, BifRight = 774, PlotTop = 26, PlotBottom = 452, GridDX = 88,
// GridDY = 85, LegendTop = 478, BifTextLeft = 405 in rc) and leaves the brush
// palette[BcCol] and the font "Courier New" bold 14 for the later drawing.
// Does not present the picture. Raises VexaError when a lower profile bound is
// not a number (rc.locale) or when Qmin = Qmax.
void DrawPlotFrame(ProblemState& s, RunContext& rc);

// Writes the iteration line in lime at y = 549: "(I9,J9) " with three digits
// each at x = 448, I0 at 555, FormatExp(CorrNorm, 4, 2) at 625. Does not
// present the picture.
void DrawIterationLine(ProblemState& s, RunContext& rc);
