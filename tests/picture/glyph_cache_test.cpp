// The glyph cache file: read back as written, refused whole when it is cut
// short, damaged, of another version or of other fonts (fingerprint), and
// the raster canvas's text from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "picture/GlyphCache.h"
#include "support/TestSupport.h"

namespace {

// Sets (value) or removes (nullptr) the environment variable name.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// name=value while it lives, then as it was.
struct ScopedEnv {
  ScopedEnv(const char* n, const std::string& value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    SetVariable(n, value.c_str());
  }
  ~ScopedEnv() { SetVariable(name, old ? old->c_str() : nullptr); }
  const char* name;
  std::optional<std::string> old;
};

// A cache of one font with two glyphs ('-' of two pixels, ' ' of none),
// fingerprinted for this machine.
GlyphCache SmallCache() {
  GlyphCache cache;
  cache.libraries = {"/no/such/library.so"};
  cache.fontFiles = {"/no/such/font.ttf"};
  cache.fingerprint = FontFingerprint(cache.libraries, cache.fontFiles);
  CachedFont f;
  f.name = "Courier New";
  f.bold = true;
  f.cellHeight = 14;
  f.cellWidth = 8;
  f.ascent = 11;
  f.units = {u' ', u'-'};
  f.masks = {{}, {{1, -4}, {2, -4}}};
  cache.fonts.push_back(f);
  return cache;
}

TEST(GlyphCache, ReadsBackWhatWasWritten) {
  const GlyphCache cache = SmallCache();
  TempDir dir;
  WriteBytes(dir / "g.bin", SerializeGlyphCache(cache));
  GlyphCache read;
  std::string why;
  ASSERT_TRUE(LoadGlyphCache(dir / "g.bin", read, why)) << why;
  // Comparing the serialized bytes covers every field that is written, without an equality
  // operator on the cache.
  EXPECT_EQ(SerializeGlyphCache(read), SerializeGlyphCache(cache));
  const GlyphFontMetrics* font = read.FindFont("Courier New", true, 14);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->cellWidth, 8);
  ASSERT_NE(read.FindGlyph(*font, u'-'), nullptr);
  EXPECT_EQ(read.FindGlyph(*font, u'-')->size(), 2u);
  // A glyph or font that is not held gives null; name, weight and height must all match, with no
  // nearest size.
  EXPECT_EQ(read.FindGlyph(*font, u'x'), nullptr);
  EXPECT_EQ(read.FindFont("Courier New", false, 14), nullptr);
  EXPECT_EQ(read.FindFont("Courier New", true, 13), nullptr);
}

TEST(GlyphCache, RefusesEveryDamagedOrForeignFile) {
  const std::string bytes = SerializeGlyphCache(SmallCache());
  GlyphCache read;
  std::string why;
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(ParseGlyphCache(bytes.substr(0, n), read, why)) << "cut to " << n;
  EXPECT_FALSE(ParseGlyphCache(bytes + '\0', read, why));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string damaged = bytes;
    damaged[i] ^= 0x10;
    EXPECT_FALSE(ParseGlyphCache(damaged, read, why)) << "byte " << i;
  }

  GlyphCache other = SmallCache();
  other.fingerprint ^= 1;
  // The next version, with the checksum (FNV-1a of the bytes before it) mended.
  std::string newer = bytes;
  newer[8] = static_cast<char>(kGlyphCacheVersion + 1);
  uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i + 8 < newer.size(); ++i) h = (h ^ static_cast<unsigned char>(newer[i])) * 0x100000001b3ull;
  for (int i = 0; i < 8; ++i) newer[newer.size() - 8 + i] = static_cast<char>(h >> (8 * i));
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } files[] = {
      {"another fingerprint", SerializeGlyphCache(other), "changed"},
      {"garbage", std::string(4000, 'x'), "not a glyph cache"},
      {"cut short", bytes.substr(0, bytes.size() - 1), "damaged"},
      {"another version", newer, "another version"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    WriteBytes(dir / "g.bin", f.bytes);
    EXPECT_FALSE(LoadGlyphCache(dir / "g.bin", read, why));
    EXPECT_NE(why.find(f.reason), std::string::npos) << why;
    EXPECT_TRUE(read.fonts.empty());
  }
  EXPECT_FALSE(LoadGlyphCache(dir / "none.bin", read, why));
  EXPECT_FALSE(LoadGlyphCache(dir.path(), read, why));  // a folder
}

// The fingerprint sees a library or a font file that changed (size or time),
// and not fontconfig's caches, which fc-cache rewrites when any font package
// is installed.
TEST(GlyphCache, FingerprintFollowsTheLibrariesAndFontFilesNotFontconfigsCaches) {
  TempDir dir;
  WriteBytes(dir / "lib.so", "one");
  WriteBytes(dir / "font.ttf", "glyphs");
  const std::vector<std::string> libs = {(dir / "lib.so").string()};
  const std::vector<std::string> fonts = {(dir / "font.ttf").string()};
  const uint64_t before = FontFingerprint(libs, fonts);
  EXPECT_EQ(FontFingerprint(libs, fonts), before);
  EXPECT_NE(FontFingerprint(fonts, libs), before);  // a library is not a font
  WriteBytes(dir / "lib.so", "other");
  const uint64_t newLib = FontFingerprint(libs, fonts);
  EXPECT_NE(newLib, before);
  WriteBytes(dir / "font.ttf", "other glyphs");
  EXPECT_NE(FontFingerprint(libs, fonts), newLib);

  // The user's fontconfig cache, rewritten: the same fingerprint.
  ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").string());
  fs::create_directories(dir / "cache" / "fontconfig");
  const uint64_t fixed = FontFingerprint(libs, fonts);
  WriteBytes(dir / "cache" / "fontconfig" / "0123-le64.cache-8", "rewritten by fc-cache");
  EXPECT_EQ(FontFingerprint(libs, fonts), fixed);
}

TEST(GlyphCache, RasterCanvasDrawsItsGlyphsInOpaqueCells) {
  const GlyphCache cache = SmallCache();
  RasterCanvas c(&cache);
  c.SetFont("Courier New", true, 14);
  c.SetBrushColor({0, 0, 255});
  c.SetFontColor({255, 0, 0});
  c.TextOut(10, 20, " -");
  EXPECT_TRUE(c.TextComplete());
  const auto at = [&](int x, int y) { return c.Pixels()[y * RasterCanvas::Width + x]; };
  const uint32_t blue = 0xff0000ffu, red = 0xffff0000u, white = 0xffffffffu;
  // The two cells cover x 10 to 25 and y 20 to 33; the loop goes one pixel further on each side to
  // catch drawing outside them.
  for (int y = 19; y <= 34; ++y)
    for (int x = 9; x <= 26; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool cell = x >= 10 && x < 26 && y >= 20 && y < 34;
      // The dash is in the second cell, from x = 10 + 8 = 18, with its baseline at y = 20 + 11 =
      // 31, so its pixels are (19, 27) and (20, 27).
      const bool dash = y == 20 + 11 - 4 && (x == 18 + 1 || x == 18 + 2);
      EXPECT_EQ(at(x, y), dash ? red : cell ? blue : white);
    }
  c.TextOut(10, 40, "-x");  // 'x' is not in the cache
  EXPECT_FALSE(c.TextComplete());
}

}  // namespace
