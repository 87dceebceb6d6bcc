// Drawing the glyph cache (picture/GlyphCache.h) with Qt: each character
// drawn alone by QtCanvas::TextOut, exactly as the plot draws it, the pixels
// it changed read back as its mask. Needs a QGuiApplication.
#pragma once

#include <string>
#include <vector>

#include "picture/GlyphCache.h"

struct GlyphFontKey {
  std::string name;
  bool bold = false;
  int cellHeight = 14;
};

// The fonts of the pictures: the plot's text (plot/Frame.cpp) and the fold
// picture's (picture/FoldPicture.cpp).
std::vector<GlyphFontKey> PictureFonts();
// The characters cached: printable ASCII, the Latin-1 supplement, Cyrillic
// U+0400..U+045F and what else code page 1251 holds (the task files' texts).
std::u16string CachedCharacters();

// The glyphs of units in font. A character is left out when the font itself
// has none for it (Qt would draw another font's), when its pixels are not
// all in the font colour (anti-aliased or coloured), when it reaches the edge
// of the area it is drawn in, or when drawn elsewhere or in other colours it
// covers other pixels.
CachedFont RenderGlyphFont(const GlyphFontKey& font, const std::u16string& units);
// The cache of those fonts and characters, with the fingerprint of this
// process's libraries and fonts (FontFingerprint).
GlyphCache RenderGlyphCache(const std::vector<GlyphFontKey>& fonts, const std::u16string& units);
// The files of the shared libraries loaded in this process.
std::vector<std::string> LoadedLibraries();
// The font files this process has mapped (FreeType maps each font it opens;
// /proc/self/maps, Linux only), sorted.
std::vector<std::string> OpenFontFiles();
