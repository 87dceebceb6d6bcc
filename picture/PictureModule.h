// The plot picture of a run without a window: a renderer that draws the
// recorded canvas operations (picture/CanvasOps.h) on the 792 x 573 picture
// and saves it as PNG or SVG. It lives in the loadable module "vexa-picture"
// beside the program, which brings Qt's GUI libraries with it, so that a run
// that asks for no picture never loads them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class PictureRenderer {
 public:
  virtual ~PictureRenderer() = default;
  // Draws these operations (those of the picture after the ones drawn before).
  virtual void Draw(std::string_view ops) = 0;
  // The picture drawn so far, pixel for pixel, as PNG.
  virtual bool SavePng(const std::filesystem::path& file, std::string& error) = 0;
  // The same picture as SVG (lines, rectangles and text as vectors).
  virtual bool SaveSvg(const std::filesystem::path& file, std::string& error) = 0;
};

// Version of the module's interface; the module refuses another.
constexpr int kPictureModuleVersion = 1;
// The entry point of the module.
extern "C" using VexaPictureFactoryFn = PictureRenderer* (*)(int version);
constexpr const char* kPictureFactory = "VexaCreatePictureRenderer";

// Its second entry point: draws the glyph cache of this machine's fonts as
// vexa-glyphs does (picture/GlyphCache.h) and writes it to file, which
// replaces an older one at once (a temporary file renamed over it, so that
// runs at the same time each see a whole file); 0 when it did, else -1 with
// the reason in error[0..size-1].
extern "C" using VexaGlyphCacheWriterFn = int (*)(int version, const char* file, char* error,
                                                 int size);
constexpr const char* kGlyphCacheWriter = "VexaWriteGlyphCache";

// The module's file: in programs (the folder of vexa-batch and vexa-worker),
// else in ../lib/vexa from there.
std::filesystem::path PictureModulePath(const std::filesystem::path& programs);
// Loads the module (once per process; it stays loaded) and makes a
// renderer; nullptr with the reason when it cannot.
std::unique_ptr<PictureRenderer> LoadPictureRenderer(const std::filesystem::path& programs,
                                                     std::string& reason);
// Loads the module and has it write the glyph cache to file (its folders
// made first); false, with the reason, when it could not.
bool WriteGlyphCacheWithModule(const std::filesystem::path& programs,
                               const std::filesystem::path& file, std::string& reason);
