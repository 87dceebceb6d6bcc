#include "report/Func.h"

#include <cmath>
#include <charconv>

double DeadZoneSign(double x, double scale) {
  const double size = std::fabs(scale);
  const double zone = size > 0 && std::isfinite(size) ? 1e-6 * size : 1e-6;
  if (x < -zone) return -1.0;
  if (x > zone) return 1.0;
  return 0.0;
}

std::string FormatExp(double x, int p, int d) {
  if (!std::isfinite(x)) return std::isnan(x) ? " NAN" : (x > 0 ? " INF" : "-INF");
  // Written without the C library's locale: a comma locale never changes a table.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                       std::chars_format::scientific, p > 1 ? p - 1 : 0);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  const std::size_t e = text.find('e');
  text[e] = 'E';
  std::string digits = text.substr(e + 2);
  while (static_cast<int>(digits.size()) < d) digits.insert(digits.begin(), '0');
  // The exponent comes with at least two digits; drop leading zeros beyond d.
  while (static_cast<int>(digits.size()) > d && digits.size() > 1 && digits.front() == '0')
    digits.erase(digits.begin());
  return std::string(1, x >= 0 ? ' ' : '-') + text.substr(0, e + 2) + digits;
}
