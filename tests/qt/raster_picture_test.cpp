// The picture without Qt against Qt's: RasterCanvas with glyphs from the
// glyph cache draws QtCanvas's pixels; the PNG renderer hands a picture whose
// text the cache lacks to the picture module; the PNG writer's files decode
// to exactly the pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "picture/PngWriter.h"
#include "picture/RasterPicture.h"
#include "picture/qt/GlyphRender.h"
#include "plot/qt/QtCanvas.h"
#include "support/TestSupport.h"
#include "picture/CanvasOps.h"

namespace {

constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kTeal{0, 128, 128};
constexpr Rgb kSilver{192, 192, 192}, kBlack{0, 0, 0}, kLime{0, 255, 0};

// The glyphs of the pictures' fonts and of one more (another size, not
// bold), drawn in this process.
const GlyphCache& Cache() {
  static const GlyphCache cache = [] {
    std::vector<GlyphFontKey> fonts = PictureFonts();
    fonts.push_back({"Courier New", false, 20});
    return RenderGlyphCache(fonts, CachedCharacters());
  }();
  return cache;
}

// "" when the two canvases hold the same pixels, else where they differ first.
std::string Difference(const RasterCanvas& a, const RasterCanvas& b) {
  for (int i = 0; i < RasterCanvas::Width * RasterCanvas::Height; ++i)
    if (a.Pixels()[i] != b.Pixels()[i])
      return "pixel (" + std::to_string(i % RasterCanvas::Width) + ", " + std::to_string(i / RasterCanvas::Width) +
             ") differs";
  return "";
}

struct Drawing {
  const char* name;
  std::function<void(Canvas&)> draw;
};

void Text(Canvas& c, int x, int y, const std::string& text, Rgb brush = kSilver, Rgb color = kBlack) {
  c.SetBrushColor(brush);
  c.SetFontColor(color);
  c.TextOut(x, y, text);
}

const Drawing kDrawings[] = {
    {"Latin text in the plot's font",
     [](Canvas& c) {
       c.SetFont("Courier New", true, 14);
       Text(c, 90, 11, "Solution for lam = 1.25E+00 (max u) [0,1]: ~!@#$%^&*_+{}|\"'<>?");
       Text(c, 100, 40, "Diagram of Bifurcation", kTeal, kWhite);
     }},
    {"Cyrillic and Latin-1 text, the fold picture's font",
     [](Canvas& c) {
       c.SetFont("Courier New", true, 14);
       Text(c, 20, 100, "Решение для x? нет: Параметр ЁЁ ёё «ü» №5 – — …");
       c.SetFont("Arial", false, 12);
       Text(c, 20, 130, "Складка: äöüß ÀÉÎÕÜ ©®±µ¶·×÷ ґҐ", kWhite, kBlue);
       c.SetFont("Courier New", false, 20);
       Text(c, 20, 160, "Большой шрифт 0123456789");
     }},
    {"text at the picture's edges",
     [](Canvas& c) {
       c.SetFont("Courier New", true, 14);
       Text(c, -5, -7, "gjpqy|_WM");
       Text(c, RasterCanvas::Width - 30, RasterCanvas::Height - 6, "Wgjq_Щ");
       Text(c, -3, RasterCanvas::Height - 10, "Ёjg");
       Text(c, RasterCanvas::Width - 12, -9, "ЙgW");
       Text(c, -100000, 50, "far left");
       Text(c, 50, 1 << 28, "far below");
     }},
    {"overlapping cells and texts over lines",
     [](Canvas& c) {
       c.SetFont("Courier New", true, 14);
       c.SetPenColor(kRed);
       c.MoveTo(0, 300);
       c.LineTo(791, 310);
       Text(c, 300, 295, "WWWWW", kSilver, kBlue);
       Text(c, 304, 300, "MMMjj", kLime, kBlack);
       Text(c, 300, 295, "  ", kSilver, kBlue);
       Text(c, 310, 301, "");
     }},
    {"dotted and wide pens, rectangles",
     [](Canvas& c) {
       c.SetBrushColor(kTeal);
       c.SetPenColor(kBlack);
       c.SetPenWidth(3);
       c.Rectangle(10, 10, 200, 120);
       c.SetPenStyle(PenStyle::Dot);
       c.SetPenWidth(1);
       c.SetBrushColor(kSilver);
       c.Rectangle(300, 20, 301, 90);  // one pixel wide
       c.MoveTo(20, 400);
       c.LineTo(400, 450);
       c.LineTo(410, 200);
       c.SetPenWidth(2);
       c.Rectangle(700, 500, 600, 540);  // corners given the other way round
       c.SetPenStyle(PenStyle::Solid);
       c.Rectangle(790, 571, 800, 580);
     }},
    {"lines far outside the picture",
     [](Canvas& c) {
       c.SetPenColor(kBlue);
       c.SetPenWidth(2);
       c.MoveTo(-(1 << 30), -(1 << 30));
       c.LineTo(1 << 30, (1 << 30) - 7);
       c.MoveTo(10, -(1 << 29));
       c.LineTo(12, 1 << 29);
       c.MoveTo(-5000, 700);
       c.LineTo(5000, -300);
       c.MoveTo(-10, -10);
       c.LineTo(-20, -40);  // wholly outside
     }},
};

// A run's drawing, step by step: the panel cleared and drawn again in
// changing pen widths, the diagram growing outside it, a value rewritten.
void Steps(Canvas& c) {
  c.SetFont("Courier New", true, 14);
  for (int step = 0; step < 150; ++step) {  // enough calls for the recorder to compact
    c.SetPenColor(kBlack);
    c.SetPenWidth(2);
    c.SetBrushColor(kTeal);
    c.Rectangle(20, 20, 380, 450);
    c.SetPenColor(kRed);
    c.SetPenWidth(step % 3 + 1);
    for (int i = 0; i < 30; ++i) {
      c.MoveTo(30 + 10 * i, 400 - (i * step) % 300);
      c.LineTo(40 + 10 * i, 400 - ((i + 1) * step) % 300);
    }
    c.SetPenColor(kBlue);
    c.MoveTo(420 + step * 2, 300 - step);
    c.LineTo(422 + step * 2, 299 - step);
    Text(c, 232, 11, std::string(16, ' '), kWhite, kLime);
    Text(c, 232, 11, "lam = " + std::to_string(step * 7));
    c.Present();
  }
  c.SetPenWidth(3);
  c.LineTo(700, 500);  // from the last position, in the last width
}

// A recorder that drops what later calls hide, taken every few steps (as a
// worker sends its drawing with its questions).
struct ChunkedRecorder : CanvasRecorder {
  ChunkedRecorder() : CanvasRecorder(true) {}
  void OnPresent() override {
    if (++presents % 7 == 0) chunks += Take();
  }
  std::string All() { return chunks + Take(); }
  int presents = 0;
  std::string chunks;
};

// Dropping hidden calls, as they come in the recorder or afterwards from a
// whole recording, leaves every pixel as it was.
TEST(RasterPicture, HiddenCallsDroppedLeaveThePicture) {
  std::vector<Drawing> drawings(std::begin(kDrawings), std::end(kDrawings));
  drawings.push_back({"steps of a run", Steps});
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.name);
    RasterCanvas direct(&Cache());
    d.draw(direct);
    ChunkedRecorder pruning;
    CanvasRecorder pruningWhole(true), plain;
    d.draw(pruning);
    d.draw(pruningWhole);
    d.draw(plain);
    const std::string pruned = pruning.All(), whole = plain.Take();
    for (const std::string& ops : {pruned, pruningWhole.Take(), PruneHiddenOps(whole)}) {
      RasterCanvas replayed(&Cache());
      ReplayCanvasOps(ops, replayed);
      EXPECT_EQ(Difference(replayed, direct), "");
    }
    if (std::string(d.name) == "steps of a run") {
      EXPECT_LT(pruned.size() * 3, whole.size());  // a panel kept per chunk
    }
  }
}

