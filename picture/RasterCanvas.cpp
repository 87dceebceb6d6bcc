#include "picture/RasterCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kDotOn = 3;   // dotted pen: pixels in the pen colour,
constexpr int kDotOff = 3;  // then pixels in the brush colour

// Clips the segment (x0, y0)-(x1, y1) to [lo, xhi] x [lo, yhi] (Liang-Barsky);
// false when nothing of it lies inside. endMoved tells whether (x1, y1) was cut.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double xhi,
                 double yhi, bool& endMoved) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - lo, xhi - x0, y0 - lo, yhi - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  endMoved = t1 < 1;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

}  // namespace

bool Utf8ToUtf16(const std::string& utf8, std::u16string& units) {
  units.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char b = *p++;
    if (b < 0x80) {
      units.push_back(b);
      continue;
    }
    // The lead byte gives the length n and the lowest code point of that length.
    int n;
    char32_t c, least;
    if ((b & 0xe0) == 0xc0) { n = 1; c = b & 0x1f; least = 0x80; }
    else if ((b & 0xf0) == 0xe0) { n = 2; c = b & 0x0f; least = 0x800; }
    else if ((b & 0xf8) == 0xf0) { n = 3; c = b & 0x07; least = 0x10000; }
    else return false;
    if (end - p < n) return false;
    for (int i = 0; i < n; ++i, ++p) {
      if ((*p & 0xc0) != 0x80) return false;
      c = (c << 6) | (*p & 0x3f);
    }
    if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xd800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xdc00 + (c & 0x3ff)));
    }
  }
  return true;
}

RasterCanvas::RasterCanvas(const GlyphSource* glyphs)
    : pixels_(std::size_t{Width} * Height, 0xffffffffu), glyphs_(glyphs) {}

void RasterCanvas::SetPenWidth(int w) { penWidth_ = std::max(1, w); }

void RasterCanvas::SetFont(const std::string& name, bool bold, int height) {
  fontName_ = name;
  fontBold_ = bold;
  cellHeight_ = std::max(1, height);
  fontLooked_ = false;
}

void RasterCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void RasterCanvas::LineTo(int x, int y) {
  int dash = 0;
  Segment(x_, y_, x, y, dash);
  MoveTo(x, y);
}

void RasterCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  Fill(left, top, right, bottom, brush_);
  // The outline through the corner pixels, each side without its last pixel.
  int dash = 0;
  const int r = right - 1, b = bottom - 1;
  Segment(left, top, r, top, dash);
  Segment(r, top, r, b, dash);
  Segment(r, b, left, b, dash);
  Segment(left, b, left, top, dash);
  if (r == left || b == top) Stamp(r, b, pen_);  // a one-pixel-wide rectangle
}

void RasterCanvas::FillCells(int x, int y, int n, int cellWidth, int cellHeight) {
  // In 64 bits: a text far off the picture must not overflow its right end.
  const auto right = std::min<long long>(x + static_cast<long long>(cellWidth) * n, Width);
  const auto bottom = std::min<long long>(y + static_cast<long long>(cellHeight), Height);
  Fill(x, y, static_cast<int>(right), static_cast<int>(bottom), brush_);
}

void RasterCanvas::TextOut(int x, int y, const std::string& utf8) {
  std::u16string units;
  if (!Utf8ToUtf16(utf8, units)) {
    textComplete_ = false;
    return;
  }
  if (units.empty()) return;
  if (!fontLooked_) {
    fontLooked_ = true;
    font_ = glyphs_ ? glyphs_->FindFont(fontName_, fontBold_, cellHeight_) : nullptr;
  }
  if (!font_) {
    textComplete_ = false;
    return;
  }
  const int n = static_cast<int>(units.size());
  FillCells(x, y, n, font_->cellWidth, cellHeight_);
  const long long baseline = static_cast<long long>(y) + font_->ascent;
  for (int i = 0; i < n; ++i) {
    const std::vector<GlyphPixel>* mask = glyphs_->FindGlyph(*font_, units[i]);
    if (!mask) {
      textComplete_ = false;
      continue;
    }
    const long long ox = x + static_cast<long long>(font_->cellWidth) * i;
    if (ox < -32768 - Width || ox > Width + 32768 || baseline < -32768 - Height || baseline > Height + 32768)
      continue;  // no offset of a mask reaches the picture from there
    for (const GlyphPixel& p : *mask)
      Plot(static_cast<int>(ox + p.dx), static_cast<int>(baseline + p.dy), fontColor_);
  }
}

void RasterCanvas::Fill(int left, int top, int right, int bottom, uint32_t color) {
  const int x0 = std::max(left, 0), x1 = std::min(right, Width);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, Height);
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) {
    uint32_t* line = pixels_.data() + static_cast<std::size_t>(y) * Width;
    std::fill(line + x0, line + x1, color);
  }
}

void RasterCanvas::Plot(int x, int y, uint32_t color) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  pixels_[static_cast<std::size_t>(y) * Width + x] = color;
}

void RasterCanvas::Stamp(int x, int y, uint32_t color) {
  for (int dy = 0; dy < penWidth_; ++dy)
    for (int dx = 0; dx < penWidth_; ++dx) Plot(x + dx, y + dy, color);
}

// Bresenham's pixels of (x0, y0)-(x1, y1) without the end pixel; dash counts
// the pixels of a dotted pen so that its pattern runs on over joined sides.
// A segment reaching far outside the picture is clipped to a margin around it
// first, so that its length never costs more than the picture's size.
void RasterCanvas::Segment(int x0, int y0, int x1, int y1, int& dash) {
  const int margin = penWidth_ + 2;
  const auto far = [&](int x, int y) {
    return x < -margin || y < -margin || x > Width + margin || y > Height + margin;
  };
  bool endMoved = false;  // then the clipped end, outside the picture, is drawn too
  if (far(x0, y0) || far(x1, y1)) {
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (!ClipSegment(ax, ay, bx, by, -margin, Width + margin, Height + margin, endMoved)) return;
    x0 = static_cast<int>(std::lround(ax));
    y0 = static_cast<int>(std::lround(ay));
    x1 = static_cast<int>(std::lround(bx));
    y1 = static_cast<int>(std::lround(by));
  }
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x0 != x1 || y0 != y1 || endMoved) {
    const bool on = penStyle_ == PenStyle::Solid || dash % (kDotOn + kDotOff) < kDotOn;
    Stamp(x0, y0, on ? pen_ : brush_);
    ++dash;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}
