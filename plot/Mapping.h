// The plot picture's palette, layout and value-to-pixel mapping.
#pragma once

#include "platform/Canvas.h"
#include "state/RunContext.h"

// Palette entry i (1..20).
Rgb PaletteColor(int i);

// scale*value + offset truncated toward zero.
int PixelOf(double scale, double offset, double value);
// PixelOf, one pixel less when |value - lowValue| < 1e-6.
int PixelOfLow(double scale, double offset, double value, double lowValue);
// PixelOf, one pixel less when it equals edgePixel.
int PixelOfEdge(double scale, double offset, double value, int edgePixel);

// Shows PlotBitmap on the plot window (rc.canvas->Present()).
void PresentPlot(RunContext& rc);