TEST(RasterPicture, DrawsTheQtCanvasPixels) {
  for (const Drawing& d : kDrawings) {
    SCOPED_TRACE(d.name);
    QtCanvas qt;
    RasterCanvas raster(&Cache());
    d.draw(qt);
    d.draw(raster);
    EXPECT_TRUE(raster.TextComplete());
    EXPECT_EQ(Difference(raster, qt), "");
  }
}

TEST(RasterPicture, TextTheCacheLacksIsNotDrawnButNoted) {
  const struct {
    const char* name;
    std::string font;
    bool bold;
    int height;
    std::string text;
  } cases[] = {
      {"a character of no cached range", "Courier New", true, 14, "x \u2603 y"},
      {"a character beyond U+FFFF", "Courier New", true, 14, "\U0001F600"},
      {"bytes that are not UTF-8", "Courier New", true, 14, "ab\xff"},
      {"a truncated sequence", "Courier New", true, 14, "ab\xd0"},
      {"an overlong form", "Courier New", true, 14, "\xc0\xaf"},
      {"another size", "Courier New", true, 13, "abc"},
      {"another font", "Times New Roman", true, 14, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RasterCanvas raster(&Cache());
    raster.SetFont(c.font, c.bold, c.height);
    raster.TextOut(10, 10, c.text);
    EXPECT_FALSE(raster.TextComplete());
  }
}

std::string Recorded(const std::function<void(Canvas&)>& draw) {
  CanvasRecorder recorder;
  draw(recorder);
  return recorder.Take();
}

// The renderer of vexa-batch's PNG with the built glyph cache: a picture the
// cache serves is drawn without Qt; from the first text it does not serve,
// the module draws everything, what was drawn before included.
TEST(RasterPicture, ThePngRendererHandsWhatTheCacheLacksToTheModule) {
  const auto frame = [](Canvas& c) {
    c.SetBrushColor(kTeal);
    c.Rectangle(20, 20, 380, 450);
    c.SetFont("Courier New", true, 14);
    Text(c, 30, 30, "Решение: u(x)");
  };
  const auto greek = [](Canvas& c) { Text(c, 30, 60, "λ = 0.5 ☃"); };
  const auto otherSize = [](Canvas& c) {
    c.SetFont("Courier New", true, 15);
    Text(c, 30, 90, "max u");
  };
  const struct {
    const char* name;
    std::vector<std::function<void(Canvas&)>> parts;
    bool qt;
  } cases[] = {
      {"all in the cache", {frame}, false},
      {"a character it lacks, drawn later", {frame, greek}, true},
      {"a font it lacks", {frame, otherSize}, true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    std::unique_ptr<PictureRenderer> renderer = OpenPngRenderer(VEXA_BIN_DIR, why);
    auto* png = dynamic_cast<PngPictureRenderer*>(renderer.get());
    ASSERT_NE(png, nullptr) << "the built glyph cache is not used here: " << why;
    QtCanvas expected;
    for (const auto& part : c.parts) {
      part(expected);
      renderer->Draw(Recorded(part));
      ASSERT_TRUE(renderer->SavePng(dir / "step.png", why)) << why;  // as --png-each does
    }
    EXPECT_EQ(png->DrawsWithQt(), c.qt);
    QImage saved(QString::fromStdString((dir / "step.png").string()));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), expected.Image());
  }
}

