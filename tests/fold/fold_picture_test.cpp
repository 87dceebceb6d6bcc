// The fold picture: the curve through the mapped points (the constant up,
// the task's parameter to the right, both ranges widened by 5%), the cusps
// as red squares centred on theirs.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/FoldPicture.h"
#include "picture/RecordingCanvas.h"

namespace {

TEST(FoldPicture, DrawsTheCurveThroughItsPointsAndMarksTheCusps) {
  ProblemState s;
  s.ImyaQ = "phi";
  FoldCurve c;
  c.name = "beta";
  // lam 0..1 and p 0..2: widened to -0.05..1.05 and -0.1..2.1.
  for (const auto& [p, lam] : {std::pair{2.0, 0.0}, {0.0, 1.0}, {2.0, 0.5}}) {
    FoldPoint f;
    f.p = p;
    f.lam = lam;
    c.points.push_back(f);
  }
  c.cusps.push_back(c.points[1]);
  const FoldPictureArea a{0, 0, 110, 220};
  RecordingCanvas canvas;
  DrawFoldPicture(canvas, s, c, a);
  // x = (lam + 0.05) / 1.1 * 110, y = 220 - (p + 0.1) / 2.2 * 220.
  auto x = [](double lam) { return static_cast<int>(std::lround((lam + 0.05) * 100)); };
  auto y = [](double p) { return static_cast<int>(std::lround(220 - (p + 0.1) * 100)); };
  const auto moves = canvas.OfKind(CanvasOp::MoveTo);
  const auto lines = canvas.OfKind(CanvasOp::LineTo);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(moves[0].x1, x(0.0));
  EXPECT_EQ(moves[0].y1, y(2.0));
  EXPECT_EQ(lines[0].x2, x(1.0));
  EXPECT_EQ(lines[0].y2, y(0.0));
  EXPECT_EQ(lines[1].x2, x(0.5));
  EXPECT_EQ(lines[1].y2, y(2.0));
  const auto rects = canvas.OfKind(CanvasOp::Rectangle);
  ASSERT_FALSE(rects.empty());
  const CanvasOp& cusp = rects.back();
  EXPECT_EQ((cusp.x1 + cusp.x2 - 1) / 2, x(1.0));
  EXPECT_EQ((cusp.y1 + cusp.y2 - 1) / 2, y(0.0));
  EXPECT_EQ(cusp.state.brush, (Rgb{255, 0, 0}));
  // The constant's and the parameter's names are written beside the axes.
  bool beta = false, phi = false;
  for (const CanvasOp& t : canvas.OfKind(CanvasOp::TextOut)) {
    beta = beta || t.text == "beta";
    phi = phi || t.text == "phi";
  }
  EXPECT_TRUE(beta && phi);
}

}  // namespace
