// vexa-batch: runs a task exactly as the plot window would, answering the
// run's dialogs from its options, printing progress and a summary, and
// saving the picture.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Canvas.h"

// The picture of a batch run: a canvas to draw on and a way to save it.
class BatchPicture {
 public:
  virtual ~BatchPicture() = default;
  virtual Canvas& canvas() = 0;
  // Saves the picture as PNG; false with a reason when it cannot.
  virtual bool SavePng(const std::filesystem::path& file, std::string& error) = 0;
};

// Exit status: 0 the run ended normally (stop code 0, 7 or 8), 3 another
// stop code, 1 an error (file, data, plug-in), 2 a usage error.
enum BatchExit { ExitNormal = 0, ExitError = 1, ExitUsage = 2, ExitStopCode = 3 };

// Runs vexa-batch with the arguments after the program name. picture may be
// null (no PNG support in this build).
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             BatchPicture* picture);
