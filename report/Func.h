// Small shared functions of the reporting and plotting parts.
#pragma once

#include <string>

// Sign with a dead zone of 1e-6 relative to the scale of x: with
// z = 1e-6 |scale|, -1 when x < -z, 0 when |x| <= z, +1 when x > z. A scale
// that is 0 or not finite counts as 1 (the zone stays 1e-6).
double DeadZoneSign(double x, double scale = 1.0);

// x in exponent format with p significant digits (one before the point, p-1
// after it, rounded), E, the exponent's sign and at least d exponent digits;
// a minus sign before negative values, one blank before values >= 0.
// FormatExp(1.5, 6, 2) = " 1.50000E+00", FormatExp(-0.00234568, 6, 2) = "-2.34568E-03".
// A value whose rounded exponent is below -(10^d - 1), too small for d
// digits, is written as zero, so that a column of tiny values keeps its
// width: FormatExp(4.35612E-139, 6, 2) = " 0.00000E+00" (d < 1 counts as 1).
// p is taken in 1..100 and d at most 100.
std::string FormatExp(double x, int p, int d);
// FormatExp(x, p, d) appended to out.
void AppendFormatExp(std::string& out, double x, int p, int d);

// A table row label: n in decimal with at least three digits, leading zeros
// ("%.3d": 7 -> "007", 1234 -> "1234", -5 -> "-005").
std::string RowLabel(int n);
void AppendRowLabel(std::string& out, int n);

// text without the blanks before and after it (a stored name's padding).
std::string Unpadded(const std::string& text);

// x in the shortest of %g's forms with p significant digits, for messages:
// Digits(25, 9) = "25", Digits(0.00123456, 3) = "0.00123".
std::string Digits(double x, int p);
