#include "run/BatchPictures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#if defined(VEXA_HAVE_PNG_WRITER)
#include "picture/RasterPicture.h"
#endif

BatchPictures::~BatchPictures() {
  if (preparing_.joinable()) preparing_.join();
}

Canvas& BatchPictures::RunCanvas() {
  if (WantsPicture(o_)) return recorder_;
  return null_;
}

void BatchPictures::Add(std::string_view ops) {
  if (WantsPicture(o_)) Keep(ops);
}

void BatchPictures::Prepare() {
#if defined(VEXA_HAVE_PNG_WRITER)
  if (!WantsPicture(o_) || o_.svg || preparing_.joinable()) return;
  std::error_code ec;
  if (!std::filesystem::exists(PictureModulePath(programs_), ec)) return;
  preparing_ = std::thread([this] { prepared_ = OpenRasterRenderer(programs_); });
#endif
}

void BatchPictures::Keep(std::string_view ops) {
  pending_.append(ops);
  if (o_.pngEach || pending_.size() < std::max(kPruneFrom, 2 * pruned_)) return;
  pending_ = PruneHiddenOps(pending_);
  pruned_ = pending_.size();
}

bool BatchPictures::Open() {
  if (renderer_ || failed_) return renderer_ != nullptr;
  if (preparing_.joinable()) preparing_.join();
  if (prepared_) {
    renderer_ = std::move(prepared_);
    return true;
  }
  // A build without Qt has no module: it saves no picture, as it always did.
  std::error_code ec;
  if (!std::filesystem::exists(PictureModulePath(programs_), ec)) {
    failed_ = absent_ = true;
    return false;
  }
#if defined(VEXA_HAVE_PNG_WRITER)
  // A PNG alone is drawn without Qt where the glyph cache serves.
  renderer_ = o_.svg ? LoadPictureRenderer(programs_, openError_) : OpenPngRenderer(programs_, openError_);
#else
  renderer_ = LoadPictureRenderer(programs_, openError_);
#endif
  failed_ = !renderer_;
  return !failed_;
}

bool BatchPictures::Render(std::ostream& err) {
  pending_ += recorder_.Take();
  if (!Open()) {
    if (!absent_ && !openErrorShown_) err << "vexa-batch: no picture: " << openError_ << '\n';
    openErrorShown_ = true;
    return false;
  }
  renderer_->Draw(pending_);
  pending_.clear();
  return true;
}

void BatchPictures::AtAcceptedPoint(std::ostream& err) {
  if (!o_.pngEach) return;  // kept until the end (the recorder drops what is hidden)
  if (!Render(err)) return;
  std::error_code ec;
  std::filesystem::create_directories(*o_.pngEach, ec);
  char name[32];
  std::snprintf(name, sizeof name, "step%05d.png", frame_++);
  std::string why;
  if (!renderer_->SavePng(*o_.pngEach / name, why)) err << "vexa-batch: " << why << '\n';
}

bool BatchPictures::SaveFinal(std::ostream& out, std::ostream& err) {
  if (!(o_.png || o_.svg) || absent_) return true;
  // Only the final picture is drawn from here on: what it hides is left out
  // (unless little is left: drawing it costs less than finding it).
  pending_ += recorder_.Take();
  if (pending_.size() >= kPruneFrom) pending_ = PruneHiddenOps(pending_);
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
