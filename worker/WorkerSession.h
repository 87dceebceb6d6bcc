// The supervisor's side of one run in a worker process, independent of how
// the bytes travel (vexa-batch reads a ChildProcess, the plot window a
// QProcess): it takes the worker's frames in order, answers its questions
// with the supervisor's dialogs, hands on its text, drawing and progress,
// and words the end of a run that did not end by itself.
//
// The last complete step is the ISTEP of the last Progress frame; the entry
// point being called comes from a Where (the answer to Stop) or a Fault.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "worker/Frames.h"

// What the worker reports at every accepted point.
struct WorkerProgress {
  int ISTEP = 0;
  double QMOD = 0;
  int I0 = 0;  // Newton iterations of the point
  int I9 = 0, J9 = 0;
  std::string ImyaQ;  // the parameter's name
};

// The Progress payload of an accepted point, and its reading.
std::string EncodeProgress(const WorkerProgress& p);
WorkerProgress DecodeProgress(std::string_view payload);

class WorkerSession {
 public:
  struct Hooks {
    Dialogs& dialogs;
    std::function<void(int stream, std::string_view text)> onText = {};
    std::function<void(std::string_view ops)> onDraw = {};
    std::function<void(const WorkerProgress&)> onProgress = {};
  };
  explicit WorkerSession(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Handles one frame of the worker: the frame to send back, or empty.
  // Raises CborError for a frame that does not read.
  std::string Handle(const Frame& f);

  bool Done() const { return done_; }
  int ExitCode() const { return exitCode_; }
  const std::optional<WorkerProgress>& LastProgress() const { return last_; }
  const std::string& Entry() const { return entry_; }
  // The signal named by the worker's Fault frame; -1 when it named none.
  int FaultSignal() const;

  // "The model plug-in ended the run (signal 11, segmentation fault) in
  // Jacob at step 7; the results up to step 7 are in the working folder".
  std::string UnexpectedEnd(const ExitStatus& status) const;
  // The worker did not answer Stop in time and was killed.
  std::string KilledAfterStop(int graceSeconds) const;

  // The frame that asks the worker to stop at its next accepted point.
  static std::string StopFrame();

 private:
  std::string Where() const;  // " in Jacob" and " at step 7", as far as known
  std::string ResultsSoFar() const;

  Hooks hooks_;
  bool done_ = false;
  int exitCode_ = 0;
  std::optional<WorkerProgress> last_;
  std::string entry_;
  std::string faultKind_, faultDetail_;
};
