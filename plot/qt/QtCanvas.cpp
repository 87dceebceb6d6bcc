#include "plot/qt/QtCanvas.h"

// Placeholder until the Qt canvas lands: an empty picture.
QtCanvas::QtCanvas() : image_(Width, Height, QImage::Format_RGB32) { image_.fill(Qt::white); }
void QtCanvas::SetPenColor(Rgb c) { pen_ = c; }
void QtCanvas::SetPenWidth(int w) { penWidth_ = w; }
void QtCanvas::SetPenStyle(PenStyle s) { penStyle_ = s; }
void QtCanvas::SetBrushColor(Rgb c) { brush_ = c; }
void QtCanvas::SetFont(const std::string& name, bool bold, int height) {
  fontName_ = name;
  fontBold_ = bold;
  fontHeight_ = height;
}
void QtCanvas::SetFontColor(Rgb c) { fontColor_ = c; }
void QtCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}
void QtCanvas::LineTo(int x, int y) { MoveTo(x, y); }
void QtCanvas::Rectangle(int, int, int, int) {}
void QtCanvas::TextOut(int, int, const std::string&) {}
void QtCanvas::Present() {
  if (presenter_) presenter_();
}
bool QtCanvas::SavePng(const std::filesystem::path& file, std::string& error) const {
  if (image_.save(QString::fromStdString(file.string()), "PNG")) return true;
  error = "Cannot save the picture to " + file.string();
  return false;
}
