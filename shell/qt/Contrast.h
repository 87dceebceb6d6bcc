// The contrast of two colours as the web's accessibility guidelines define
// it: (L1 + 0.05) / (L2 + 0.05), L the relative luminance of the lighter
// (L1) and the darker (L2) colour, L = 0.2126 R + 0.7152 G + 0.0722 B over
// the linearised sRGB channels c = (v/255 <= 0.04045) ? v/255/12.92
// : ((v/255 + 0.055)/1.055)^2.4. Text wants at least 4.5.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

inline double RelativeLuminance(const QColor& c) {
  auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
