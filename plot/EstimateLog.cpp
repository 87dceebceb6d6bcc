/*
 * Rewrites one legend row, just below the two-row diagram log: first the label, then one column
 * per diagram function.
 */
#include "plot/EstimateLog.h"

#include <string>

#include "plot/Mapping.h"
#include "plot/Panel.h"
#include "report/Func.h"

void DrawEstimateLog(ProblemState& s, RunContext& rc, const EventEstimate& e) {
  if (!rc.canvas) return;
  Canvas& canvas = *rc.canvas;
  const int y = rc.LegendTop + 36;
  const bool crossing = e.kind == "crossing";
  const char* code = crossing ? "S" : e.kind == "branch point" ? "B" : "T";
  std::string label = code + std::to_string(e.number);
  if (!e.available) label += " --";
  else if (!crossing && e.count > 0) label += FormatExp(e.values[0].estimate, 2, 2);
  canvas.SetFontColor(PlotLime);
  canvas.TextOut(420, y, std::string(15, ' '));
  // Cut to the 15 characters just blanked, so that the next event can erase all of it.
  canvas.TextOut(420, y, label.substr(0, 15));
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) {
    const int x = rc.BifTextLeft + 90 * L + 39;
    canvas.TextOut(x, y, std::string(15, ' '));
    // Tested after the blanking, so a turning point also clears an earlier crossing's columns; L >
    // e.count keeps values[L - 1] within the count.
    if (!crossing || !e.available || L > e.count) continue;
    canvas.SetFontColor(PaletteColor(L));
    canvas.TextOut(x, y, FormatExp(e.values[L - 1].estimate, 2, 2));
  }
}
