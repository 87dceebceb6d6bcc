// The pixel rules of the Qt canvas: rectangles, lines, pens, opaque text.
#include <gtest/gtest.h>

#include <QColor>

#include "plot/qt/QtCanvas.h"

namespace {

constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 128, 0}, kSilver{192, 192, 192}, kBlack{0, 0, 0};

// Drops the alpha byte of the pixel, so the tests compare colour alone.
Rgb At(const QtCanvas& c, int x, int y) {
  const QRgb p = c.Image().pixel(x, y);
  return Rgb{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
             static_cast<uint8_t>(qBlue(p))};
}

// A white canvas with a red pen of width 1 and a blue brush.
struct QtCanvasTest : ::testing::Test {
  // The pen is white for the first Rectangle because the pen paints the border. A red one would
  // leave an outline along the canvas edges, and the tests count on white wherever they have not
  // drawn.
  QtCanvasTest() {
    c.SetBrushColor(kWhite);
    c.SetPenColor(kWhite);
    c.Rectangle(0, 0, QtCanvas::Width, QtCanvas::Height);
    c.SetPenColor(kRed);
    c.SetBrushColor(kBlue);
  }
  QtCanvas c;
};

// Right and bottom are exclusive: (2, 3, 7, 6) fills columns 2..6 and rows 3..5, so only columns
// 3..5 of row 4 show the brush. The loops go one pixel further on each side to catch spill.
TEST_F(QtCanvasTest, RectangleCoversLeftToRightMinusOne) {
  c.Rectangle(2, 3, 7, 6);
  for (int x = 1; x <= 8; ++x)
    for (int y = 2; y <= 7; ++y) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 5;
      const bool border = inside && (x == 2 || x == 6 || y == 3 || y == 5);
      EXPECT_EQ(At(c, x, y), border ? kRed : inside ? kBlue : kWhite);
    }
}

// The border's path is the same as for width 1, here columns and rows 10 and 19. Each path pixel
// also paints its right and lower neighbours, so the right edge takes columns 19 and 20, one
// beyond the exclusive bound.
TEST_F(QtCanvasTest, WidePenPaintsSquaresDownAndRightOfThePath) {
  c.SetPenWidth(2);
  c.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(At(c, 10, 15), kRed);
  EXPECT_EQ(At(c, 11, 15), kRed);
  EXPECT_EQ(At(c, 12, 15), kBlue);
  EXPECT_EQ(At(c, 18, 15), kBlue);
  EXPECT_EQ(At(c, 19, 15), kRed);
  EXPECT_EQ(At(c, 20, 15), kRed);
  EXPECT_EQ(At(c, 21, 15), kWhite);
  EXPECT_EQ(At(c, 15, 20), kRed);
  EXPECT_EQ(At(c, 15, 21), kWhite);
  EXPECT_EQ(At(c, 9, 15), kWhite);

  c.MoveTo(40, 40);
  c.LineTo(44, 40);
  for (int x = 39; x <= 46; ++x) {
    SCOPED_TRACE(x);
    const Rgb expected = x >= 40 && x <= 44 ? kRed : kWhite;  // pixels 40..43, each 2 wide
    EXPECT_EQ(At(c, x, 40), expected);
    EXPECT_EQ(At(c, x, 41), expected);
    EXPECT_EQ(At(c, x, 42), kWhite);
  }
}

TEST_F(QtCanvasTest, LineLeavesOutItsEndPixel) {
  c.MoveTo(5, 50);
  c.LineTo(15, 50);
  for (int x = 5; x <= 14; ++x) EXPECT_EQ(At(c, x, 50), kRed) << x;
  EXPECT_EQ(At(c, 15, 50), kWhite);
  EXPECT_EQ(At(c, 4, 50), kWhite);

  c.MoveTo(100, 100);
  c.LineTo(103, 97);
  EXPECT_EQ(At(c, 100, 100), kRed);
  EXPECT_EQ(At(c, 101, 99), kRed);
  EXPECT_EQ(At(c, 102, 98), kRed);
  EXPECT_EQ(At(c, 103, 97), kWhite);
  c.LineTo(103, 90);  // goes on from the end of the last line
  EXPECT_EQ(At(c, 103, 97), kRed);
  EXPECT_EQ(At(c, 103, 91), kRed);
  EXPECT_EQ(At(c, 103, 90), kWhite);
}

