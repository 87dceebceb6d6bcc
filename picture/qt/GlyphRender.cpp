/*
 * Turns characters into pixel masks by drawing them on an off-screen canvas and reading the bitmap
 * back. RenderGlyphCache runs RenderGlyphFont for each font, which draws a character twice through
 * Mask and keeps it if both masks agree. The libraries and font files of the process are listed
 * after that, and the fingerprint is taken from these lists. On systems other than Linux both
 * lists come back empty.
 */
#include "picture/qt/GlyphRender.h"

#include <QFontMetrics>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Cp1251.h"
#include "plot/qt/QtCanvas.h"

#if defined(__linux__)
#include <link.h>
#endif

namespace {

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kTeal{0, 128, 128}, kYellow{255, 255, 0};

// The pixels that differ from the background in the square of side 2r
// around the origin of unit drawn at (x, y) in fg on bg; nullopt when one of
// them is not fg or lies on the square's edge.
std::optional<std::vector<GlyphPixel>> Mask(QtCanvas& canvas, const PlotFont& font, char16_t unit, int x,
                                            int y, int r, Rgb fg, Rgb bg) {
  // TextOut takes the top of the cell, while mask offsets count from the baseline, hence the added
  // ascent.
  const int ox = x, oy = y + font.ascent;
  // Pen and brush share the background colour, so neither the outline nor the cell fill of TextOut
  // shows up as glyph pixels.
  canvas.SetPenColor(bg);
  canvas.SetBrushColor(bg);
  canvas.SetPenWidth(1);
  canvas.Rectangle(ox - r, oy - r, ox + r, oy + r);
  canvas.SetFontColor(fg);
  canvas.TextOut(x, y, QString(QChar(unit)).toStdString());
  const uint32_t back = RasterCanvas::Pixel(bg), front = RasterCanvas::Pixel(fg);
  std::vector<GlyphPixel> mask;
  // Row by row, left to right: equal shapes give equal vectors, which the comparison in
  // RenderGlyphFont relies on.
  for (int py = oy - r; py < oy + r; ++py)
    for (int px = ox - r; px < ox + r; ++px) {
      // Forcing the top byte to 0xff keeps whatever the bitmap holds there out of the comparisons.
      const uint32_t p = canvas.Pixels()[static_cast<std::size_t>(py) * RasterCanvas::Width + px] | 0xff000000u;
      if (p == back) continue;
      // A pixel on the border may mean the glyph goes on outside. With r = 64 the offsets run from
      // -64 to 63, and a glyph pixel at either end rejects the character.
      if (p != front || px == ox - r || py == oy - r || px == ox + r - 1 || py == oy + r - 1) return std::nullopt;
      mask.push_back({static_cast<int16_t>(px - ox), static_cast<int16_t>(py - oy)});
    }
  // May be empty: a blank such as the space yields a mask without pixels, which is a valid result
  // and not nullopt.
  return mask;
}

}  // namespace

std::vector<GlyphFontKey> PictureFonts() { return {{"Courier New", true, 14}, {"Arial", false, 12}}; }

std::u16string CachedCharacters() {
  std::u16string units;
  for (char16_t c = 0x20; c < 0x7f; ++c) units += c;
  for (char16_t c = 0xa0; c <= 0xff; ++c) units += c;
  for (char16_t c = 0x400; c <= 0x45f; ++c) units += c;
  for (int b = 0x80; b <= 0xff; ++b) {
    const QString s = QString::fromStdString(Cp1251ToUtf8(std::string(1, static_cast<char>(b))));
    // Bytes that do not decode to exactly one UTF-16 unit are passed over.
    if (s.size() == 1) units += static_cast<char16_t>(s[0].unicode());
  }
  // The code page repeats characters of the ranges above (byte 0xC0 is U+0410), and unique drops
  // only neighbours, so the sort must come first.
  std::sort(units.begin(), units.end());
  units.erase(std::unique(units.begin(), units.end()), units.end());
  return units;
}

CachedFont RenderGlyphFont(const GlyphFontKey& key, const std::u16string& units) {
  const PlotFont font = ResolvePlotFont(key.name, key.bold, key.cellHeight);
  CachedFont cached;
  cached.name = key.name;
  cached.bold = key.bold;
  cached.cellHeight = key.cellHeight;
  cached.cellWidth = font.cellWidth;
  cached.ascent = font.ascent;
  const QFontMetrics metrics(font.font);
  // Room for a glyph several cells wide and high, inside the picture.
  const int r = std::min(4 * std::max(key.cellHeight, font.cellWidth) + 8, RasterCanvas::Height / 4);
  auto canvas = std::make_unique<QtCanvas>();
  // Must be the key that font was resolved from, since Mask places the origin by font.ascent.
  canvas->SetFont(key.name, key.bold, key.cellHeight);
  for (char16_t unit : units) {
    if (QChar(unit).isSurrogate() || !metrics.inFontUcs4(unit)) continue;
    const auto a = Mask(*canvas, font, unit, RasterCanvas::Width / 4, RasterCanvas::Height / 4, r, kBlack, kWhite);
    const auto b = Mask(*canvas, font, unit, RasterCanvas::Width / 2 + 1, RasterCanvas::Height / 2 + 3, r,
                        kYellow, kTeal);
    if (!a || !b || *a != *b) continue;
    // units and masks grow together: masks[i] belongs to units[i].
    cached.units.push_back(unit);
    cached.masks.push_back(*a);
  }
  return cached;
}

GlyphCache RenderGlyphCache(const std::vector<GlyphFontKey>& fonts, const std::u16string& units) {
  GlyphCache cache;
  for (const GlyphFontKey& f : fonts) cache.fonts.push_back(RenderGlyphFont(f, units));
  // After the drawing: the libraries and font files are those Qt used. A
  // task's model (its plug-in, the equations module), loaded when the cache
  // is drawn in a run, has no part in the glyphs.
  for (std::string& lib : LoadedLibraries()) {
    const std::string name = std::filesystem::path(lib).filename().string();
    // rfind at position 0 tests for a prefix: Special.so is left out, libSpecial.so stays.
    if (name.rfind("Special.", 0) != 0 && name.rfind("vexa-equations.", 0) != 0)
      cache.libraries.push_back(std::move(lib));
  }
  cache.fontFiles = OpenFontFiles();
  cache.fingerprint = FontFingerprint(cache.libraries, cache.fontFiles);
  return cache;
}

std::vector<std::string> OpenFontFiles() {
  std::vector<std::string> files;
#if defined(__linux__)
  std::ifstream maps("/proc/self/maps");
  static const char* const kSuffixes[] = {".ttf", ".ttc", ".otf", ".otc", ".pfa", ".pfb",
                                          ".pcf", ".pcf.gz", ".bdf", ".woff", ".woff2", ".dfont"};
  for (std::string line; std::getline(maps, line);) {
    // Mappings without a file have no slash in their line; for the others the path runs from the
    // first slash to the end.
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* suffix : kSuffixes) {
      const std::size_t n = std::strlen(suffix);
      // Only the lower-case copy is compared, so A.TTF matches .ttf but is listed in its own
      // spelling.
      if (lower.size() > n && lower.compare(lower.size() - n, n, suffix) == 0) {
        files.push_back(path);
        break;
      }
    }
  }
#endif
  // A file mapped in several segments has a line for each, so duplicates are normal here.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

std::vector<std::string> LoadedLibraries() {
  std::vector<std::string> files;
#if defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        // The main program is reported with an empty name and the kernel's virtual library without
        // a path; the slash test drops both. Returning 0 keeps the iteration going.
        if (name.find('/') != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &files);
#endif
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}
