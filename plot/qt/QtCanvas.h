// The plot picture PlotBitmap: a 792 x 573 QImage drawn through the Canvas
// interface with the pixel rules of the original drawing layer. Works
// without a display (offscreen platform); text needs a QGuiApplication for
// its fonts.
//
// Pixel rules:
//  - a pen of width w paints, at every pixel of a path, the w x w square
//    whose top-left pixel is that path pixel;
//  - a line from the pen position to (x, y) covers the Bresenham pixels of
//    the segment without (x, y) itself; a dotted pen paints 3 pixels in the
//    pen colour and 3 in the brush colour, in turn (opaque background);
//  - a rectangle fills left..right-1 x top..bottom-1 with the brush and then
//    outlines that pixel rectangle with the pen;
//  - text is opaque: every character cell (the font's advance width by 14
//    rows) is filled with the brush, then the glyph is drawn in the font
//    colour without anti-aliasing. "Courier New" falls back to Liberation
//    Mono (metric-compatible), then to the system's fixed-pitch font.
#pragma once

#include <QFont>
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Canvas.h"

// The font of the plot's text: the family (with the fallbacks above) at the
// largest pixel size whose line height fits a cell of cellHeight rows; the
// cell's width (the advance of 'M') and the ascent.
struct PlotFont {
  QFont font;
  int cellWidth = 8;
  int ascent = 11;
};
PlotFont ResolvePlotFont(const std::string& name, bool bold, int cellHeight);

class QtCanvas : public Canvas {
 public:
  static constexpr int Width = 792;
  static constexpr int Height = 573;

  QtCanvas();

  void SetPenColor(Rgb color) override;
  void SetPenWidth(int width) override;
  void SetPenStyle(PenStyle style) override;
  void SetBrushColor(Rgb color) override;
  void SetFont(const std::string& name, bool bold, int height) override;
  void SetFontColor(Rgb color) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  // Calls the presenter (the plot window repaints itself from Image()).
  void Present() override;

  // The function Present() calls; none by default.
  void SetPresenter(std::function<void()> presenter) { presenter_ = std::move(presenter); }
  const QImage& Image() const { return image_; }
  bool SavePng(const std::filesystem::path& file, std::string& error) const;

  // Width in pixels of one character cell of the current font (its advance).
  int CellWidth();

 private:
  void Plot(int x, int y, Rgb color);                     // one pixel, clipped
  void Stamp(int x, int y, Rgb color);                    // the pen's w x w square
  void Segment(int x0, int y0, int x1, int y1, int& dash); // without (x1, y1)
  void ResolveFont();                                     // font_ and its cell metrics

  QImage image_;
  std::function<void()> presenter_;
  Rgb pen_{}, brush_{255, 255, 255}, fontColor_{};
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  std::string fontName_ = "Courier New";
  bool fontBold_ = true;
  bool fontReady_ = false;
  QFont font_;
  int cellHeight_ = 14;
  int cellWidth_ = 8;
  int ascent_ = 11;
  int x_ = 0, y_ = 0;
};
