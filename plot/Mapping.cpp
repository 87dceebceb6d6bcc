/*
 * Turns values into pixels and palette numbers into colours for the drawing code. Both edge
 * variants build on PixelOf and then move a point off the plot's outline.
 */
#include "plot/Mapping.h"

#include "platform/Error.h"
#include "platform/TextFile.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<Rgb, 21> kPalette = {{
    {0, 0, 0},                                              // 0: unused
    {0, 0, 255},     {255, 0, 0},     {0, 128, 0},     {0, 255, 255},  // blue, red, green, aqua
    {255, 0, 255},   {0, 255, 0},     {166, 202, 240}, {192, 220, 192},  // fuchsia, lime, sky blue, money green
    {255, 255, 0},   {128, 128, 0},   {128, 0, 0},     {0, 0, 128},  // yellow, olive, maroon, navy
    {0, 128, 128},   {128, 0, 128},   {255, 255, 255}, {255, 251, 240},  // teal, purple, white, cream
    {192, 192, 192}, {160, 160, 164}, {128, 128, 128}, {0, 0, 0},  // silver, medium grey, grey, black
}};

constexpr double kFarPixel = 1073741824.0;  // 2^30

}  // namespace

Rgb PaletteColor(int i) {
  // Checked before indexing, so a number outside 1..20 gives black instead of reading past the
  // table.
  if (i < 1 || i > 20) return PlotBlack;
  return kPalette[static_cast<std::size_t>(i)];
}

int PixelOf(double scale, double offset, double value) {
  const double p = scale * value + offset;
  // Limits come before the cast, since converting a NaN or an out-of-range double to int is
  // undefined. NaN lands far above the plot, where the callers' row tests reject it.
  if (std::isnan(p) || p <= -kFarPixel) return -static_cast<int>(kFarPixel);
  if (p >= kFarPixel) return static_cast<int>(kFarPixel);
  return static_cast<int>(p);  // truncation toward zero
}

int PixelOfLow(double scale, double offset, double value, double lowValue) {
  const int p = PixelOf(scale, offset, value);
  // A value on the lower bound moves up one row, for example from 452 to 451, clear of the bottom
  // outline. The tolerance is absolute, in the value's own units.
  return std::fabs(value - lowValue) < 1e-6 ? p - 1 : p;
}

int PixelOfEdge(double scale, double offset, double value, int edgePixel) {
  const int p = PixelOf(scale, offset, value);
  return p == edgePixel ? p - 1 : p;
}

void PresentPlot(RunContext& rc) {
  if (rc.canvas) rc.canvas->Present();
}

void RequireParameterRange(double Qmin, double Qmax) {
  // Call before dividing by Qmax - Qmin. Only equality is refused; a reversed range passes.
  if (!(Qmax != Qmin))
    throw VexaError("Methd.dat: Qmin = Qmax = " + FormatReal(Qmin) +
                    ": the parameter range of the diagram is empty");
}
