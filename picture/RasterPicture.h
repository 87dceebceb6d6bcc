// The PNG picture of vexa-batch without Qt: the recorded canvas operations
// drawn on RasterCanvas with the text from the glyph cache
// (picture/GlyphCache.h) and saved by the PNG writer (picture/PngWriter.h),
// pixel for pixel the picture the Qt module draws. A picture whose text the
// cache cannot draw (a font or character it lacks) is handed, with all that
// was drawn, to the Qt module, so that it is always the plot's picture.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "picture/GlyphCache.h"
#include "picture/PictureModule.h"
#include "picture/PngWriter.h"
#include "picture/RasterCanvas.h"
#include "picture/CanvasOps.h"

// Draws on RasterCanvas with the glyphs of a cache; saves no SVG. Its PNG
// encoder's threads are started with it, while the picture is drawn.
class RasterPictureRenderer : public PictureRenderer {
 public:
  explicit RasterPictureRenderer(GlyphCache cache) : cache_(std::move(cache)) {}
  RasterPictureRenderer(const RasterPictureRenderer&) = delete;  // the canvas points to the cache
  RasterPictureRenderer& operator=(const RasterPictureRenderer&) = delete;

  void Draw(std::string_view ops) override { ReplayCanvasOps(ops, canvas_); }
  bool SavePng(const std::filesystem::path& file, std::string& error) override;
  bool SaveSvg(const std::filesystem::path& file, std::string& error) override;
  // Whether every text drawn so far came from the cache.
  bool Complete() const { return canvas_.TextComplete(); }
  const RasterCanvas& Picture() const { return canvas_; }
  // No more PNG to come: the encoder's threads end now (PngEncoder::Release).
  void ReleaseEncoder() { encoder_.Release(); }

 private:
  GlyphCache cache_;
  RasterCanvas canvas_{&cache_};
  PngEncoder encoder_;
};

// The renderer of a picture saved as PNG only: RasterPictureRenderer while
// the cache draws every text; from the first text it does not, the Qt
// module's renderer, which draws everything again from the start.
class PngPictureRenderer : public PictureRenderer {
 public:
  PngPictureRenderer(std::filesystem::path programs, GlyphCache cache)
      : programs_(std::move(programs)), raster_(std::make_unique<RasterPictureRenderer>(std::move(cache))) {}

  void Draw(std::string_view ops) override;
  // Draws ops without the glyph cache's fallback: false once a text could not
  // be drawn (then the next Draw hands everything to the Qt module). Loads no
  // Qt, so it may run on any thread.
  bool DrawRaster(std::string_view ops);
  bool SavePng(const std::filesystem::path& file, std::string& error) override;
  bool SaveSvg(const std::filesystem::path& file, std::string& error) override;
  // Whether the picture went to the Qt module.
  bool DrawsWithQt() const { return !raster_; }
  // No more PNG to come (RasterPictureRenderer::ReleaseEncoder).
  void ReleaseEncoder() {
    if (raster_) raster_->ReleaseEncoder();
  }

 private:
  void ToModule();  // hands what was drawn to the module

  std::filesystem::path programs_;
  std::unique_ptr<RasterPictureRenderer> raster_;
  std::string drawn_;  // the operations drawn by raster_
  std::unique_ptr<PictureRenderer> module_;
  std::string moduleError_;
};

// PngPictureRenderer when the glyph cache of programs (GlyphCachePath) can
// be used, else nullptr. Loads no Qt, so it may run on any thread.
std::unique_ptr<PngPictureRenderer> OpenRasterRenderer(const std::filesystem::path& programs);
// The renderer for a picture saved as PNG only: OpenRasterRenderer, else the
// picture module's (LoadPictureRenderer); nullptr, with the reason, when
// neither.
std::unique_ptr<PictureRenderer> OpenPngRenderer(const std::filesystem::path& programs,
                                                 std::string& reason);
