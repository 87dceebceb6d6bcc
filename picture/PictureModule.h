// The plot picture of a run without a window: a renderer that draws the
// recorded canvas operations (picture/CanvasOps.h) on the 792 x 573 picture
// and saves it as PNG or SVG. It lives in the loadable module "vexa-picture"
// beside the program, which brings Qt's GUI libraries with it, so that a run
// that asks for no picture never loads them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "picture/vexa_picture_module.h"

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

// The module's entry point and its table of C functions
// (picture/vexa_picture_module.h): a renderer made by LoadPictureRenderer
// calls them, so that no object of this side's C++ library reaches the
// module's (the programs link their own copy of it).

// A file name as the module's functions take it (UTF-8 bytes), and back.
std::string PictureModuleFileText(const std::filesystem::path& file);
std::filesystem::path PathFromPictureModuleText(const char* text, std::size_t len);
// The reason a function of the module passes, kept here.
struct PictureModuleReason {
  PictureModuleReason() : sink{&text, [](void* to, const char* s, std::size_t n) {
                                 static_cast<std::string*>(to)->assign(s, n);
                               }} {}
  PictureModuleReason(const PictureModuleReason&) = delete;
  PictureModuleReason& operator=(const PictureModuleReason&) = delete;
  std::string text;
  VexaPictureError sink;
};
// Passes text to a failing function's error (when there is one).
void SetPictureModuleError(const VexaPictureError* error, std::string_view text);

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
