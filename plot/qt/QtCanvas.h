// The plot picture PlotBitmap: a 792 x 573 QImage drawn with QPainter through
// the Canvas interface. Works without a display (offscreen platform); needs a
// QGuiApplication for its fonts.
#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Canvas.h"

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

 private:
  QImage image_;
  std::function<void()> presenter_;
  // Current pen, brush, font and position.
  Rgb pen_{}, brush_{}, fontColor_{};
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  std::string fontName_ = "Courier New";
  bool fontBold_ = false;
  int fontHeight_ = 14;
  int x_ = 0, y_ = 0;
};
