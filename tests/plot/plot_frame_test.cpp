// The plot frame and the iteration line, drawn on a recording canvas.
#include <gtest/gtest.h>

#include <tuple>

#include "PlotFixture.h"
#include "platform/Error.h"
#include "picture/RecordingCanvas.h"
#include "plot/Frame.h"

namespace {

// Checks the static plot frame and the iteration line by recording what they draw and comparing
// positions, texts, colours and pens with literal values. Drawing the frame also stores the layout
// in the problem state and run context and leaves a brush and font selected on the canvas, and
// both are checked as results. Further tests change one setting at a time, such as the curve
// counts, the marker value, the locale or the parameter range, and draw the frame again. The
// iteration line is drawn without a frame, so its test selects the brush itself.
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kSilver{192, 192, 192};
constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 128, 0}, kLime{0, 255, 0};

// The layout is left unset here on purpose of the tests: DrawPlotFrame has to fill it in. The
// context points at sibling members, so both live equally long.
struct FrameTest : ::testing::Test {
  FrameTest() {
    FillPlotSettings(s);
    rc.canvas = &canvas;
    rc.locale = &locale;
  }
  ProblemState s;
  RunContext rc;
  RecordingCanvas canvas;
  FixedLocale locale{'.'};
};

// One expected text output: its position, the exact characters including padding blanks, and the
// font colour.
struct Text {
  int x, y;
  std::string text;
  Rgb color;
};

TEST_F(FrameTest, DrawsBoxesGridMarkerAndSetsLayout) {
  DrawPlotFrame(s, rc);
  EXPECT_EQ(s.ProfLeft, 30);
  EXPECT_EQ(s.ProfRight, 382);
  // Both plot areas are 352 columns by 426 rows; the right one is the left one moved by 392.
  EXPECT_EQ(std::tie(rc.BifLeft, rc.BifRight, rc.PlotTop, rc.PlotBottom),
            std::make_tuple(422, 774, 26, 452));
  // 352 / 4 gives the column step 88, and 426 / 5 = 85.2 is cut to 85. The fourth grid row is
  // therefore 26 + 340 = 366, which leaves 86 rows below it.
  EXPECT_EQ(std::tie(rc.GridDX, rc.GridDY, rc.LegendTop, rc.BifTextLeft),
            std::make_tuple(88, 85, 478, 405));

  const auto rects = canvas.OfKind(CanvasOp::Rectangle);
  // Listed in drawing order, from the outer box through the four panels to the two plot areas. A
  // filled rectangle covers what lies under it, so the inner boxes have to follow the outer ones.
  const int expected[7][4] = {{0, 0, 794, 575},    {10, 10, 392, 468},   {402, 10, 784, 468},
                              {10, 478, 392, 565}, {402, 478, 784, 565}, {30, 26, 382, 452},
                              {422, 26, 774, 452}};
  ASSERT_EQ(rects.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const CanvasOp& r = rects[i];
    EXPECT_EQ(std::tie(r.x1, r.y1, r.x2, r.y2),
              std::tie(expected[i][0], expected[i][1], expected[i][2], expected[i][3]));
    EXPECT_EQ(r.state.pen, kBlack);
    EXPECT_EQ(r.state.penStyle, PenStyle::Solid);
    // The outer box alone has a thin pen and a white fill.
    EXPECT_EQ(r.state.penWidth, i == 0 ? 1 : 2);
    EXPECT_EQ(r.state.brush, i == 0 ? kWhite : kSilver);
  }

  // 14 dotted grid lines (4 rows and 3 columns in each panel), then the marker.
  const auto lines = canvas.OfKind(CanvasOp::LineTo);
  // Stops the test before the loop below could index lines that were not recorded.
  ASSERT_EQ(lines.size(), 15u);
  std::vector<std::array<int, 4>> grid;
  // The panels alternate: each grid row, and then each grid column, is drawn on the left and at
  // once on the right.
  for (int y : {111, 196, 281, 366}) {
    grid.push_back({30, y, 382, y});
    grid.push_back({422, y, 774, y});
  }
  for (int x : {118, 206, 294}) {
    grid.push_back({x, 26, x, 452});
    grid.push_back({x + 392, 26, x + 392, 452});
  }
  for (std::size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(i);
    const CanvasOp& l = lines[i];
    EXPECT_EQ((std::array<int, 4>{l.x1, l.y1, l.x2, l.y2}), grid[i]);
    EXPECT_EQ(l.state.penStyle, PenStyle::Dot);
    EXPECT_EQ(l.state.penWidth, 1);
    EXPECT_EQ(l.state.pen, kBlack);
  }
  const CanvasOp& marker = lines.back();  // Qsolv = 0.5 on [0, 1]: over the middle grid line
  EXPECT_EQ((std::array<int, 4>{marker.x1, marker.y1, marker.x2, marker.y2}),
            (std::array<int, 4>{598, 26, 598, 452}));
  // The marker falls on column 422 + 176 = 598, where a dotted grid line already runs (206 + 392).
  // Being drawn last, it stays visible on top.
  EXPECT_EQ(marker.state.pen, kLime);
  EXPECT_EQ(marker.state.penWidth, 2);
  EXPECT_EQ(marker.state.penStyle, PenStyle::Solid);

  // The state the later drawing relies on.
  EXPECT_EQ(canvas.State().brush, kSilver);
  EXPECT_EQ(canvas.State().fontName, "Courier New");
  EXPECT_TRUE(canvas.State().fontBold);
  EXPECT_EQ(canvas.State().fontHeight, 14);
  // Nothing is presented.
  EXPECT_TRUE(canvas.OfKind(CanvasOp::Present).empty());
}

