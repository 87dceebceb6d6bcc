// The glyph cache: the plot's text glyphs as Qt draws them on QtCanvas
// (non-anti-aliased, so each glyph is a fixed set of pixels around its
// origin), rendered once at build time by vexa-glyphs (picture/qt) into the
// file vexa-glyphs.bin beside the picture module, so that vexa-batch draws a
// PNG picture without loading Qt and its fonts (picture/RasterPicture.h).
//
// The glyphs are Qt's only as long as what decided them is unchanged. The
// file therefore carries a fingerprint, FontFingerprint, and is used only
// when the fingerprint of the machine as it is now is the same. It hashes
// (FNV-1a, 64 bits), without calling fontconfig or Qt:
//  - the size and modification time of every shared library the tool had
//    loaded when it drew (Qt, its platform plug-in, FreeType, fontconfig,
//    HarfBuzz, ...; their paths are in the file) and of every font file Qt
//    had opened for it (the resolved fonts, fallbacks included; their paths
//    are in the file too);
//  - the fontconfig configuration: fonts.conf, every entry of conf.d (with
//    the file it links to) and local.conf in FONTCONFIG_PATH or /etc/fonts,
//    FONTCONFIG_FILE, and the user's fonts.conf and conf.d;
//  - every directory under the font directories (a font added or removed,
//    which might win fontconfig's match, changes its directory's time);
//  (the user's files by role, not by path: another home folder without
//  fonts or fontconfig files of its own changes nothing);
//  - the environment that changes how Qt finds and draws fonts (FONTCONFIG_*,
//    the QT_* of platform, plug-ins, scaling and fonts, LD_LIBRARY_PATH,
//    LD_PRELOAD), QT_QPA_PLATFORM counted as "offscreen" when unset, as the
//    picture module sets it then.
// fontconfig's own caches are not in it: fc-cache rewrites them whenever a
// font package is installed, and they only mirror the files above.
// Only glyphs of a font's own (no glyph of a fallback font, which the locale
// could choose) are in the cache; a text that needs another glyph is drawn
// by Qt.
//
// A program uses the cache in the user's cache folder (UserGlyphCachePath)
// when it serves, else the one installed beside the picture module. When
// neither does, the picture is drawn by the Qt module, which then draws the
// cache anew into the user's folder (RefreshUserGlyphCache), so that the
// next run draws without Qt again.
//
// The file (integers little-endian):
//   "VEXAGLYF", u32 version, u64 fingerprint,
//   u32 libraries, each u16 length + path,
//   u32 font files, each u16 length + path,
//   u32 fonts, each: u16 length + name, u8 bold, u16 cell height,
//     u16 cell width, i16 ascent, u32 glyphs, each: u16 UTF-16 unit
//     (increasing), u16 pixels, each i16 dx, i16 dy;
//   u64 FNV-1a of all bytes before it.
// A file that is not exactly that (short, long, damaged, of another version)
// is refused as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "picture/RasterCanvas.h"

inline constexpr uint32_t kGlyphCacheVersion = 2;
// The largest cache file read.
inline constexpr std::size_t kGlyphCacheMaxBytes = std::size_t(16) << 20;

struct CachedFont : GlyphFontMetrics {
  std::string name;  // as SetFont names it ("Courier New")
  bool bold = false;
  int cellHeight = 14;
  std::vector<char16_t> units;                 // increasing
  std::vector<std::vector<GlyphPixel>> masks;  // masks[i]: the glyph of units[i]
};

class GlyphCache : public GlyphSource {
 public:
  const GlyphFontMetrics* FindFont(const std::string& name, bool bold, int cellHeight) const override;
  const std::vector<GlyphPixel>* FindGlyph(const GlyphFontMetrics& font, char16_t unit) const override;

  uint64_t fingerprint = 0;
  std::vector<std::string> libraries;  // the files of the libraries that drew the glyphs
  std::vector<std::string> fontFiles;  // the font files they drew them from
  std::vector<CachedFont> fonts;
};

// The file's bytes of cache.
std::string SerializeGlyphCache(const GlyphCache& cache);
// cache from the file's bytes; false, with the reason, for bytes that are not
// a whole, undamaged cache of this version.
bool ParseGlyphCache(std::string_view bytes, GlyphCache& cache, std::string& reason);
// The fingerprint of the fonts as Qt would find them now (see above).
uint64_t FontFingerprint(const std::vector<std::string>& libraries,
                         const std::vector<std::string>& fontFiles);
// Reads and parses file and compares its fingerprint with the machine's;
// false, with the reason, when the cache cannot be used.
bool LoadGlyphCache(const std::filesystem::path& file, GlyphCache& cache, std::string& reason);
// The cache file beside the picture module of programs (PictureModulePath).
std::filesystem::path GlyphCachePath(const std::filesystem::path& programs);
// The cache file in the user's cache folder: $XDG_CACHE_HOME/vexa, else
// $HOME/.cache/vexa; empty without either.
std::filesystem::path UserGlyphCachePath();
// LoadGlyphCache of the user's cache file, else of the one of programs;
// false, with the reason of the installed one, when neither serves.
bool LoadUsableGlyphCache(const std::filesystem::path& programs, GlyphCache& cache,
                          std::string& reason);
