// Small pieces shared by the frame and the curves: the pen, the dotted grid
// of the plot areas, the number texts and the axis bounds of Graph.dat.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Canvas.h"
#include "state/FixedText.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"

// The run's canvas, or a canvas that draws nothing when the run has none
// (the layout values, the checks and the files are dealt with all the same).
Canvas& CanvasOf(RunContext& rc);

// Sets colour, width and style of the pen.
void SetPen(Canvas& canvas, Rgb color, int width, PenStyle style);

// The dotted grid of the profile plot area, and of its copies moved right by
// each of shifts (392 for the diagram): pen dotted, width 1, palette[SNCol];
// for k = 1..4 the row y = PlotTop + GridDY*k from ProfLeft to ProfRight, for
// k = 1..3 the column x = ProfLeft + GridDX*k from PlotTop to PlotBottom.
// Within each k the copies are drawn in the order of shifts.
void DrawGrid(Canvas& canvas, const ProblemState& s, const RunContext& rc,
              std::initializer_list<int> shifts);

// n in decimal with at least three digits ("%.3d": 7 -> 007, 1234 -> 1234).
std::string ThreeDigits(int n);
// The first n characters of text.
std::string Cut(std::string_view text, int n);

// An axis bound of Graph.dat converted with the user's locale
// (rc.locale->TextToReal); raises VexaError "Graph.dat, <name>[i]: 'text' is
// not a valid floating point value" when it is not a number.
double BoundValue(const RunContext& rc, const FixedText<12>& text, const char* name, int i);
