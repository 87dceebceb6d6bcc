#include "report/Func.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double DeadZoneSign(double x) {
  if (x < -1e-6) return -1.0;
  if (x > 1e-6) return 1.0;
  return 0.0;
}

void AppendFormatExp(std::string& out, double x, int p, int d) {
  if (!std::isfinite(x)) {
    out += std::isnan(x) ? " NAN" : (x > 0 ? " INF" : "-INF");
    return;
  }
  // Written without the C library's locale: a comma locale never changes a table.
  // to_chars gives m.mmmme+XX with at least two exponent digits.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                       std::chars_format::scientific, p > 1 ? p - 1 : 0);
  const char* e = std::find(static_cast<const char*>(buffer), static_cast<const char*>(end), 'e');
  if (ec != std::errc() || e == end) return;  // cannot happen with this buffer
  const char sign = e[1];
  const char* digits = e + 2;
  // The exponent's leading zeros beyond d go.
  const int width = std::max(d, 1);
  while (end - digits > width && *digits == '0') ++digits;
  if (sign == '-' && end - digits > width) return AppendFormatExp(out, 0.0, p, d);
  out += x >= 0 ? ' ' : '-';
  out.append(buffer, static_cast<std::size_t>(e - buffer));
  out += 'E';
  out += sign;
  for (auto n = end - digits; n < d; ++n) out += '0';
  out.append(digits, static_cast<std::size_t>(end - digits));
}

std::string FormatExp(double x, int p, int d) {
  std::string text;
  AppendFormatExp(text, x, p, d);
  return text;
}

void AppendRowLabel(std::string& out, int n) {
  char buffer[16];
  char* first = buffer + 4;  // room for a sign and zeros before the digits
  const auto [last, ec] = std::to_chars(first, buffer + sizeof buffer,
                                        n < 0 ? -static_cast<long long>(n) : n);
  (void)ec;  // sixteen characters hold any int
  while (last - first < 3) *--first = '0';
  if (n < 0) *--first = '-';
  out.append(first, last);
}

std::string RowLabel(int n) {
  std::string text;
  AppendRowLabel(text, n);
  return text;
}
