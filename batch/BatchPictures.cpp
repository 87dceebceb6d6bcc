#include "batch/BatchPictures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#if defined(VEXA_HAVE_PNG_WRITER)
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "picture/RasterPicture.h"

// The thread that draws the final PNG while the run goes on: the renderer
// without Qt made first, then each batch of operations drawn as it comes.
// Without the glyph cache it draws nothing; from the first text the cache
// lacks, the renderer keeps what it was given for the Qt module, and the
// later batches are left undrawn; both are finished at the end, on the
// caller's thread.
struct BatchPictures::Painter {
  explicit Painter(const std::filesystem::path& programs) {
    thread = std::thread([this, programs] { Run(programs); });
  }
  ~Painter() {
    std::string ignored;
    Finish(ignored);
  }

  void Add(std::string ops) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(std::move(ops));
    }
    changed.notify_one();
  }

  // Waits until everything added is drawn, and then, when it all was and
  // saveTo is given, saved as PNG to *saveTo (saved true, or false with
  // saveError; untouched when not tried). Returns the renderer (nullptr
  // without the glyph cache) and in undrawn the operations it did not draw.
  std::unique_ptr<PngPictureRenderer> Finish(std::string& undrawn, const std::filesystem::path* saveTo = nullptr,
                                             std::optional<bool>* saved = nullptr, std::string* saveError = nullptr) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closing = true;
      if (saveTo) save = {saveTo, saved, saveError};
    }
    changed.notify_one();
    if (thread.joinable()) thread.join();
    undrawn = std::move(left);
    return std::move(renderer);
  }

 private:
  void Run(const std::filesystem::path& programs) {
    std::unique_ptr<PngPictureRenderer> r = OpenRasterRenderer(programs);
    bool drawing = r != nullptr;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return closing || !queue.empty(); });
      if (queue.empty()) break;
      std::string ops = std::move(queue.front());
      queue.pop_front();
      if (!drawing) {
        left += ops;
        continue;
      }
      lock.unlock();
      drawing = r->DrawRaster(ops);
      lock.lock();
    }
    if (drawing && save.file) {
      *save.saved = r->SavePng(*save.file, *save.error);
      r->ReleaseEncoder();  // its threads end while the worker does
    }
    renderer = std::move(r);
  }

  struct Save {
    const std::filesystem::path* file = nullptr;
    std::optional<bool>* saved = nullptr;
    std::string* error = nullptr;
  } save;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> queue;
  bool closing = false;
  std::string left;
  std::unique_ptr<PngPictureRenderer> renderer;
  std::thread thread;
};
#else
struct BatchPictures::Painter {};
#endif

BatchPictures::BatchPictures(const BatchOptions& o, std::filesystem::path programs)
    : o_(o), programs_(std::move(programs)), recorder_(OnlyFinalPicture(o)) {}

BatchPictures::~BatchPictures() = default;

Canvas& BatchPictures::RunCanvas() {
  if (WantsPicture(o_)) return recorder_;
  return null_;
}

void BatchPictures::Add(std::string_view ops) {
  if (WantsPicture(o_)) Keep(ops);
}

void BatchPictures::Prepare() {
#if defined(VEXA_HAVE_PNG_WRITER)
  if (!OnlyFinalPicture(o_) || o_.svg || painter_) return;
  std::error_code ec;
  if (!std::filesystem::exists(PictureModulePath(programs_), ec)) return;
  painter_ = std::make_unique<Painter>(programs_);
#endif
}

void BatchPictures::Keep(std::string_view ops) {
#if defined(VEXA_HAVE_PNG_WRITER)
  if (painter_) {
    painter_->Add(std::string(ops));
    return;
  }
#endif
  pending_.append(ops);
  if (o_.pngEach || pending_.size() < std::max(kPruneFrom, 2 * pruned_)) return;
  pending_ = PruneHiddenOps(pending_);
  pruned_ = pending_.size();
}

bool BatchPictures::Open() {
  if (renderer_ || failed_) return renderer_ != nullptr;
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
  if (!o_.pngEach || eachFailed_) return;  // kept until the end (the recorder drops what is hidden)
  if (!Render(err)) return;
  std::error_code ec;
  std::filesystem::create_directories(*o_.pngEach, ec);
  if (ec) {
    err << "vexa-batch: cannot create the folder " << o_.pngEach->string() << " of --png-each: " << ec.message()
        << "\nvexa-batch: no further pictures per point are saved\n";
    eachFailed_ = true;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "step%05d.png", frame_++);
  std::string why;
  if (!renderer_->SavePng(*o_.pngEach / name, why)) {
    // One failure is said once: the next picture would fail alike.
    err << "vexa-batch: " << why << "\nvexa-batch: no further pictures per point are saved\n";
    eachFailed_ = true;
  }
}

bool BatchPictures::SaveFinal(std::ostream& out, std::ostream& err) {
  if (!(o_.png || o_.svg) || absent_) return !eachFailed_;
  std::string why;
  std::optional<bool> pngSaved;  // by the painter, which saves what it drew whole
  pending_ += recorder_.Take();
#if defined(VEXA_HAVE_PNG_WRITER)
  if (painter_) {
    // What the painter drew is in its renderer; the rest is drawn below.
    painter_->Add(std::move(pending_));
    std::string undrawn;
    std::unique_ptr<PngPictureRenderer> drawn = painter_->Finish(undrawn, &*o_.png, &pngSaved, &why);
    painter_.reset();
    if (drawn) renderer_ = std::move(drawn);
    pending_ = std::move(undrawn);
    drawnDuringRun_ = pngSaved.has_value();
  }
#endif
  if (!pngSaved) {
    // Only the final picture is drawn from here on: what it hides is left
    // out (unless little is left: drawing it costs less than finding it).
    if (pending_.size() >= kPruneFrom) pending_ = PruneHiddenOps(pending_);
    if (!Render(err)) return absent_;
  }
  auto shown = [](const std::filesystem::path& f) {
    return std::filesystem::absolute(f).lexically_normal().string();
  };
  bool saved = true;
  if (o_.png) {
    if (pngSaved ? *pngSaved : renderer_->SavePng(*o_.png, why))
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
  return saved && !eachFailed_;
}

const char* BatchPictures::DrawnBy() const {
  if (!renderer_) return "not drawn";
#if defined(VEXA_HAVE_PNG_WRITER)
  if (const auto* png = dynamic_cast<const PngPictureRenderer*>(renderer_.get()); png && !png->DrawsWithQt())
    return drawnDuringRun_ ? "drawn from the glyph cache during the run" : "drawn from the glyph cache";
#endif
  return "drawn by the picture module";
}
