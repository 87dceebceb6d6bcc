#include "report/Func.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/NumberText.h"

double DeadZoneSign(double x, double scale) {
  const double size = std::fabs(scale);
  const double zone = size > 0 && std::isfinite(size) ? 1e-6 * size : 1e-6;
  if (x < -zone) return -1.0;
  if (x > zone) return 1.0;
  return 0.0;
}

void AppendFormatExp(std::string& out, double x, int p, int d) {
  if (!std::isfinite(x)) {
    out += std::isnan(x) ? " NAN" : (x > 0 ? " INF" : "-INF");
    return;
  }
  // Written without the C library's locale: a comma locale never changes a
  // table. ToCharsScientific gives to_chars's m.mmmme+XX with at least two
  // exponent digits, after the sign's place; the exponent is then rewritten
  // in place.
  p = std::clamp(p, 1, 100);
  d = std::min(d, 100);
  char text[400];
  const auto [end, ec] = ToCharsScientific(text + 1, text + sizeof text, std::fabs(x), p - 1);
  if (ec != std::errc()) return;  // cannot happen: the buffer holds any double
  char* e = end - 4;  // the 'e' of a two-digit exponent
  while (*e != 'e') --e;
  const int width = std::max(d, 1);
  const char* digits = e + 2;
  while (end - digits > width && *digits == '0') ++digits;  // zeros beyond d go
  if (e[1] == '-' && end - digits > width) return AppendFormatExp(out, 0.0, p, d);
  text[0] = x >= 0 ? ' ' : '-';
  *e = 'E';
  const auto n = end - digits;
  const auto pad = std::max<std::ptrdiff_t>(d - n, 0);  // zeros up to d digits
  if (pad > 0 || digits != e + 2) {  // the exponent as written unless it changes
    std::memmove(e + 2 + pad, digits, static_cast<std::size_t>(n));
    std::memset(e + 2, '0', static_cast<std::size_t>(pad));
  }
  out.append(text, static_cast<std::size_t>(e + 2 + pad + n - text));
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

std::string Unpadded(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Digits(double x, int p) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*g", p, x);
  return b;
}
