/*
 * Draws a fold curve by taking the ranges of its points, widening them, and mapping values to
 * pixels with two lambdas that share those ranges. The order of calls is the stacking order: white
 * ground, frame, labels, polyline, cusp squares, then Present.
 */
#include "picture/FoldPicture.h"

#include <algorithm>
#include <cmath>

#include "report/Func.h"

namespace {

struct Range {
  double lo = 0, hi = 0;
  void Widen() {
    const double d = hi - lo;
    // Equal ends take this branch too: 3..3 becomes 2..4, which keeps the divisors in px and py
    // from being zero. Otherwise 2..12 becomes 1.5..12.5.
    if (!(d > 0)) {
      lo -= 1;
      hi += 1;
      return;
    }
    lo -= 0.05 * d;
    hi += 0.05 * d;
  }
};

}  // namespace

void DrawFoldPicture(Canvas& c, const ProblemState& s, const FoldCurve& curve,
                     const FoldPictureArea& a) {
  Range x{1e300, -1e300}, y{1e300, -1e300};
  for (const FoldPoint& f : curve.points) {
    x.lo = std::min(x.lo, f.lam);
    x.hi = std::max(x.hi, f.lam);
    y.lo = std::min(y.lo, f.p);
    y.hi = std::max(y.hi, f.p);
  }
  // Without points the ends still hold the start values 1e300 and -1e300; zeros make Widen give
  // -1..1.
  if (curve.points.empty()) x = y = Range{0, 0};
  x.Widen();
  y.Widen();
  auto px = [&](double v) {
    return static_cast<int>(std::lround(a.left + (v - x.lo) / (x.hi - x.lo) * (a.right - a.left)));
  };
  auto py = [&](double v) {
    // Pixel rows grow downwards, hence the subtraction: in the default area the middle of the
    // range gives 500 - 0.5 * 470 = 265.
    return static_cast<int>(std::lround(a.bottom - (v - y.lo) / (y.hi - y.lo) * (a.bottom - a.top)));
  };
  const Rgb white{255, 255, 255}, black{0, 0, 0}, blue{0, 0, 255}, red{255, 0, 0};
  c.SetPenStyle(PenStyle::Solid);
  c.SetPenWidth(1);
  c.SetPenColor(white);
  c.SetBrushColor(white);
  c.Rectangle(0, 0, a.right + 60, a.bottom + 120);
  c.SetPenColor(black);
  c.Rectangle(a.left, a.top, a.right + 1, a.bottom + 1);
  c.SetFont("Arial", false, 12);
  c.SetFontColor(black);
  auto text = [](double v) { return FormatExp(v, 4, 2); };
  c.TextOut(a.left, a.bottom + 6, text(x.lo));
  c.TextOut(a.right - 70, a.bottom + 6, text(x.hi));
  c.TextOut((a.left + a.right) / 2 - 20, a.bottom + 22, s.ImyaQ.str());
  c.TextOut(2, a.bottom - 14, text(y.lo));
  c.TextOut(2, a.top, text(y.hi));
  c.TextOut(2, (a.top + a.bottom) / 2, curve.name);
  c.SetPenColor(blue);
  c.SetPenWidth(2);
  // Points are joined in stored order, not sorted by lam, so the line can turn back on itself.
  for (std::size_t k = 0; k < curve.points.size(); ++k) {
    const FoldPoint& f = curve.points[k];
    if (k == 0)
      c.MoveTo(px(f.lam), py(f.p));
    else
      c.LineTo(px(f.lam), py(f.p));
  }
  c.SetPenColor(red);
  c.SetBrushColor(red);
  c.SetPenWidth(1);
  for (const FoldPoint& f : curve.cusps) c.Rectangle(px(f.lam) - 4, py(f.p) - 4, px(f.lam) + 5, py(f.p) + 5);
  c.Present();
}