// Pixels with n colours (n <= 357), every third one the first colour, the
// others running through all n; 37 wide, not a multiple of the pixels a byte
// holds.
uint32_t Colour(std::size_t k) { return 0xff000040u | uint32_t(k & 0xff) << 16 | uint32_t(k >> 8) << 8; }

std::vector<uint32_t> Pixels(int width, int height, int n) {
  std::vector<uint32_t> p(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = Colour(i % 3 == 0 ? 0 : i / 3 % n);
  return p;
}

// The pixels a PNG decodes to, as 0xffRRGGBB rows.
std::vector<uint32_t> Decoded(const std::string& png, int width, int height) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")) return {};
  image = image.convertToFormat(QImage::Format_RGB32);
  if (image.size() != QSize(width, height)) return {};
  std::vector<uint32_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) std::memcpy(out.data() + y * width, image.constScanLine(y), 4 * width);
  return out;
}

TEST(PngWriter, DecodesToThePixelsInTheFewestBits) {
  const struct {
    int colours, bitDepth, colourType;
  } cases[] = {{2, 1, 3}, {3, 2, 3}, {16, 4, 3}, {17, 8, 3}, {256, 8, 3}, {257, 8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    const int width = 37, height = 29;
    const std::vector<uint32_t> pixels = Pixels(width, height, c.colours);
    const std::string png = EncodePng(pixels.data(), width, height);
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], c.bitDepth);  // IHDR: bit depth, colour type
    EXPECT_EQ(png[25], c.colourType);
    EXPECT_EQ(Decoded(png, width, height), pixels);
  }
}

// A picture is encoded in strips of rows at once: the palette gathered from
// all strips, each strip's Up filter taking the row above from the strip
// before, the compressed parts joined in one stream. Whatever the strips
// (more than the rows, too) and the threads, the pixels are the same; the
// bytes depend on the strips only, also once the helpers are let go.
TEST(PngWriter, StripsOnAnyThreadsDecodeToThePixels) {
  PngEncoder alone(0), helped(7);
  const int width = 53;
  for (int colours : {2, 4, 16, 200, 600}) {
    for (int height : {1, 7, 240}) {
      // Lower rows bring colours the upper ones lack: the palette is made
      // from those of every strip.
      std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixels[y * width + x] = Colour(x % 3 ? (y * colours / height + x) % colours : 0);
      for (int strips : {1, 3, 8, 500}) {
        SCOPED_TRACE(::testing::Message() << colours << " colours, " << height << " rows, " << strips << " strips");
        const std::string png = helped.Encode(pixels.data(), width, height, strips);
        EXPECT_EQ(Decoded(png, width, height), pixels);
        EXPECT_EQ(alone.Encode(pixels.data(), width, height, strips), png);
      }
    }
  }
  // Released, the encoder works on alone.
  const std::vector<uint32_t> pixels = Pixels(width, 240, 16);
  const std::string before = helped.Encode(pixels.data(), width, 240);
  helped.Release();
  EXPECT_EQ(helped.Encode(pixels.data(), width, 240), before);
}

}  // namespace
