// vexa-glyphs: draws the glyph cache (picture/GlyphCache.h) of the pictures'
// fonts into FILE; run by the build under QT_QPA_PLATFORM=offscreen.
//   vexa-glyphs FILE            draws it
//   vexa-glyphs --refresh FILE  draws it only when FILE cannot be used (the
//                               fonts or Qt changed, or it is damaged)
#include <QGuiApplication>
#include <cstring>
#include <iostream>

#include "picture/qt/GlyphRender.h"
#include "platform/Error.h"
#include "platform/FileIo.h"

int main(int argc, char** argv) {
  const bool refresh = argc == 3 && std::strcmp(argv[1], "--refresh") == 0;
  if (argc != 2 && !refresh) {
    std::cerr << "usage: vexa-glyphs [--refresh] FILE\n";
    return 2;
  }
  const std::filesystem::path file = argv[argc - 1];
  GlyphCache current;
  std::string why;
  if (refresh && LoadGlyphCache(file, current, why)) return 0;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const GlyphCache cache = RenderGlyphCache(PictureFonts(), CachedCharacters());
  try {
    WriteFileReplacing(file, SerializeGlyphCache(cache), file.string());
  } catch (const VexaError& e) {
    std::cerr << "vexa-glyphs: " << e.what() << '\n';
    return 1;
  }
  std::size_t glyphs = 0;
  for (const CachedFont& f : cache.fonts) glyphs += f.units.size();
  std::cout << "vexa-glyphs: " << glyphs << " glyphs of " << cache.fonts.size() << " fonts in " << file.string()
            << '\n';
  return 0;
}
