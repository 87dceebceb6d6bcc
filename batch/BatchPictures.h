// The pictures of a vexa-batch run: the drawing kept as recorded canvas
// operations while the run goes on, drawn only where a picture is saved: per
// accepted point for --png-each, once at the end for --png and --svg. PNG
// pictures alone are drawn without Qt from the glyph cache
// (picture/RasterPicture.h), else by the picture module
// (picture/PictureModule.h). A run that saves no picture neither draws nor
// loads the module; a build without the module saves no picture.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "picture/PictureModule.h"
#include "batch/Batch.h"
#include "picture/CanvasOps.h"

class BatchPictures {
 public:
  // programs: the folder of the picture module (that of vexa-batch).
  BatchPictures(const BatchOptions& o, std::filesystem::path programs);
  ~BatchPictures();

  // The canvas of a run in this process: NullCanvas when no picture is saved.
  Canvas& RunCanvas();
  // For a run that saves a PNG at its end only: starts drawing it while the
  // run goes on, on a thread of its own (the glyph cache read, the picture
  // cleared, then what the worker sends drawn as it comes), so that the end
  // of the run waits for little. What fails is found and said at the end;
  // Qt (for an SVG, without the glyph cache, or for a text the cache lacks)
  // starts only then, on this thread.
  void Prepare();
  // Operations drawn elsewhere (the worker), in order.
  void Add(std::string_view ops);
  // After each accepted point: with --png-each, its picture.
  void AtAcceptedPoint(std::ostream& err);
  // At the end: the PNG ("Picture: FILE" on out) and the SVG ("SVG: FILE");
  // false when one of them, or a picture of --png-each, could not be saved
  // (said on err; the first failure of --png-each ends its pictures).
  bool SaveFinal(std::ostream& out, std::ostream& err);
  // After SaveFinal, how the final picture was drawn: "drawn from the glyph
  // cache during the run" (Prepare's thread), "drawn from the glyph cache",
  // "drawn by the picture module", or "not drawn".
  const char* DrawnBy() const;

 private:
  // Makes the renderer (once); false, with openError_, when there is none.
  bool Open();
  bool Render(std::ostream& err);  // draws what is pending; false without the module
  // Keeps ops for a picture drawn later. For one drawn only at the end, what
  // later operations hide is dropped as they come (PruneHiddenOps of all
  // that is kept, once the kept bytes reach kPruneFrom and twice what the
  // last pruning left), so that the end draws little and most of the
  // pruning is done while the worker computes.
  void Keep(std::string_view ops);
  static constexpr std::size_t kPruneFrom = 32 << 10;

  const BatchOptions& o_;
  std::filesystem::path programs_;
  CanvasRecorder recorder_;
  NullCanvas null_;
  std::string pending_;  // operations not yet drawn
  std::size_t pruned_ = 0;  // the size of pending_ after its last pruning
  std::unique_ptr<PictureRenderer> renderer_;
  struct Painter;                    // the thread of Prepare
  std::unique_ptr<Painter> painter_;
  bool failed_ = false;
  std::string openError_;       // why there is no renderer
  bool openErrorShown_ = false;
  bool absent_ = false;  // no picture module in this build
  bool eachFailed_ = false;  // a picture of --png-each could not be saved
  bool drawnDuringRun_ = false;  // the final PNG was saved by Prepare's thread
  int frame_ = 0;
};
