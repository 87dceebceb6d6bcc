#include "plot/qt/PainterCanvas.h"

#include <QPolygonF>

#include "plot/qt/QtCanvas.h"

namespace {
QColor ColorOf(Rgb c) { return QColor(c.r, c.g, c.b); }
}  // namespace

void PainterCanvas::SetFont(const std::string& name, bool bold, int height) {
  fontName_ = name;
  fontBold_ = bold;
  cellHeight_ = height < 1 ? 1 : height;
  fontReady_ = false;
}

// The path through the centres of the pen's squares, so that a line of
// width w covers what the pixel rules cover.
void PainterCanvas::Path(const QPolygonF& points) {
  const double half = penWidth_ / 2.0;
  const QPolygonF shifted = points.translated(half, half);
  QPen pen(ColorOf(pen_), penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  if (penStyle_ == PenStyle::Dot) {
    QPen under(ColorOf(brush_), penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p_.setPen(under);
    p_.drawPolyline(shifted);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({3.0 / penWidth_, 3.0 / penWidth_});
  }
  p_.setPen(pen);
  p_.setBrush(Qt::NoBrush);
  p_.drawPolyline(shifted);
}

void PainterCanvas::LineTo(int x, int y) {
  if (x != x_ || y != y_) Path(QPolygonF({QPointF(x_, y_), QPointF(x, y)}));
  MoveTo(x, y);
}

void PainterCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right == left || bottom == top) return;
  p_.fillRect(QRectF(left, top, right - left, bottom - top), ColorOf(brush_));
  const double r = right - 1, b = bottom - 1;
  Path(QPolygonF({QPointF(left, top), QPointF(r, top), QPointF(r, b), QPointF(left, b),
                  QPointF(left, top)}));
}

void PainterCanvas::TextOut(int x, int y, const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (text.isEmpty()) return;
  if (!fontReady_) {
    const PlotFont f = ResolvePlotFont(fontName_, fontBold_, cellHeight_);
    font_ = f.font;
    cellWidth_ = f.cellWidth;
    ascent_ = f.ascent;
    fontReady_ = true;
  }
  p_.fillRect(QRectF(x, y, cellWidth_ * static_cast<double>(text.size()), cellHeight_),
              ColorOf(brush_));
  p_.setFont(font_);
  p_.setPen(ColorOf(fontColor_));
  // One run of text (a fixed-pitch font at the cell's advance), so that an
  // SVG keeps it as one text element.
  p_.drawText(QPointF(x, y + ascent_), text);
}
