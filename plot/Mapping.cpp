#include "plot/Mapping.h"

// Placeholders until the plot lands.
Rgb PaletteColor(int) { return {}; }
int PixelOf(double scale, double offset, double value) {
  return static_cast<int>(scale * value + offset);
}
int PixelOfLow(double scale, double offset, double value, double) {
  return PixelOf(scale, offset, value);
}
int PixelOfEdge(double scale, double offset, double value, int) {
  return PixelOf(scale, offset, value);
}
void PresentPlot(RunContext& rc) {
  if (rc.canvas) rc.canvas->Present();
}
