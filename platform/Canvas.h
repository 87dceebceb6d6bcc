// The 2-D drawing surface the plot is drawn on: exactly the operations the
// plot routines use. Coordinates are pixels, x to the right, y downwards,
// origin at the top-left corner. The Qt implementation (plot/qt/QtCanvas)
// draws on the QImage of the plot window; RecordingCanvas keeps a list of the
// operations for tests; NullCanvas draws nothing.
#pragma once

#include <cstdint>
#include <string>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class PenStyle { Solid, Dot };

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetPenColor(Rgb color) = 0;
  // A pen of width w paints, at every pixel of its path, the w x w square
  // whose top-left pixel is that path pixel.
  virtual void SetPenWidth(int width) = 0;
  // A dotted pen paints its path 3 pixels in the pen colour and 3 in the
  // brush colour, in turn.
  virtual void SetPenStyle(PenStyle style) = 0;
  virtual void SetBrushColor(Rgb color) = 0;
  // Font by family name, bold or not, character-cell height in pixels.
  virtual void SetFont(const std::string& name, bool bold, int height) = 0;
  virtual void SetFontColor(Rgb color) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line from the pen position to (x, y), not including (x, y); the pen
  // position becomes (x, y).
  virtual void LineTo(int x, int y) = 0;
  // Outline with the pen, interior filled with the brush; covers the pixels
  // left..right-1, top..bottom-1.
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  // Text drawn opaque: each character cell is first filled with the brush
  // colour. (x, y) is the top-left corner of the first cell.
  virtual void TextOut(int x, int y, const std::string& utf8) = 0;
  // Shows the picture on the plot window (PresentPlot); no-op off screen.
  virtual void Present() = 0;
  // False for a canvas that draws nothing: what only positions the pen (the
  // pixels of a curve) need not be worked out for it.
  virtual bool Draws() const { return true; }
};

// A canvas that draws nothing (runs without a picture).
class NullCanvas : public Canvas {
 public:
  void SetPenColor(Rgb) override {}
  void SetPenWidth(int) override {}
  void SetPenStyle(PenStyle) override {}
  void SetBrushColor(Rgb) override {}
  void SetFont(const std::string&, bool, int) override {}
  void SetFontColor(Rgb) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void Rectangle(int, int, int, int) override {}
  void TextOut(int, int, const std::string&) override {}
  void Present() override {}
  bool Draws() const override { return false; }
};
