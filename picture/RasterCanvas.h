// The plot picture as plain pixels: a 792 x 573 buffer of 32-bit pixels
// (0xffRRGGBB, rows top to bottom, no padding) drawn through the Canvas
// interface with the pixel rules of the original drawing layer. QtCanvas
// (plot/qt) is this canvas with its text drawn by Qt; without Qt the text
// comes from a GlyphSource (the glyph cache, picture/GlyphCache.h).
//
// Pixel rules:
//  - a pen of width w paints, at every pixel of a path, the w x w square
//    whose top-left pixel is that path pixel;
//  - a line from the pen position to (x, y) covers the Bresenham pixels of
//    the segment without (x, y) itself; a dotted pen paints 3 pixels in the
//    pen colour and 3 in the brush colour, in turn (opaque background);
//  - a rectangle fills left..right-1 x top..bottom-1 with the brush and then
//    outlines that pixel rectangle with the pen;
//  - text is opaque: the n cells of an n-character text (n UTF-16 units,
//    each cellWidth x cellHeight, left to right from (x, y)) are filled with
//    the brush, then each character's glyph mask is painted in the font
//    colour, at the origin (x + cellWidth * i, y + ascent), in order.
// Everything is clipped to the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"

// A glyph drawn without anti-aliasing: the pixels it paints, as offsets from
// its origin (the left end of the baseline).
struct GlyphPixel {
  int16_t dx = 0, dy = 0;
  friend bool operator==(const GlyphPixel&, const GlyphPixel&) = default;
};

// The metrics of a font resolved for a cell height: the cell's width (the
// advance of every character) and the baseline's distance from the cell top.
struct GlyphFontMetrics {
  int cellWidth = 8;
  int ascent = 11;
};

// Where the text's glyphs come from. A font is (name, bold, cell height) as
// the Canvas's SetFont names it; a character is one UTF-16 unit.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The metrics of the font, or nullptr when the source does not have it;
  // the pointer stays valid as long as the source.
  virtual const GlyphFontMetrics* FindFont(const std::string& name, bool bold,
                                           int cellHeight) const = 0;
  // The pixels of the character in that font (a font FindFont returned), or
  // nullptr when the source does not have it. A blank has an empty mask.
  virtual const std::vector<GlyphPixel>* FindGlyph(const GlyphFontMetrics& font,
                                                   char16_t unit) const = 0;
};

class RasterCanvas : public Canvas {
 public:
  static constexpr int Width = 792;
  static constexpr int Height = 573;

  // glyphs draws the text (see TextOut); it must outlive the canvas.
  explicit RasterCanvas(const GlyphSource* glyphs = nullptr);

  void SetPenColor(Rgb color) override { pen_ = Pixel(color); }
  void SetPenWidth(int width) override;
  void SetPenStyle(PenStyle style) override { penStyle_ = style; }
  void SetBrushColor(Rgb color) override { brush_ = Pixel(color); }
  void SetFont(const std::string& name, bool bold, int height) override;
  void SetFontColor(Rgb color) override { fontColor_ = Pixel(color); }
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  // The text from the glyph source. A text the source cannot draw (a font or
  // character it lacks, bytes that are not UTF-8) is left out and clears
  // TextComplete(): the picture is then not the plot's.
  void TextOut(int x, int y, const std::string& utf8) override;
  void Present() override {}

  // Whether every text so far was drawn (see TextOut).
  bool TextComplete() const { return textComplete_; }
  // The pixels, Width * Height, row by row.
  const uint32_t* Pixels() const { return pixels_.data(); }
  uint32_t* Pixels() { return pixels_.data(); }

  // The pixel of a colour (0xffRRGGBB, as Qt's RGB32).
  static uint32_t Pixel(Rgb c) { return 0xff000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

 protected:
  // Fills the cells of a text of n characters at (x, y) with the brush.
  void FillCells(int x, int y, int n, int cellWidth, int cellHeight);
  uint32_t FontColor() const { return fontColor_; }
  const std::string& FontName() const { return fontName_; }
  bool FontBold() const { return fontBold_; }
  int CellHeight() const { return cellHeight_; }

 private:
  void Fill(int left, int top, int right, int bottom, uint32_t color);  // clipped
  void Plot(int x, int y, uint32_t color);                               // one pixel, clipped
  void Stamp(int x, int y, uint32_t color);                              // the pen's w x w square
  void Segment(int x0, int y0, int x1, int y1, int& dash);               // without (x1, y1)

  std::vector<uint32_t> pixels_;
  const GlyphSource* glyphs_;
  uint32_t pen_ = 0xff000000u, brush_ = 0xffffffffu, fontColor_ = 0xff000000u;
  int penWidth_ = 1;
  PenStyle penStyle_ = PenStyle::Solid;
  std::string fontName_ = "Courier New";
  bool fontBold_ = true;
  int cellHeight_ = 14;
  const GlyphFontMetrics* font_ = nullptr;  // from glyphs_, resolved on first use
  bool fontLooked_ = false;
  bool textComplete_ = true;
  int x_ = 0, y_ = 0;
};

// The UTF-16 units of utf8 (a character beyond U+FFFF as its two
// surrogates); false when utf8 is not well-formed UTF-8 (an overlong form, an
// encoded surrogate, a truncated or stray byte).
bool Utf8ToUtf16(const std::string& utf8, std::u16string& units);
