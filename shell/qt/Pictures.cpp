/*
 * Draws the program's icons and logo with QPainter, so no image files are needed. Tool icons are
 * laid out on a 32 x 32 grid; the program icon scales that grid, and the logo works in fractions
 * of its width and height. Branch supplies the one curve shared by the results icon, the program
 * icon and the logo, and the latter two mark its turning points with dots.
 */
#include "shell/qt/Pictures.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

QPixmap Blank(int w, int h) {
  QPixmap p(w, h);
  // A new QPixmap has undefined content, so it must be filled before anything is drawn over it.
  p.fill(Qt::transparent);
  return p;
}

// An S-shaped branch with two turning points in the box r.
QPainterPath Branch(const QRectF& r) {
  QPainterPath path;
  // Maps fractions of the box to pixels with y upwards: in the box 5, 5, 22, 22 the point (0.85,
  // 0.45) lands at x = 5 + 18.7 = 23.7, y = 27 - 9.9 = 17.1.
  auto at = [&](double x, double y) { return QPointF(r.left() + x * r.width(), r.bottom() - y * r.height()); };
  path.moveTo(at(0.0, 0.05));
  path.cubicTo(at(0.55, 0.15), at(0.95, 0.25), at(0.85, 0.45));
  path.cubicTo(at(0.75, 0.6), at(0.1, 0.45), at(0.2, 0.65));
  path.cubicTo(at(0.3, 0.85), at(0.7, 0.9), at(1.0, 0.97));
  return path;
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill) {
  QPainterPath sheet;
  // A sheet 20 wide gets a fold of 6. The pen and brush set below stay on the painter, so callers
  // choose their own afterwards.
  const double fold = r.width() * 0.3;
  sheet.moveTo(r.topLeft());
  sheet.lineTo(r.right() - fold, r.top());
  sheet.lineTo(r.right(), r.top() + fold);
  sheet.lineTo(r.bottomRight());
  sheet.lineTo(r.bottomLeft());
  sheet.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 90), 1.2));
  p.setBrush(fill);
  p.drawPath(sheet);
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  // Filling closes the open path by itself, while the pen leaves out the diagonal, which the
  // sheet's outline has already drawn.
  p.setBrush(QColor(200, 200, 215));
  p.drawPath(corner);
}

void TextLines(QPainter& p, const QRectF& r, int count) {
  p.setPen(QPen(QColor(90, 110, 170), 1.5));
  for (int i = 0; i < count; ++i) {
    // On a sheet with top 2 four lines fall at 13, 17.5, 22 and 26.5; a fifth, at 31, would leave
    // a sheet 27 high. Odd lines end 4 earlier, like ragged text.
    const double y = r.top() + 11 + i * 4.5;
    p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4 - (i % 2) * 4, y));
  }
}

void Disc(QPainter& p, const QRectF& r, const QColor& light, const QColor& dark) {
  // The bright centre is moved up and left by a fifth of the size, 5.6 for a disc of 28, which
  // makes it look lit from there.
  QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
  g.setColorAt(0, light);
  g.setColorAt(1, dark);
  p.setPen(QPen(dark.darker(130), 1.2));
  p.setBrush(g);
  p.drawEllipse(r);
}

