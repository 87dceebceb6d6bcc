#include "plot/Frame.h"

// Placeholder until the plot lands: only the layout values are set.
void DrawPlotFrame(ProblemState& s, RunContext& rc) {
  s.ProfLeft = 30;
  s.ProfRight = 382;
  rc.BifLeft = 422;
  rc.BifRight = 774;
  rc.PlotTop = 26;
  rc.PlotBottom = 452;
  rc.GridDX = (s.ProfRight - s.ProfLeft) / 4;
  rc.GridDY = (rc.PlotBottom - rc.PlotTop) / 5;
  rc.LegendTop = 478;
  rc.BifTextLeft = 405;
}

void DrawIterationLine(ProblemState&, RunContext&) {}
