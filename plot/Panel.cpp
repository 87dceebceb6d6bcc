/*
 * Draws the dotted grid and prepares number texts and axis bounds for the plot. Canvas and locale
 * come from the run context, each with a static fallback when its pointer is null. Pen settings
 * stay on the canvas after a call.
 */
#include "plot/Panel.h"

#include <cstdio>

#include "platform/Cp1251.h"
#include "plot/Mapping.h"

Canvas& CanvasOf(RunContext& rc) {
  static NullCanvas none;
  return rc.canvas ? *rc.canvas : none;
}

void SetPen(Canvas& canvas, Rgb color, int width, PenStyle style) {
  canvas.SetPenStyle(style);
  canvas.SetPenWidth(width);
  canvas.SetPenColor(color);
}

void DrawGrid(Canvas& canvas, const ProblemState& s, const RunContext& rc,
              std::initializer_list<int> shifts) {
  SetPen(canvas, PaletteColor(s.SNCol), 1, PenStyle::Dot);
  for (int k = 1; k <= 4; ++k) {
    const int y = rc.PlotTop + rc.GridDY * k;
    for (const int dx : shifts) {
      canvas.MoveTo(s.ProfLeft + dx, y);
      canvas.LineTo(s.ProfRight + dx, y);
    }
  }
  for (int k = 1; k <= 3; ++k) {
    const int x = s.ProfLeft + rc.GridDX * k;
    for (const int dx : shifts) {
      canvas.MoveTo(x + dx, rc.PlotTop);
      canvas.LineTo(x + dx, rc.PlotBottom);
    }
  }
}

std::string ThreeDigits(int n) {
  // Holds the longest 32-bit value, -2147483648, with its terminator; the sign is not counted as a
  // digit, so -7 gives -007.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.3d", n);
  return buffer;
}

std::string Cut(std::string_view text, int n) {
  // A negative n would turn into a huge std::size_t, so it counts as 0.
  return Utf8Prefix(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

double BoundValue(const RunContext& rc, const FixedText<12>& text, const char* name, int i) {
  static const FixedLocale pointLocale('.');
  const LocaleConverter& locale = rc.locale ? *rc.locale : pointLocale;
  return locale.TextToReal(text.str(), "Graph.dat, " + std::string(name) + "[" + std::to_string(i) + "]");
}
