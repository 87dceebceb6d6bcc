// The supervisor's side of one run in a worker process, independent of how
// the bytes travel (vexa-batch reads a ChildProcess, the plot window a
// QProcess): it takes the worker's frames in order, answers its questions
// with the supervisor's dialogs, hands on its text, drawing and progress,
// and words the end of a run that did not end by itself.
//
// The last complete step is the ISTEP of the last Progress frame; the entry
// point being called comes from a Where (the answer to Stop) or a Fault.
// After an unexpected end the session writes the run's final report from
// the Table and Progress frames (WriteFinalReportAfterEnd), so that the
// working folder reads as a run that stopped early.
#pragma once

#include <filesystem>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  double BifQ = 0, BifY1 = 0, BifY2 = 0;  // the point's diagram entry ISTEP+1
};

// The Progress payload of an accepted point, and its reading.
std::string EncodeProgress(const WorkerProgress& p);
WorkerProgress DecodeProgress(std::string_view payload);

// What the final report takes from the task's data (the Table payload).
struct WorkerTable {
  int MGrB = 0;
  std::string Zagol;
};
std::string EncodeTable(const WorkerTable& t);
WorkerTable DecodeTable(std::string_view payload);

// What the working folder holds after an unexpected end of the worker.
enum class EndReport {
  Unknown,   // not looked at (WriteFinalReportAfterEnd not called)
  Written,   // the final report written by the session, ISTOP = StopModelFault
  OfWorker,  // the worker's own final report was there: the run was over
  None,      // none could be written (the data were never read, or a file failed)
};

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

  // After an unexpected end: the final report of the run in workDir, as
  // the run driver writes it after a stop code (report/FinalReport.h), from
  // the Table frame and the diagram entries of the Progress frames: the
  // line " Infost:   ISTOP = 11" added to Check.rsl, the diagram table with
  // the rows of steps 0..P (P: the last Progress) added to Bif2_.rsl.
  // Nothing is written when Check.rsl already ends with the worker's own
  // report, or when no Table came. A file that fails gives None, with the
  // message in error.
  EndReport WriteFinalReportAfterEnd(const std::filesystem::path& workDir, std::string& error);

  // "The model plug-in ended the run (signal 11, segmentation fault) in
  // Jacob during step 8; the results up to step 7 are in the working
  // folder" (after the worker's own final report: "after step 7").
  std::string UnexpectedEnd(const ExitStatus& status) const;
  // The worker did not answer Stop in time and was killed.
  std::string KilledAfterStop(int graceSeconds) const;

  // The frame that asks the worker to stop at its next accepted point.
  static std::string StopFrame();

 private:
  std::string Where() const;  // " in Jacob" and " during step 8", as far as known
  std::string ResultsSoFar() const;

  Hooks hooks_;
  bool done_ = false;
  int exitCode_ = 0;
  std::optional<WorkerProgress> last_;
  std::optional<WorkerTable> table_;
  // The diagram entry of each accepted point k (BifQ, BifY1, BifY2), in
  // rows_[k]; only what the final report needs is kept.
  std::vector<std::array<double, 3>> rows_;
  EndReport report_ = EndReport::Unknown;
  int lastRecord_ = -1;  // the last step record of Step_.rsl, once looked at
  std::string entry_;
  std::string faultKind_, faultDetail_;
};