QPixmap DrawTool(ToolIcon which) {
  QPixmap pm = Blank(32, 32);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case ToolIcon::Data: {
      const QRectF r(6, 2, 20, 27);
      Sheet(p, r, QColor(255, 251, 240));
      TextLines(p, r, 4);
      p.setPen(QPen(QColor(0, 100, 0), 1));
      p.setFont(QFont("DejaVu Sans", 6, QFont::Bold));
      p.drawText(QRectF(6, 4, 14, 7), Qt::AlignCenter, "dat");
      break;
    }
    case ToolIcon::Run: {
      Disc(p, QRectF(2, 2, 28, 28), QColor(140, 230, 140), QColor(0, 130, 0));
      QPolygonF tri;
      // The corners average to (16, 16), the centre of the disc, so the triangle looks centred
      // although its box is not.
      tri << QPointF(12, 8) << QPointF(24, 16) << QPointF(12, 24);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawPolygon(tri);
      break;
    }
    case ToolIcon::Rslts: {
      const QRectF r(4, 2, 24, 28);
      Sheet(p, r, Qt::white);
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.drawLine(QPointF(8, 26), QPointF(8, 10));
      p.drawLine(QPointF(8, 26), QPointF(25, 26));
      p.setPen(QPen(QColor(200, 0, 0), 1.8));
      // Sheet leaves the brush of its folded corner set, which would otherwise fill the curve.
      p.setBrush(Qt::NoBrush);
      p.drawPath(Branch(QRectF(9, 11, 15, 14)));
      break;
    }
    case ToolIcon::Close: {
      const QRectF r(5, 2, 22, 28);
      Sheet(p, r, QColor(255, 251, 240));
      TextLines(p, r, 4);
      p.setPen(QPen(QColor(200, 0, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(13, 16), QPointF(25, 28));
      p.drawLine(QPointF(25, 16), QPointF(13, 28));
      break;
    }
    case ToolIcon::Help: {
      Disc(p, QRectF(2, 2, 28, 28), QColor(150, 190, 255), QColor(0, 60, 170));
      p.setPen(Qt::white);
      p.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
      p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, "?");
      break;
    }
    case ToolIcon::Exit: {
      p.setPen(QPen(QColor(80, 50, 20), 1.2));
      p.setBrush(QColor(150, 100, 50));
      p.drawRect(QRectF(4, 3, 16, 26));
      p.setBrush(QColor(230, 200, 60));
      p.drawEllipse(QRectF(15, 15, 3, 3));
      p.setPen(QPen(QColor(0, 120, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Drawn after the door, whose right edge is at 20, so the arrow visibly passes out of it;
      // both head strokes end at its tip.
      p.drawLine(QPointF(16, 10), QPointF(29, 10));
      p.drawLine(QPointF(24, 5), QPointF(29, 10));
      p.drawLine(QPointF(24, 15), QPointF(29, 10));
      break;
    }
  }
  return pm;
}

}  // namespace

QPixmap ProgramIconPixmap(int size) {
  QPixmap pm = Blank(size, size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below is in units of the 32 grid, pen widths too: at size 64 a width of 2.4 becomes
  // 4.8.
  p.scale(size / 32.0, size / 32.0);
  QLinearGradient g(0, 0, 32, 32);
  g.setColorAt(0, QColor(40, 70, 160));
  g.setColorAt(1, QColor(10, 20, 70));
  p.setPen(QPen(QColor(10, 10, 40), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  p.setPen(QPen(QColor(0, 255, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Branch(QRectF(5, 5, 22, 22)));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 0));
  // The fractions lie close to Branch's two turning points and must follow any change of its
  // curve. Here they give (24.14, 17.32) and, below, (9.18, 13.8).
  p.drawEllipse(QPointF(5 + 0.87 * 22, 27 - 0.44 * 22), 2.2, 2.2);
  p.drawEllipse(QPointF(5 + 0.19 * 22, 27 - 0.6 * 22), 2.2, 2.2);
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn afresh, so small icons are not shrunken copies of a large one.
  for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramIconPixmap(size));
  return icon;
}

QIcon ToolBarIcon(ToolIcon which) { return QIcon(DrawTool(which)); }

QFont LogoSubtitleFont(int width, int height) {
  QFont small("DejaVu Sans", 8);
  // height / 16 pixels, smaller where the subtitle would not fit the width
  // with a margin of 4 pixels on either side.
  for (int px = std::max(6, height / 16); px >= 6; --px) {
    small.setPixelSize(px);
    if (QFontMetrics(small).horizontalAdvance(LogoSubtitle) <= width - 8) break;
  }
  return small;
}

QPixmap LogoPixmap(int width, int height) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, QColor(20, 40, 110));
  g.setColorAt(1, QColor(0, 0, 30));
  // Covers every pixel, so the pixmap needs no clearing first.
  p.fillRect(pm.rect(), g);
  // A faint grid, as on the plot.
  p.setPen(QPen(QColor(255, 255, 255, 40), 1, Qt::DotLine));
  for (int i = 1; i < 5; ++i) p.drawLine(QPointF(width * i / 5.0, 0), QPointF(width * i / 5.0, height));
  for (int i = 1; i < 4; ++i) p.drawLine(QPointF(0, height * i / 4.0), QPointF(width, height * i / 4.0));
  const QRectF box(width * 0.06, height * 0.1, width * 0.88, height * 0.55);
  // Width 300 gives a line of 5; below width 90 the minimum of 1.5 holds, so the curve stays
  // visible.
  p.setPen(QPen(QColor(0, 255, 0), std::max(1.5, width / 60.0), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Branch(box));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 0));
  const double rr = std::max(2.0, width / 45.0);
  p.drawEllipse(QPointF(box.left() + 0.87 * box.width(), box.bottom() - 0.44 * box.height()), rr, rr);
  p.drawEllipse(QPointF(box.left() + 0.19 * box.width(), box.bottom() - 0.6 * box.height()), rr, rr);
  QFont big("DejaVu Serif", 10, QFont::Bold);
  // 26 percent of the height in whole pixels: 160 gives 41. The lower limit keeps small logos
  // legible.
  big.setPixelSize(std::max(10, height * 26 / 100));
  big.setLetterSpacing(QFont::PercentageSpacing, 115);
  p.setFont(big);
  p.setPen(QColor(255, 251, 240));
  // This band starts at 0.62 of the height, above the end of the curve's box at 0.65, so the name
  // is drawn after the curve.
  p.drawText(QRectF(0, height * 0.62, width, height * 0.3), Qt::AlignCenter, "VEXA");
  // At 120 the subtitle starts from 7 pixels; lower logos leave it out.
  if (height >= 120) {
    p.setFont(LogoSubtitleFont(width, height));
    p.setPen(QColor(166, 202, 240));
    p.drawText(QRectF(0, height * 0.88, width, height * 0.1), Qt::AlignCenter, LogoSubtitle);
  }
  return pm;
}
