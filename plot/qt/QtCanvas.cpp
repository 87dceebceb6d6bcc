#include "plot/qt/QtCanvas.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/Error.h"
#include "platform/FileIo.h"

namespace {

constexpr int kDotOn = 3;   // dotted pen: pixels in the pen colour,
constexpr int kDotOff = 3;  // then pixels in the brush colour

QRgb ToQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// The family drawn for name: name itself when installed, for "Courier New"
// the metric-compatible Liberation Mono, else the system's fixed-pitch font.
QString FamilyFor(const std::string& name) {
  const QStringList families = QFontDatabase::families();
  const QString wanted = QString::fromStdString(name);
  if (families.contains(wanted, Qt::CaseInsensitive)) return wanted;
  if (families.contains("Liberation Mono", Qt::CaseInsensitive)) return "Liberation Mono";
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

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

// Whether the image has at most 256 distinct colours (then an indexed copy
// holds it exactly).
bool CountColorsAtMost256(const QImage& image) {
  QRgb seen[256];
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb last = line[0] ^ 1u;
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == last) continue;
      last = line[x];
      if (std::find(seen, seen + n, last) != seen + n) continue;
      if (n == 256) return false;
      seen[n++] = last;
    }
  }
  return true;
}

}  // namespace

QtCanvas::QtCanvas() : image_(Width, Height, QImage::Format_RGB32) {
  image_.fill(Qt::white);
}

void QtCanvas::SetPenColor(Rgb c) { pen_ = c; }
void QtCanvas::SetPenWidth(int w) { penWidth_ = std::max(1, w); }
void QtCanvas::SetPenStyle(PenStyle s) { penStyle_ = s; }
void QtCanvas::SetBrushColor(Rgb c) { brush_ = c; }
void QtCanvas::SetFontColor(Rgb c) { fontColor_ = c; }

void QtCanvas::SetFont(const std::string& name, bool bold, int height) {
  fontName_ = name;
  fontBold_ = bold;
  cellHeight_ = std::max(1, height);
  fontReady_ = false;
}

int QtCanvas::CellWidth() {
  ResolveFont();
  return cellWidth_;
}

// The largest pixel size whose line height (ascent + descent) fits the cell.
PlotFont ResolvePlotFont(const std::string& name, bool bold, int cellHeight) {
  QFont font(FamilyFor(name));
  font.setBold(bold);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  int size = cellHeight;
  for (; size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cellHeight) break;
  }
  font.setPixelSize(size);
  const QFontMetrics metrics(font);
  return {font, std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))), metrics.ascent()};
}

// Resolved on first use, so that a canvas can be made before the application.
void QtCanvas::ResolveFont() {
  if (fontReady_) return;
  fontReady_ = true;
  const PlotFont f = ResolvePlotFont(fontName_, fontBold_, cellHeight_);
  font_ = f.font;
  cellWidth_ = f.cellWidth;
  ascent_ = f.ascent;
}

void QtCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void QtCanvas::LineTo(int x, int y) {
  int dash = 0;
  Segment(x_, y_, x, y, dash);
  MoveTo(x, y);
}

void QtCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  const int x0 = std::max(left, 0), x1 = std::min(right, Width);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, Height);
  const QRgb fill = ToQRgb(brush_);
  for (int y = y0; y < y1; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(line + x0, line + std::max(x0, x1), fill);
  }
  // The outline through the corner pixels, each side without its last pixel.
  int dash = 0;
  const int r = right - 1, b = bottom - 1;
  Segment(left, top, r, top, dash);
  Segment(r, top, r, b, dash);
  Segment(r, b, left, b, dash);
  Segment(left, b, left, top, dash);
  if (r == left || b == top) Stamp(r, b, pen_);  // a one-pixel-wide rectangle
}

void QtCanvas::TextOut(int x, int y, const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (text.isEmpty()) return;
  ResolveFont();
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(x, y, cellWidth_ * static_cast<int>(text.size()), cellHeight_, QColor(ToQRgb(brush_)));
  painter.setFont(font_);
  painter.setPen(QColor(ToQRgb(fontColor_)));
  for (qsizetype i = 0; i < text.size(); ++i)
    painter.drawText(x + cellWidth_ * static_cast<int>(i), y + ascent_, QString(text[i]));
}

void QtCanvas::Present() {
  if (presenter_) presenter_();
}

// Light compression: the pixels are the same, and the picture is saved in a
// fraction of the time of zlib's default level.
// The picture has only the few colours of its palette, so it is saved as an
// indexed image: the same pixels in a quarter of the data.
bool QtCanvas::SavePng(const std::filesystem::path& file, std::string& error) const {
  // Encoded in memory and written by the platform's checked writer through a
  // temporary file: a full disk is an error, never an empty picture.
  QImage indexed;
  if (CountColorsAtMost256(image_))
    indexed = image_.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!(indexed.isNull() ? image_ : indexed).save(&buffer, "PNG", 80)) {
    error = "Cannot save the picture to " + file.string() + ": the PNG could not be encoded";
    return false;
  }
  try {
    WriteFileReplacing(file, std::string(png.constData(), static_cast<std::size_t>(png.size())),
                       file.string());
  } catch (const VexaError& e) {
    error = e.what();
    return false;
  }
  return true;
}

void QtCanvas::Plot(int x, int y, Rgb color) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  // The image's own rows (constBits never detaches; the image is not shared
  // while a line is drawn).
  auto* rows = const_cast<uchar*>(std::as_const(image_).constBits());
  reinterpret_cast<QRgb*>(rows + static_cast<qsizetype>(y) * image_.bytesPerLine())[x] = ToQRgb(color);
}

void QtCanvas::Stamp(int x, int y, Rgb color) {
  for (int dy = 0; dy < penWidth_; ++dy)
    for (int dx = 0; dx < penWidth_; ++dx) Plot(x + dx, y + dy, color);
}

// Bresenham's pixels of (x0, y0)-(x1, y1) without the end pixel; dash counts
// the pixels of a dotted pen so that its pattern runs on over joined sides.
// A segment reaching far outside the picture is clipped to a margin around it
// first, so that its length never costs more than the picture's size.
void QtCanvas::Segment(int x0, int y0, int x1, int y1, int& dash) {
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
