// The number format of tables and plot texts, and the sign with a dead zone.
#include <gtest/gtest.h>

#include <cmath>

#include "report/Func.h"

namespace {

TEST(FormatExp, Table) {
  struct Case {
    double x;
    int p, d;
    const char* text;
  } cases[] = {
      {1.5, 6, 2, " 1.50000E+00"},
      {-0.00234568, 6, 2, "-2.34568E-03"},
      {0.0, 6, 2, " 0.00000E+00"},
      {-0.0, 6, 2, " 0.00000E+00"},       // x >= 0 holds for negative zero
      {2.5e-7, 4, 2, " 2.500E-07"},        // the iteration line's correction
      {123456789.0, 4, 2, " 1.235E+08"},   // rounded to p digits
      {9.999996, 6, 2, " 1.00000E+01"},    // rounding carries into the exponent
      {-1e100, 6, 2, "-1.00000E+100"},     // three exponent digits when needed
      // Too small for two exponent digits: zero, in the column's width.
      {1e-300, 6, 2, " 0.00000E+00"},
      {4.35612e-139, 6, 2, " 0.00000E+00"},
      {-1e-100, 6, 2, " 0.00000E+00"},   // a zero has the blank, whatever the sign was
      {9.999996e-100, 6, 2, " 1.00000E-99"},  // rounds up into the range
      {-1e-99, 6, 2, "-1.00000E-99"},
      {1e-300, 6, 4, " 1.00000E-0300"},  // four digits hold it
      {1e-10, 6, 1, " 0.00000E+0"},
      {1e-9, 6, 1, " 1.00000E-9"},
      {1.0, 6, 4, " 1.00000E+0000"},       // at least d exponent digits
      {1.0, 6, 1, " 1.00000E+0"},
      {12.0, 1, 2, " 1E+01"},              // one significant digit: no point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatExp(c.x, c.p, c.d), c.text);
  }
  // Table values take 12 characters for exponents below 100.
  for (double x : {3.14159, -2.0, 1e-99, -9.9e98}) EXPECT_EQ(FormatExp(x, 6, 2).size(), 12u) << x;
}

TEST(DeadZoneSign, Table) {
  const std::pair<double, double> cases[] = {
      {0.0, 0.0},     {1e-6, 0.0},    {-1e-6, 0.0},  {1.0000001e-6, 1.0},
      {-1.0000001e-6, -1.0}, {5.0, 1.0}, {-5.0, -1.0}, {1e300, 1.0},
  };
  for (const auto& [x, sign] : cases) EXPECT_EQ(DeadZoneSign(x), sign) << x;
  EXPECT_EQ(DeadZoneSign(-INFINITY), -1.0);
}

// The zone is 1e-6 of the scale: a quantity in units of 1e-6 keeps the signs
// it had in its own units. A scale of 0 or one that is not finite gives the
// zone of scale 1.
TEST(DeadZoneSign, ZoneIsRelativeToTheScale) {
  const struct {
    double x, scale, sign;
  } cases[] = {
      {2e-7, 1e-6, 1.0},     {-2e-7, 1e-6, -1.0},   {1e-12, 1e-6, 0.0},  {-1e-12, -1e-6, 0.0},
      {0.5, 1e6, 0.0},       {-2.0, 1e6, -1.0},     {5e-7, 0.0, 0.0},    {2e-6, 0.0, 1.0},
      {5e-7, INFINITY, 0.0}, {-2e-6, NAN, -1.0},    {1e-6, 1.0, 0.0},    {1.0000001e-6, 1.0, 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(DeadZoneSign(c.x, c.scale), c.sign) << c.x << " " << c.scale;
}

}  // namespace
