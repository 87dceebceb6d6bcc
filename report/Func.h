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
std::string FormatExp(double x, int p, int d);
