/*
 * Saves the plot picture as PNG without Qt while the glyph cache can draw its text, and falls back
 * to the Qt module otherwise. Draw paints on the raster canvas and records the operations; at the
 * first text that fails, the record is replayed in the module, which then takes all later drawing
 * and saving.
 */
#include "picture/RasterPicture.h"

#include "picture/PngWriter.h"

bool RasterPictureRenderer::SavePng(const std::filesystem::path& file, std::string& error) {
  return SavePngFile(encoder_.Encode(canvas_.Pixels(), RasterCanvas::Width, RasterCanvas::Height), file, error);
}

bool RasterPictureRenderer::SaveSvg(const std::filesystem::path& file, std::string& error) {
  error = "the picture drawn without Qt is saved as PNG only: " + file.string();
  return false;
}

void PngPictureRenderer::Draw(std::string_view ops) {
  if (!raster_) {
    if (module_) module_->Draw(ops);
    return;
  }
  if (!DrawRaster(ops)) ToModule();
}

bool PngPictureRenderer::DrawRaster(std::string_view ops) {
  if (!raster_) return false;
  raster_->Draw(ops);
  // Recorded even when a text just failed, so that the replay in ToModule includes these
  // operations too.
  drawn_.append(ops);
  return raster_->Complete();
}

// One way: raster_ stays null afterwards. If the module cannot be loaded, later Draw calls do
// nothing and the saves report moduleError_.
void PngPictureRenderer::ToModule() {
  raster_.reset();
  module_ = LoadPictureRenderer(programs_, moduleError_);
  if (module_) module_->Draw(drawn_);
  drawn_.clear();
  drawn_.shrink_to_fit();
}

bool PngPictureRenderer::SavePng(const std::filesystem::path& file, std::string& error) {
  if (raster_) return raster_->SavePng(file, error);
  if (module_) return module_->SavePng(file, error);
  error = moduleError_;
  return false;
}

bool PngPictureRenderer::SaveSvg(const std::filesystem::path& file, std::string& error) {
  // The raster renderer has no SVG, so even a complete picture moves to the module here, and a
  // later SavePng uses it too.
  if (raster_) ToModule();
  if (module_) return module_->SaveSvg(file, error);
  error = moduleError_;
  return false;
}

std::unique_ptr<PngPictureRenderer> OpenRasterRenderer(const std::filesystem::path& programs) {
  GlyphCache cache;
  std::string why;
  if (!LoadUsableGlyphCache(programs, cache, why)) return nullptr;
  return std::make_unique<PngPictureRenderer>(programs, std::move(cache));
}

std::unique_ptr<PictureRenderer> OpenPngRenderer(const std::filesystem::path& programs,
                                                 std::string& reason) {
  if (auto raster = OpenRasterRenderer(programs)) return raster;
  std::unique_ptr<PictureRenderer> renderer = LoadPictureRenderer(programs, reason);
  // Qt is loaded now: the user's cache drawn anew, so that the next run
  // draws without it (a cache that cannot be written changes nothing here).
  const std::filesystem::path user = UserGlyphCachePath();
  std::string ignored;
  if (renderer && !user.empty()) WriteGlyphCacheWithModule(programs, user, ignored);
  return renderer;
}
