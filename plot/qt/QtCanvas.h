// The plot picture PlotBitmap: RasterCanvas (picture/RasterCanvas.h: its 792 x
// 573 pixels and its pixel rules) with the text drawn by Qt, seen as a
// QImage. Works without a display (offscreen platform); text needs a
// QGuiApplication for its fonts.
//
// Text: every character is drawn by itself at its cell's origin in the font
// colour without anti-aliasing, after the cells were filled with the brush.
// "Courier New" falls back to Liberation Mono (metric-compatible), then to
// the system's fixed-pitch font. A glyph so drawn is a fixed set of pixels
// around its origin, which the glyph cache (picture/GlyphCache.h) keeps for
// drawing the same text without Qt.
#pragma once

#include <QFont>
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "picture/RasterCanvas.h"

// The font of the plot's text: the family (with the fallbacks above) at the
// largest pixel size whose line height fits a cell of cellHeight rows; the
// cell's width (the advance of 'M') and the ascent.
struct PlotFont {
  QFont font;
  int cellWidth = 8;
  int ascent = 11;
};
PlotFont ResolvePlotFont(const std::string& name, bool bold, int cellHeight);

class QtCanvas : public RasterCanvas {
 public:
  QtCanvas();
  QtCanvas(const QtCanvas&) = delete;  // its image is on its own pixels
  QtCanvas& operator=(const QtCanvas&) = delete;

  void SetFont(const std::string& name, bool bold, int height) override;
  void TextOut(int x, int y, const std::string& utf8) override;
  // Calls the presenter (the plot window repaints itself from Image()).
  void Present() override;

  // The function Present() calls; none by default.
  void SetPresenter(std::function<void()> presenter) { presenter_ = std::move(presenter); }
  // The canvas's pixels as an image (not a copy: it shows what is drawn
  // later; copy() it to keep a state).
  const QImage& Image() const { return image_; }
  bool SavePng(const std::filesystem::path& file, std::string& error) const;

  // Width in pixels of one character cell of the current font (its advance).
  int CellWidth();

 private:
  void ResolveFont();  // font_ and its cell metrics

  QImage image_;  // on the pixels of the raster canvas
  std::function<void()> presenter_;
  bool fontReady_ = false;
  QFont font_;
  int cellWidth_ = 8;
  int ascent_ = 11;
};

// An image on the canvas's pixels (for drawing into them).
QImage PixelImage(RasterCanvas& canvas);