TEST_F(FrameTest, WritesTitlesTicksAndLegends) {
  DrawPlotFrame(s, rc);
  // The order is part of the check, since recorded texts are compared index by index. The last
  // additional curve's legend comes at the very end, after the diagram's.
  const std::vector<Text> expected = {
      {90, 11, "Solution for lam = ", kBlack},
      {13, 20, "1.", kBlack}, {13, 105, ".8", kBlack}, {13, 190, ".6", kBlack},
      {13, 275, ".4", kBlack}, {13, 360, ".2", kBlack}, {13, 451, " 0", kBlack},
      {405, 20, "1.", kBlack}, {405, 105, ".8", kBlack}, {405, 190, ".6", kBlack},
      {405, 275, ".4", kBlack}, {405, 360, ".2", kBlack}, {405, 451, " 0", kBlack},
      {108, 452, "0.25", kBlack}, {196, 452, "0.50", kBlack}, {284, 452, "0.75", kBlack},
      {380, 452, "X", kBlack},
      {137, 479, " Min           Max", kBlack},
      // component curves: rows 490, 502 in palette colours 1, 2; the blank
      // before a bound that is not negative
      {50, 490, "u", kBlue}, {120, 490, "-1.5", kBlue}, {224, 490, "5.0", kBlue},
      {50, 502, "v", kRed}, {120, 502, " 1.5", kRed}, {224, 502, "10.0", kRed},
      {535, 11, "Diagram of Bifurcation", kBlack},
      {581, 452, " 5.00E-01", kBlack}, {747, 452, "lam", kBlack},
      {471, 479, "lam", kBlack}, {464, 526, " Min", kBlack}, {464, 538, " Max", kBlack},
      {555, 479, "max u", kBlue}, {541, 526, "0.0", kBlue}, {541, 538, "6.0", kBlue},
      // the last additional-function curve one row up: 514 - 1, colour 3
      {50, 513, "w", kGreen}, {120, 513, " 0.0", kGreen}, {224, 513, "2.0", kGreen},
  };
  const auto texts = canvas.OfKind(CanvasOp::TextOut);
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(texts[i].x1, expected[i].x);
    EXPECT_EQ(texts[i].y1, expected[i].y);
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].state.fontColor, expected[i].color);
    // The brush is the background behind the letters, so another colour would show as boxes around
    // the text.
    EXPECT_EQ(texts[i].state.brush, kSilver);
    EXPECT_EQ(texts[i].state.fontName, "Courier New");
  }
}

// With no curves of any kind the loops over them contribute nothing, while the column and row
// headings remain.
TEST_F(FrameTest, EmptyLegendsKeepTheirHeadings) {
  s.MGr1 = s.MGrD = s.MGrB = 0;
  DrawPlotFrame(s, rc);
  std::vector<std::string> legend;
  // Row 470 parts the legends from the panels: the lowest text in the panels is on row 452 and the
  // first legend row is 479.
  for (const CanvasOp& t : canvas.OfKind(CanvasOp::TextOut))
    if (t.y1 > 470) legend.push_back(t.text);
  EXPECT_EQ(legend, (std::vector<std::string>{" Min           Max", "lam", " Min", " Max"}));
}

