// The plot frame and the iteration line.
//
//   DrawPlotFrame      once per run, after Renam and before "Start the program?":
//                      background, boxes, grids, titles, tick labels, the
//                      marker of Qsolv, the legends; sets the layout values
//   DrawIterationLine  at every Newton iteration (the picture's Iteration)
#include "plot/Frame.h"

#include "platform/Error.h"
#include "plot/Mapping.h"
#include "plot/Panel.h"
#include "report/Func.h"

namespace {

// Picture-wide rectangle of the background: larger than the 792 x 573
// picture, so that only its left and top outline lie inside.
constexpr int kBackgroundRight = 794;
constexpr int kBackgroundBottom = 575;
// Shift from the profile panel to the diagram panel.
constexpr int kDiagramShift = 392;

void SetLayout(ProblemState& s, RunContext& rc) {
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

// Boxes and plot areas, each outlined with the pen (width 2) and filled with
// the panel colour.
void DrawBoxes(Canvas& c, const ProblemState& s, const RunContext& rc) {
  SetPen(c, PaletteColor(s.SNCol), 2, PenStyle::Solid);
  c.Rectangle(10, 10, 392, 468);     // profile box
  c.Rectangle(402, 10, 784, 468);    // diagram box
  c.Rectangle(10, rc.LegendTop, 392, 565);   // profile legend box
  c.Rectangle(402, rc.LegendTop, 784, 565);  // diagram legend box
  c.Rectangle(s.ProfLeft, rc.PlotTop, s.ProfRight, rc.PlotBottom);
  c.Rectangle(rc.BifLeft, rc.PlotTop, rc.BifRight, rc.PlotBottom);
}

// Vertical tick labels at x: "1." ... ".2" at y = 20 + GridDY*k (k = 0..4),
// " 0" at PlotBottom - 1.
void DrawVerticalTicks(Canvas& c, const RunContext& rc, int x) {
  static const char* const labels[] = {"1.", ".8", ".6", ".4", ".2"};
  for (int k = 0; k <= 4; ++k) c.TextOut(x, 20 + rc.GridDY * k, labels[k]);
  c.TextOut(x, rc.PlotTop + 5 * rc.GridDY, " 0");
}

// The lower bound as the profile legend shows it: a blank before a number
// that is not negative (the two cut to 13 characters), else the text as is.
std::string LowerBoundText(const RunContext& rc, const FixedText<12>& text, const char* name,
                           int i) {
  if (BoundValue(rc, text, name, i) < 0) return text.str();
  return Cut(" " + text.str(), 13);
}

// One row of the profile legend: caption at 50, lower bound at 120, upper at 224.
void DrawLegendRow(Canvas& c, const RunContext& rc, int y, const FixedText<12>& name,
                   const FixedText<12>& ymin, const FixedText<12>& ymax, const char* minName,
                   int i) {
  c.TextOut(50, y, name.str());
  c.TextOut(120, y, LowerBoundText(rc, ymin, minName, i));
  c.TextOut(224, y, ymax.str());
}

// Marker of Qsolv: x = trunc((BifRight - BifLeft)/(Qmax - Qmin)*(Qsolv - Qmin) + BifLeft),
// a lime line of width 2 from PlotTop to PlotBottom; x is not limited to the area.
void DrawQsolvMarker(Canvas& c, const ProblemState& s, const RunContext& rc) {
  RequireParameterRange(s.Qmin, s.Qmax);
  SetPen(c, PlotLime, 2, PenStyle::Solid);
  const double scale = static_cast<double>(rc.BifRight - rc.BifLeft) / (s.Qmax - s.Qmin);
  const int x = PixelOf(scale, rc.BifLeft, s.Qsolv - s.Qmin);
  c.MoveTo(x, rc.PlotTop);
  c.LineTo(x, rc.PlotBottom);
}

// Diagram legend: ImyaQ, " Min", " Max", and per function L (xL = 405 + 90L)
// its caption at xL + 60 and its bounds, unchanged, at xL + 46.
void DrawDiagramLegend(Canvas& c, const ProblemState& s, const RunContext& rc) {
  c.TextOut(471, 479, s.ImyaQ.str());
  c.TextOut(464, 526, " Min");
  c.TextOut(464, 538, " Max");
  for (int L = 1; L <= s.MGrB && L <= MaxDiagram; ++L) {
    const int xL = rc.BifTextLeft + 90 * L;
    c.SetFontColor(PaletteColor(L));
    c.TextOut(xL + 60, 479, s.NameB[L].str());
    c.TextOut(xL + 46, 526, s.YminB[L].str());
    c.TextOut(xL + 46, 538, s.YmaxB[L].str());
  }
}

}  // namespace

void DrawPlotFrame(ProblemState& s, RunContext& rc) {
  Canvas& c = CanvasOf(rc);
  SetPen(c, PaletteColor(s.SNCol), 1, PenStyle::Solid);  // 1 background
  c.SetBrushColor(PaletteColor(s.FlCol));
  c.Rectangle(0, 0, kBackgroundRight, kBackgroundBottom);
  c.SetBrushColor(PaletteColor(s.BcCol));  // 2: the brush of the whole run
  SetLayout(s, rc);                        // 3
  DrawBoxes(c, s, rc);                     // 4
  DrawGrid(c, s, rc, {0, kDiagramShift});  // 5
  c.SetFont("Courier New", true, 14);      // 6
  c.SetFontColor(PlotBlack);
  c.TextOut(90, 11, "Solution for " + s.ImyaQ.str() + " = ");  // 7
  DrawVerticalTicks(c, rc, 13);                                // 8
  DrawVerticalTicks(c, rc, rc.BifTextLeft);
  c.TextOut(108, rc.PlotBottom, "0.25");  // 9: x = 20 + GridDX*k
  c.TextOut(196, rc.PlotBottom, "0.50");
  c.TextOut(284, rc.PlotBottom, "0.75");
  c.TextOut(380, rc.PlotBottom, "X");
  c.TextOut(137, 479, " Min           Max");  // 10
  for (int L = 1; L <= s.MGr1 && L <= MaxProfiles; ++L) {  // 11
    c.SetFontColor(PaletteColor(L));
    DrawLegendRow(c, rc, rc.LegendTop + 12 * L, s.Name1[L], s.Ymin1[L], s.Ymax1[L], "Ymin1", L);
  }
  c.SetFontColor(PlotBlack);  // 12
  c.TextOut(535, 11, "Diagram of Bifurcation");
  DrawQsolvMarker(c, s, rc);  // 13
  c.TextOut(581, rc.PlotBottom, Cut(FormatExp((s.Qmin + s.Qmax) / 2, 3, 2), 15));  // 14
  c.TextOut(747, rc.PlotBottom, s.ImyaQ.str());
  DrawDiagramLegend(c, s, rc);  // 15, 16
  for (int L = 1; L <= s.MGrD && s.MGr1 + L <= MaxProfiles; ++L) {  // 17
    const int row = s.MGr1 + L;
    c.SetFontColor(PaletteColor(row));
    const int y = rc.LegendTop + 12 * row - (L == s.MGrD ? 1 : 0);
    DrawLegendRow(c, rc, y, s.NameD[L], s.YminD[L], s.YmaxD[L], "YminD", L);
  }
}

void DrawIterationLine(ProblemState& s, RunContext& rc) {
  Canvas& c = CanvasOf(rc);
  c.SetFontColor(PlotLime);
  c.TextOut(448, 549, "(" + ThreeDigits(s.I9) + "," + ThreeDigits(s.J9) + ") ");
  c.TextOut(555, 549, ThreeDigits(s.I0));
  c.TextOut(625, 549, FormatExp(s.CorrNorm, 4, 2));
}
