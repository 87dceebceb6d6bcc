#include "run/BatchPictures.h"

#include <cstdio>
#include <filesystem>

#if defined(VEXA_HAVE_PNG_WRITER)
#include "picture/RasterPicture.h"
#endif

BatchPictures::~BatchPictures() = default;

Canvas& BatchPictures::RunCanvas() {
  if (WantsPicture(o_)) return recorder_;
  return null_;
}

void BatchPictures::Add(std::string_view ops) {
  if (WantsPicture(o_)) pending_.append(ops);
}

bool BatchPictures::Render(std::ostream& err) {
  pending_ += recorder_.Take();
  if (failed_) return false;
  if (!renderer_) {
    // A build without Qt has no module: it saves no picture, as it always did.
    std::error_code ec;
    if (!std::filesystem::exists(PictureModulePath(programs_), ec)) {
      failed_ = absent_ = true;
      return false;
    }
    std::string why;
#if defined(VEXA_HAVE_PNG_WRITER)
    // A PNG alone is drawn without Qt where the glyph cache serves.
    renderer_ = o_.svg ? LoadPictureRenderer(programs_, why) : OpenPngRenderer(programs_, why);
#else
    renderer_ = LoadPictureRenderer(programs_, why);
#endif
    if (!renderer_) {
      failed_ = true;
      err << "vexa-batch: no picture: " << why << '\n';
      return false;
    }
  }
  renderer_->Draw(pending_);
  pending_.clear();
  return true;
}

void BatchPictures::AtAcceptedPoint(std::ostream& err) {
  if (!o_.pngEach || !Render(err)) return;
  std::error_code ec;
  std::filesystem::create_directories(*o_.pngEach, ec);
  char name[32];
  std::snprintf(name, sizeof name, "step%05d.png", frame_++);
  std::string why;
  if (!renderer_->SavePng(*o_.pngEach / name, why)) err << "vexa-batch: " << why << '\n';
}

bool BatchPictures::SaveFinal(std::ostream& out, std::ostream& err) {
  if (!(o_.png || o_.svg) || absent_) return true;
  // Only the final picture is drawn from here on: what it hides is left out.
  pending_ += recorder_.Take();
  pending_ = PruneHiddenOps(pending_);
  if (!Render(err)) return absent_;
  auto shown = [](const std::filesystem::path& f) {
    return std::filesystem::absolute(f).lexically_normal().string();
  };
  std::string why;
  bool saved = true;
  if (o_.png) {
    if (renderer_->SavePng(*o_.png, why))
      out << "Picture: " << shown(*o_.png) << '\n';
    else
      saved = false;
  }
  if (saved && o_.svg) {
    if (renderer_->SaveSvg(*o_.svg, why))
      out << "SVG: " << shown(*o_.svg) << '\n';
    else
      saved = false;
  }
  if (!saved) err << "vexa-batch: " << why << "\nvexa-batch: the result files are complete all the same\n";
  return saved;
}
