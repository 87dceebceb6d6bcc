// The canvas operations as vector drawing on a QPainter, in the picture's
// pixel coordinates (792 x 573; the painter's transform scales them): the
// plot window draws the picture at its own size and resolution with it, and
// the SVG and the PNG at another size are made with it. The shapes follow
// QtCanvas's pixel rules (a pen of width w covers the w x w squares right of
// and below its path, a dotted pen 3 on / 3 off over the brush colour,
// opaque text cells); only QtCanvas's own 792 x 573 bitmap is pixel-exact.
#pragma once

#include <QFont>
#include <QPainter>

#include "platform/Canvas.h"

class PainterCanvas : public Canvas {
 public:
  explicit PainterCanvas(QPainter& painter) : p_(painter) {}

  void SetPenColor(Rgb c) override { pen_ = c; }
  void SetPenWidth(int w) override { penWidth_ = w < 1 ? 1 : w; }
  void SetPenStyle(PenStyle s) override { penStyle_ = s; }
  void SetBrushColor(Rgb c) override { brush_ = c; }
  void SetFont(const std::string& name, bool bold, int height) override;
  void SetFontColor(Rgb c) override { fontColor_ = c; }
  void MoveTo(int x, int y) override { x_ = x; y_ = y; }
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  void Present() override {}

 private:
  void Path(const QPolygonF& points);  // with the pen, in its style

  QPainter& p_;
  Rgb pen_{}, brush_{255, 255, 255}, fontColor_{};
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  std::string fontName_ = "Courier New";
  bool fontBold_ = true;
  int cellHeight_ = 14;
  bool fontReady_ = false;
  QFont font_;
  int cellWidth_ = 8, ascent_ = 11;
  int x_ = 0, y_ = 0;
};
