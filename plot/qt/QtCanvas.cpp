#include "plot/qt/QtCanvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "picture/PngWriter.h"

namespace {

// The family drawn for name: name itself when installed, for "Courier New"
// the metric-compatible Liberation Mono, else the system's fixed-pitch font.
QString FamilyFor(const std::string& name) {
  const QStringList families = QFontDatabase::families();
  const QString wanted = QString::fromStdString(name);
  if (families.contains(wanted, Qt::CaseInsensitive)) return wanted;
  if (families.contains("Liberation Mono", Qt::CaseInsensitive)) return "Liberation Mono";
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

QImage PixelImage(RasterCanvas& canvas) {
  return QImage(reinterpret_cast<uchar*>(canvas.Pixels()), RasterCanvas::Width, RasterCanvas::Height,
                RasterCanvas::Width * 4, QImage::Format_RGB32);
}

QtCanvas::QtCanvas() : image_(PixelImage(*this)) {}

void QtCanvas::SetFont(const std::string& name, bool bold, int height) {
  RasterCanvas::SetFont(name, bold, height);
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
  const PlotFont f = ResolvePlotFont(FontName(), FontBold(), CellHeight());
  font_ = f.font;
  cellWidth_ = f.cellWidth;
  ascent_ = f.ascent;
}

void QtCanvas::TextOut(int x, int y, const std::string& utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  if (text.isEmpty()) return;
  ResolveFont();
  FillCells(x, y, static_cast<int>(text.size()), cellWidth_, CellHeight());
  // Painted through an image of its own on the pixels, which is never
  // shared, so that painting never detaches it from them.
  QImage pixels = PixelImage(*this);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(font_);
  painter.setPen(QColor(QRgb(FontColor())));
  for (qsizetype i = 0; i < text.size(); ++i)
    painter.drawText(x + cellWidth_ * static_cast<int>(i), y + ascent_, QString(text[i]));
}

void QtCanvas::Present() {
  if (presenter_) presenter_();
}

bool QtCanvas::SavePng(const std::filesystem::path& file, std::string& error) const {
  return SavePixelsPng(Pixels(), Width, Height, file, error);
}