// The gaps take the brush colour instead of leaving the white below. The 13 pixels 100..112 are
// two periods of six and the first red pixel of a third; 113 is the end pixel and stays white.
TEST_F(QtCanvasTest, DottedPenAlternatesThreePenAndThreeBrushPixels) {
  c.SetBrushColor(kGreen);
  c.SetPenStyle(PenStyle::Dot);
  c.MoveTo(100, 60);
  c.LineTo(113, 60);
  const Rgb expected[] = {kRed, kRed, kRed, kGreen, kGreen, kGreen, kRed,
                          kRed, kRed, kGreen, kGreen, kGreen, kRed, kWhite};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(At(c, 100 + i, 60), expected[i]) << i;
}

TEST_F(QtCanvasTest, LinesReachingFarOutsideAreClipped) {
  c.MoveTo(10, -(1 << 30));
  c.LineTo(10, 300);  // 2^30 pixels long: must not take that many steps
  EXPECT_EQ(At(c, 10, 0), kRed);
  EXPECT_EQ(At(c, 10, 299), kRed);
  EXPECT_EQ(At(c, 10, 300), kWhite);
  // The span here is 2^31 in each direction, one more than a 32-bit int holds. Clipping must also
  // keep the slope, or the line would miss (200, 200).
  c.MoveTo(-(1 << 30), -(1 << 30));
  c.LineTo(1 << 30, 1 << 30);
  EXPECT_EQ(At(c, 200, 200), kRed);
}

TEST_F(QtCanvasTest, TextIsOpaqueInCellsOfFourteenRows) {
  c.SetFont("Courier New", true, 14);
  const int w = c.CellWidth();
  EXPECT_GE(w, 6);
  EXPECT_LE(w, 9);
  c.SetBrushColor(kSilver);
  c.SetFontColor(kBlack);
  c.TextOut(200, 100, "AB");
  int black = 0;
  for (int x = 200; x < 200 + 2 * w; ++x)
    for (int y = 100; y < 114; ++y) {
      const Rgb p = At(c, x, y);
      ASSERT_TRUE(p == kSilver || p == kBlack) << x << "," << y;  // no blended colours
      black += p == kBlack;
    }
  // A cell filled with background alone would pass the loop above; this shows that glyphs were
  // drawn.
  EXPECT_GT(black, 20);
  for (int y = 99; y <= 114; ++y) {
    EXPECT_EQ(At(c, 199, y), kWhite);
    EXPECT_EQ(At(c, 200 + 2 * w, y), kWhite);
  }
  for (int x = 200; x < 200 + 2 * w; ++x) {
    EXPECT_EQ(At(c, x, 99), kWhite);
    EXPECT_EQ(At(c, x, 114), kWhite);
  }

  c.TextOut(200, 100, "  ");  // blanks erase
  for (int x = 200; x < 200 + 2 * w; ++x)
    for (int y = 100; y < 114; ++y) ASSERT_EQ(At(c, x, y), kSilver) << x << "," << y;

  // The cells of a Cyrillic text are as wide as those of a Latin one.
  c.TextOut(300, 200, "Решение");
  // Seven letters must take seven cells, though each takes two bytes in UTF-8: the last column is
  // 300 + 7w - 1.
  EXPECT_EQ(At(c, 300 + 7 * w - 1, 200), kSilver);
  EXPECT_EQ(At(c, 300 + 7 * w, 200), kWhite);
}

}  // namespace