TEST_F(FrameTest, MarkerColumnFollowsQsolvWithoutClipping) {
  const std::pair<double, int> cases[] = {{0.0, 422}, {1.0, 774}, {0.25, 510}, {2.0, 1126},
                                          {-0.5, 246}};
  for (const auto& [qsolv, x] : cases) {
    SCOPED_TRACE(qsolv);
    canvas.Clear();
    s.Qsolv = qsolv;
    DrawPlotFrame(s, rc);
    // The marker is the last line drawn, and being vertical it is fully placed by one x
    // coordinate.
    EXPECT_EQ(canvas.OfKind(CanvasOp::LineTo).back().x2, x);
  }
}

TEST_F(FrameTest, BoundsAreConvertedWithTheUsersLocale) {
  FixedLocale comma(',');
  // The context now points at a local object, so nothing may draw through it once this test body
  // has ended.
  rc.locale = &comma;
  s.Ymin1[1] = "-1,5";
  s.Ymin1[2] = "1,5";
  s.YminD[1] = "0";
  DrawPlotFrame(s, rc);
  std::vector<std::string> lower;
  // Column 120 holds the lower bounds of both the component and the additional curves.
  for (const CanvasOp& t : canvas.OfKind(CanvasOp::TextOut))
    if (t.x1 == 120) lower.push_back(t.text);
  // The text is shown as typed, comma included; the converted number decides about the leading
  // blank. So -1,5 stays as it is, while 1,5 and 0 are not negative and get one.
  EXPECT_EQ(lower, (std::vector<std::string>{"-1,5", " 1,5", " 0"}));

  s.Ymin1[2] = "1.5";  // the point is taken in every locale
  EXPECT_NO_THROW(DrawPlotFrame(s, rc));
  // Either separator is accepted alone, but a text that has both is not a number, and the error
  // quotes it with its setting.
  s.Ymin1[2] = "1,5.0";
  try {
    DrawPlotFrame(s, rc);
    FAIL() << "no conversion error";
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "Graph.dat, Ymin1[2]: '1,5.0' is not a valid floating point value");
  }
}

// The parameter axis scale divides by Qmax - Qmin, which is 0 here, so the frame must refuse the
// range.
TEST_F(FrameTest, EmptyParameterRangeIsAnError) {
  s.Qmax = s.Qmin = 2;
  EXPECT_THROW(DrawPlotFrame(s, rc), VexaError);
}

TEST_F(FrameTest, IterationLine) {
  s.I9 = 12;
  s.J9 = 0;
  s.I0 = 3;
  s.CorrNorm = 2.5e-7;
  // Stands in for the frame, which is not drawn in this test.
  canvas.SetBrushColor(kSilver);
  DrawIterationLine(s, rc);
  const auto texts = canvas.OfKind(CanvasOp::TextOut);
  // Counters are padded with zeros to three digits, and a norm that is not negative gets a leading
  // blank in place of the sign.
  const std::vector<Text> expected = {
      {448, 549, "(012,000) ", kLime}, {555, 549, "003", kLime}, {625, 549, " 2.500E-07", kLime}};
  ASSERT_EQ(texts.size(), expected.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(std::tie(texts[i].x1, texts[i].y1, texts[i].text),
              std::tie(expected[i].x, expected[i].y, expected[i].text));
    EXPECT_EQ(texts[i].state.fontColor, kLime);
    EXPECT_EQ(texts[i].state.brush, kSilver);
  }
  EXPECT_EQ(canvas.Ops().size(), 3u);  // no presentation

  // Lets the indices below start at the second line's own operations.
  canvas.Clear();
  s.I9 = 1234;
  s.J9 = 7;
  s.I0 = 15;
  s.CorrNorm = -12.5;
  DrawIterationLine(s, rc);
  // Three digits are a minimum, not a limit: 1234 is written in full and makes the text one
  // character longer.
  EXPECT_EQ(canvas.Ops()[0].text, "(1234,007) ");
  EXPECT_EQ(canvas.Ops()[1].text, "015");
  // The minus sign takes the place of the blank, so the width stays at ten characters.
  EXPECT_EQ(canvas.Ops()[2].text, "-1.250E+01");
}

}  // namespace
