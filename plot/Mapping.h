// The plot picture's palette, layout and value-to-pixel mapping.
//
// Operations: PaletteColor (the 20 colours the data files name by number),
// PixelOf / PixelOfLow / PixelOfEdge (problem value -> pixel coordinate, used
// by the frame and the curves), PresentPlot (show the picture).
#pragma once

#include "platform/Canvas.h"
#include "state/RunContext.h"

// The two fixed colours besides the palette: fixed texts, and the marker of
// Qsolv with every text that changes during a run.
inline constexpr Rgb PlotBlack{0, 0, 0};
inline constexpr Rgb PlotLime{0, 255, 0};

// Palette entry i (1..20: blue, red, green, aqua, fuchsia, lime, sky blue,
// money green, yellow, olive, maroon, navy, teal, purple, white, cream,
// silver, medium grey, grey, black). An index outside 1..20 gives black.
Rgb PaletteColor(int i);

// trunc(scale*value + offset), truncated toward zero (451.9 -> 451, -0.7 -> 0).
// A result beyond +-2^30 (or not a number) gives -2^30 or 2^30, far outside
// the picture, instead of an undefined conversion.
int PixelOf(double scale, double offset, double value);
// p = PixelOf(scale, offset, value); p - 1 when |value - lowValue| < 1e-6,
// so that a value on the lower bound is drawn one row above PlotBottom.
int PixelOfLow(double scale, double offset, double value, double lowValue);
// p = PixelOf(scale, offset, value); p - 1 when p = edgePixel, so that the
// last mesh node is drawn one column left of ProfRight.
int PixelOfEdge(double scale, double offset, double value, int edgePixel);

// Raises VexaError naming Methd.dat when Qmin = Qmax, before any division by
// the width of the diagram's parameter axis.
void RequireParameterRange(double Qmin, double Qmax);

// Shows PlotBitmap on the plot window: rc.canvas->Present() (no canvas: nothing).
void PresentPlot(RunContext& rc);
