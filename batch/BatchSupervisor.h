// The two ways vexa-batch runs a task: supervising a worker process (the
// default) or in its own process (--in-process). Both answer the run's
// questions from the options, keep the picture (batch/BatchPictures.h) and
// stop the run at its next accepted point when --timeout runs out or on
// SIGINT/SIGTERM.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "platform/Process.h"

// Seconds a worker has to answer a Stop before it is killed.
constexpr int kStopGraceSeconds = 2;

// vexa-worker beside the running program.
std::filesystem::path WorkerPath();

// How a run's worker is started and its picture drawn, from the environment
// (read once by the run's entry): with VEXA_WORKER=exec the worker is the
// program vexa-worker even where a copy of this process could be made, so
// that the two can be compared; with VEXA_TRACE_WORKER=1 the paths taken are
// said on the error stream, one line each:
//   "vexa-batch: worker forked" or "vexa-batch: worker started as PROGRAM (WHY)"
//   "vexa-batch: picture " + BatchPictures::DrawnBy()
// so that a test can tell when a fast path was silently left.
struct WorkerStart {
  bool exec = false;
  bool trace = false;
};
WorkerStart WorkerStartFromEnvironment();

// Starts worker with args (the options of vexa-batch), reads its frames,
// answers its questions and prints its output; the exit status of the run.
// An empty worker is this program's own worker code in a copy of this
// process where the system can make one (else vexa-worker beside it).
// With ending given, a worker that sent Done is left there to end, and
// its owner reaps it (Wait) just before this program ends, so that the end
// of the worker's process goes on beside what is left of this one's (the
// picture, the streams flushed, the objects of the run destroyed); the exit
// status no longer depends on it then. Without it, it is reaped here.
int SuperviseBatch(const BatchOptions& o, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& worker, WorkerStart start = {},
                   ChildProcess* ending = nullptr);

// The run in this process; programs is the folder of the picture module.
int RunBatchInProcess(const BatchOptions& o, std::ostream& out, std::ostream& err,
                      const std::filesystem::path& programs, WorkerStart start = {});
