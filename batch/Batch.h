// vexa-batch: runs a task exactly as the plot window would, answering the
// run's dialogs from its options, printing progress and a summary, and
// saving the picture. The run itself goes on in a worker process
// (vexa-worker, batch/WorkerMain.h) that vexa-batch supervises; --in-process runs it
// in vexa-batch itself.
#pragma once

#include <filesystem>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "platform/Process.h"
#include "platform/ScriptedDialogs.h"
#include "run/RecordStart.h"
#include "state/ProblemState.h"
#include "state/RunObserver.h"

struct ProblemState;

// Exit status: 0 the run ended normally (stop code 0, 7 or 8), 3 another
// stop code, 1 an error (file, data, plug-in, a worker that ended
// unexpectedly), 2 a usage error, 4 the time limit of --timeout was reached;
// 128 + n after the signal n (SIGINT, SIGTERM) stopped the run.
enum BatchExit { ExitNormal = 0, ExitError = 1, ExitUsage = 2, ExitStopCode = 3, ExitTimeout = 4 };

struct BatchOptions {
  std::filesystem::path workDir = ".";
  std::string task;
  bool keepData = false;
  ModelSource model = ModelSource::Auto;  // --model: which model file of the task runs
  Answer start = Answer::Yes;
  Answer cont = Answer::Yes;
  std::string addSteps = "0";
  std::optional<std::filesystem::path> png = std::filesystem::path("plot.png");
  std::optional<std::filesystem::path> pngEach;
  std::optional<std::filesystem::path> svg;
  std::optional<std::filesystem::path> json;
  double timeout = 0;  // seconds; 0: none
  bool inProcess = false;
  std::string frames;  // the worker's pipe ends (given by the supervisor)
  // Given by a supervisor that saves only the picture at the end: the worker
  // then sends its drawing with its other messages, hidden parts dropped.
  bool pictureAtEnd = false;
  // Given by vexa-batch's supervisor: the worker answers the run's boxes from
  // these options itself (BatchDialogs) and sends their lines as its output,
  // instead of asking the supervisor and waiting for each answer.
  bool answersInWorker = false;
  bool quiet = false;
  bool estimates = true;
  double tolerance = 0;  // --tol: the accuracy the mesh follows (0: none)
  std::optional<StepRule> stepControl;  // --step-control=NAME (empty: the task's)
  bool help = false;
  bool version = false;  // --version
  bool constants = false;  // --constants: print the task's named constants (batch/TaskConstants.h)
  // --fold NAME=LOW..HIGH (as given), --fold-at VALUE, --fold-from FILE[:K]:
  // the fold curve after the branch (batch/FoldBatch.h).
  std::optional<std::string> fold;
  std::optional<double> foldAt;
  std::optional<std::filesystem::path> foldFrom;
  int foldFromIndex = 1;
  // --switch FILE[:K]: start on the other branch through branch point K of
  // FILE; --start-from FILE[:K]: start from record K of FILE; --reverse: the
  // other side (direction) of either start.
  std::optional<std::filesystem::path> switchFrom;
  int switchIndex = 1;
  std::optional<std::filesystem::path> startFrom;
  int startIndex = 1;
  RecordList startList = RecordList::Points;  // of either, when FILE is a run record
  bool reverse = false;
  std::vector<double> at;  // --at V1,V2,...: values reported as crossings besides Qsolv
};

// "PROGRAM (VEXA) VERSION\n": the line that --version prints.
std::string VersionLine(const std::string& program);

struct BatchUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Raises BatchUsageError for options that are not vexa-batch's.
BatchOptions ParseBatchOptions(const std::vector<std::string>& args);
// One of the outputs is "-" (standard output): the run's own lines (progress,
// questions, summary) then go to the error stream.
inline bool StandardOutputTaken(const BatchOptions& o) {
  for (const auto* file : {&o.png, &o.svg, &o.json})
    if (*file && **file == "-") return true;
  return false;
}
// The stream of the run's own lines: err when StandardOutputTaken, else out.
std::ostream& TextStream(const BatchOptions& o, std::ostream& out, std::ostream& err);
// A picture is drawn only when one is saved.
inline bool WantsPicture(const BatchOptions& o) { return o.png || o.pngEach || o.svg; }
// Only the picture at the end of the run is saved (no --png-each).
inline bool OnlyFinalPicture(const BatchOptions& o) { return (o.png || o.svg) && !o.pngEach; }
// The option by which the supervisor says so to its worker.
inline constexpr const char* kPictureAtEndOption = "--picture-at-end";
// The option by which vexa-batch's supervisor lets its worker answer the boxes.
inline constexpr const char* kAnswersInWorkerOption = "--answers-in-worker";

// The dialogs of a batch run: the options' answers (--start, --continue,
// --add-steps), each box printed on out as one line.
struct BatchDialogs : ScriptedDialogs {
  BatchDialogs(const BatchOptions& o, std::ostream& out);
};

// What one run of a task talks to: the dialogs, the canvas, the plug-in
// loader, and a listener of the run (the worker's frames, the in-process
// pictures: it hears of every accepted point and may stop the run there),
// told after vexa-batch's own; may be null.
struct BatchHost {
  Dialogs& dialogs;
  Canvas& canvas;
  LibraryLoader& loader;
  RunObserver* observer = nullptr;
  std::function<void(const ProblemState&)> onInputRead = {};  // RunServices::onInputRead
};

// The run of the task of o (data copied, plug-in loaded, run, summary up
// to "Results in"); returns the exit status. Used by --in-process and by
// the worker.
int RunBatchTask(const BatchOptions& o, std::ostream& out, std::ostream& err, BatchHost& host);

// Runs vexa-batch with the arguments after the program name. worker is the
// vexa-worker program (empty: this program's own worker code in a copy of
// the process where the system can make one, else the vexa-worker beside
// this program); the picture module is looked for beside it. ending: see
// SuperviseBatch (the worker that sent Done, for the caller to reap).
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const std::filesystem::path& worker = {}, ChildProcess* ending = nullptr);
// The same run in this process (as --in-process) and without a picture:
// what tests of the run's output use.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::nullptr_t);
