#include "report/Func.h"

#include <cmath>
#include <cstdio>

double DeadZoneSign(double x) {
  if (x < -1e-6) return -1.0;
  if (x > 1e-6) return 1.0;
  return 0.0;
}

std::string FormatExp(double x, int p, int d) {
  if (!std::isfinite(x)) return std::isnan(x) ? " NAN" : (x > 0 ? " INF" : "-INF");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*E", p > 1 ? p - 1 : 0, std::fabs(x));
  std::string text(buffer);
  const std::size_t e = text.find('E');
  std::string digits = text.substr(e + 2);
  while (static_cast<int>(digits.size()) < d) digits.insert(digits.begin(), '0');
  // "%E" writes at least two exponent digits; drop leading zeros beyond d.
  while (static_cast<int>(digits.size()) > d && digits.size() > 1 && digits.front() == '0')
    digits.erase(digits.begin());
  return std::string(1, x >= 0 ? ' ' : '-') + text.substr(0, e + 2) + digits;
}
