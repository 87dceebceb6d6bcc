// Value-to-pixel mapping and the palette.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/Mapping.h"

namespace {

TEST(PixelOf, TruncatesTowardZero) {
  const struct {
    double value;
    int pixel;
  } cases[] = {{451.9, 451}, {-0.7, 0}, {452.99, 452}, {26.0, 26}, {-1.5, -1}, {0.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PixelOf(1.0, 0.0, c.value), c.pixel);
    EXPECT_EQ(PixelOf(2.0, c.value, 0.0), c.pixel);  // the offset is added before truncation
  }
}

TEST(PixelOf, FarAndUndefinedValuesStayFarOutside) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_LT(PixelOf(1, 0, std::nan("")), -100000);
  EXPECT_LT(PixelOf(1, 0, -inf), -100000);
  EXPECT_GT(PixelOf(1, 0, inf), 100000);
  EXPECT_GT(PixelOf(-426.0, 452.0, -1e300), 100000);
}

// A profile curve with bounds ymin..ymax maps onto the rows 452..26 of the
// plot area: scale -426/(ymax - ymin), offset 452 - scale*ymin.
TEST(PixelOfLow, LowerBoundIsDrawnOneRowUp) {
  const double ymin = -2.0, ymax = 2.0;
  const double scale = -426.0 / (ymax - ymin), offset = 452 - scale * ymin;
  EXPECT_EQ(PixelOfLow(scale, offset, ymin, ymin), 451);
  EXPECT_EQ(PixelOfLow(scale, offset, ymin - 5e-7, ymin), 451);  // within 1e-6: 452.0001 - 1
  EXPECT_EQ(PixelOfLow(scale, offset, ymin + 5e-7, ymin), 450);  // within 1e-6: 451.9999 - 1
  EXPECT_EQ(PixelOfLow(scale, offset, ymin + 1e-3, ymin), 451);  // a little above truncates
  EXPECT_EQ(PixelOfLow(scale, offset, ymax, ymin), 26);
  EXPECT_EQ(PixelOfLow(scale, offset, 0.0, ymin), 239);  // the middle: 452 - 213
  EXPECT_EQ(PixelOfLow(scale, offset, 0.5, ymin), 185);  // 185.75
}

// The mesh [0.25, 2.25] onto the columns 30..382 of the profile area.
TEST(PixelOfEdge, LastNodeIsDrawnOneColumnLeft) {
  const double scale = 352.0 / 2.0, offset = 30 - scale * 0.25;
  EXPECT_EQ(PixelOfEdge(scale, offset, 0.25, 382), 30);
  EXPECT_EQ(PixelOfEdge(scale, offset, 2.25, 382), 381);
  EXPECT_EQ(PixelOfEdge(scale, offset, 1.25, 382), 206);
  EXPECT_EQ(PixelOfEdge(scale, offset, 2.26, 382), 383);  // only the edge column itself moves
}

// The diagram's horizontal mapping of the run driver: Qmin -> 422, Qmax -> 774.
TEST(PixelOf, DiagramParameterAxis) {
  const double qmin = -3.0, qmax = 5.0;
  const double scale = 352.0 / (qmax - qmin), offset = 422 - scale * qmin;
  EXPECT_EQ(PixelOf(scale, offset, qmin), 422);
  EXPECT_EQ(PixelOf(scale, offset, qmax), 774);
  EXPECT_EQ(PixelOf(scale, offset, 1.0), 598);
}

TEST(PaletteColor, NamedEntries) {
  EXPECT_EQ(PaletteColor(1), (Rgb{0, 0, 255}));
  EXPECT_EQ(PaletteColor(6), (Rgb{0, 255, 0}));
  EXPECT_EQ(PaletteColor(7), (Rgb{166, 202, 240}));
  EXPECT_EQ(PaletteColor(16), (Rgb{255, 251, 240}));
  EXPECT_EQ(PaletteColor(18), (Rgb{160, 160, 164}));
  EXPECT_EQ(PaletteColor(20), (Rgb{0, 0, 0}));
}

}  // namespace
