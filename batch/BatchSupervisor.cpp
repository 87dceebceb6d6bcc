#include "batch/BatchSupervisor.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/Library.h"
#include "platform/Process.h"
#include "batch/BatchPictures.h"
#include "platform/Cbor.h"
#include "worker/Frames.h"
#include "batch/WorkerMain.h"
#include "worker/WorkerSession.h"

namespace {

using Clock = std::chrono::steady_clock;

// Why a run is being stopped: the time limit or a signal (0: it is not).
struct StopWatch {
  explicit StopWatch(const BatchOptions& o)
      : deadline(o.timeout > 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(o.timeout))
                               : Clock::time_point::max()),
        timeout(o.timeout) {}
  // Looks at the clock and the signals; true once a stop is due.
  bool Due() {
    if (!reason) {
      if (const int sig = StopSignalCaught()) reason = 128 + sig;
      else if (Clock::now() >= deadline) reason = ExitTimeout;
    }
    return reason != 0;
  }
  // The exit status of a run stopped for this reason, and its note on err.
  int Finish(int code, std::ostream& err) const {
    if (reason == ExitTimeout) {
      err << "vexa-batch: the time limit of " << timeout << " s ran out; the run was stopped\n";
      return ExitTimeout;
    }
    if (reason) {
      err << "vexa-batch: the run was stopped by signal " << reason - 128 << '\n';
      return reason;
    }
    return code;
  }
  Clock::time_point deadline;
  double timeout;
  int reason = 0;
};

bool PictureSaved(int code) { return code == ExitNormal || code == ExitStopCode; }

// The in-process run's listener: the picture of every point (--png-each), and
// the time limit or a signal as the answer to the stop question.
class InProcessListener : public RunObserver {
 public:
  InProcessListener(BatchPictures& pictures, StopWatch& watch, std::ostream& err)
      : pictures_(pictures), watch_(watch), err_(err) {}
  void AcceptedPoint(const ProblemState&, const RunContext&) override { pictures_.AtAcceptedPoint(err_); }
  bool StopRequested(const ProblemState&, const RunContext&) override { return watch_.Due(); }

 private:
  BatchPictures& pictures_;
  StopWatch& watch_;
  std::ostream& err_;
};

bool EnvironmentSays(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// The final picture's line of VEXA_TRACE_WORKER.
void TracePicture(const WorkerStart& start, const BatchOptions& o, const BatchPictures& pictures,
                  std::ostream& err) {
  if (start.trace && (o.png || o.svg)) err << "vexa-batch: picture " << pictures.DrawnBy() << '\n';
}

}  // namespace

std::filesystem::path WorkerPath() {
#if defined(_WIN32)
  return ProgramPath().parent_path() / "vexa-worker.exe";
#else
  return ProgramPath().parent_path() / "vexa-worker";
#endif
}

WorkerStart WorkerStartFromEnvironment() {
  return {EnvironmentSays("VEXA_WORKER", "exec"), EnvironmentSays("VEXA_TRACE_WORKER", "1")};
}

int RunBatchInProcess(const BatchOptions& o, std::ostream& out, std::ostream& err,
                      const std::filesystem::path& programs, WorkerStart start) {
  CatchStopSignals();
  BatchDialogs dialogs(o, out);
  BatchPictures pictures(o, programs);
  pictures.Prepare();
  NativeLibraryLoader loader;
  StopWatch watch(o);
  BatchHost host{dialogs, pictures.RunCanvas(), loader};
  InProcessListener listener(pictures, watch, err);
  host.observer = &listener;
  int code = RunBatchTask(o, out, err, host);
  if (PictureSaved(code) && !pictures.SaveFinal(out, err)) code = ExitError;
  TracePicture(start, o, pictures, err);
  return watch.Finish(code, err);
}

int SuperviseBatch(const BatchOptions& o, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const std::filesystem::path& worker, WorkerStart start,
                   ChildProcess* ending) {
  CatchStopSignals();
  ChildProcess child;
  std::string why;
  // The supervisor's own options come first: args may end its options with "--".
  // The answers are the options': the worker gives them without waiting for
  // this process (a box is a line of its output, in its order).
  std::vector<std::string> workerArgs = {kAnswersInWorkerOption};
  if (OnlyFinalPicture(o)) workerArgs.push_back(kPictureAtEndOption);
  workerArgs.insert(workerArgs.end(), args.begin(), args.end());
  out.flush();
  err.flush();
  // A copy of this process saves starting the worker program anew; where it
  // cannot be made, the program is started.
  if (worker.empty() && start.exec) why = "VEXA_WORKER=exec";
  BatchOptions copied = o;  // what the copy would read from workerArgs
  copied.answersInWorker = true;
  copied.pictureAtEnd = OnlyFinalPicture(o);
  auto copiedMain = [&copied](const std::vector<std::string>& all) { return CopiedWorkerMain(copied, all); };
  const bool forked = worker.empty() && !start.exec && child.Fork(workerArgs, "vexa-worker", copiedMain, why);
  const std::filesystem::path program = worker.empty() ? WorkerPath() : worker;
  if (!forked && !child.Start(program, workerArgs, why)) {
    err << "vexa-batch: " << why << '\n';
    return ExitError;
  }
  // Made while the worker starts.
  BatchDialogs dialogs(o, out);
  const std::filesystem::path programs = worker.empty() ? ProgramPath().parent_path() : worker.parent_path();
  BatchPictures pictures(o, programs);
  WorkerSession session({dialogs,
                         [&](int stream, std::string_view text) { (stream == 2 ? err : out) << text; },
                         [&](std::string_view ops) { pictures.Add(ops); },
                         [&](const WorkerProgress&) { pictures.AtAcceptedPoint(err); }});
  if (start.trace) {
    if (forked)
      err << "vexa-batch: worker forked\n";
    else
      err << "vexa-batch: worker started as " << program.string() << " (" << (why.empty() ? "given" : why) << ")\n";
  }
  pictures.Prepare();  // while the worker starts and computes
  StopWatch watch(o);
  FrameDecoder decoder;
  Clock::time_point killAt = Clock::time_point::max();
  bool killed = false, broken = false;
  char buf[65536];
  while (true) {
    int waitMs = 200;  // signals are looked at this often at least
    const Clock::time_point next = std::min(watch.reason ? killAt : watch.deadline, killAt);
    if (next != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left + 1, waitMs)));
    }
    const long n = child.Read(buf, sizeof buf, waitMs);
    if (n == 0) break;  // the worker closed its end: it is ending
    if (n > 0) {
      decoder.Feed(buf, static_cast<std::size_t>(n));
      try {
        while (auto f = decoder.Next()) {
          const std::string reply = session.Handle(*f);
          if (!reply.empty()) child.Write(reply.data(), reply.size());
        }
      } catch (const CborError& e) {
        err << "vexa-batch: the worker's messages do not read (" << e.what() << ")\n";
        broken = true;
        child.Kill();
        break;
      }
    }
    // Nothing follows Done; the worker exits next (a process the plug-in
    // started may still hold the pipe open, so its end is not waited for).
    if (session.Done()) break;
    if (killAt == Clock::time_point::max() && watch.Due()) {
      const std::string stop = WorkerSession::StopFrame();
      child.Write(stop.data(), stop.size());
      killAt = Clock::now() + std::chrono::seconds(kStopGraceSeconds);
    }
    if (Clock::now() >= killAt) {
      child.Kill();
      killed = true;
      break;
    }
  }
  // After Done the picture is made while the worker process ends; the end
  // of its input lets its reading thread end before the process does.
  const bool done = session.Done() && !broken;
  if (done) child.CloseInput();
  if (done && ending) *ending = std::move(child);
  const bool pictureFailed = done && PictureSaved(session.ExitCode()) && !pictures.SaveFinal(out, err);
  if (done) TracePicture(start, o, pictures, err);
  const ExitStatus status = child.Wait();  // at once when it moved to ending
  if (broken) return ExitError;
  if (killed || !session.Done()) {
    // The folder is made to read as a run that ended early.
    std::string why;
    if (session.WriteFinalReportAfterEnd(o.workDir, why) == EndReport::None && !why.empty())
      err << "vexa-batch: " << why << '\n';
  }
  if (killed) {
    err << "vexa-batch: " << session.KilledAfterStop(kStopGraceSeconds) << '\n';
    return watch.Finish(ExitError, err);
  }
  if (!session.Done()) {
    err << "vexa-batch: " << session.UnexpectedEnd(status) << '\n';
    return ExitError;
  }
  return watch.Finish(pictureFailed ? ExitError : session.ExitCode(), err);
}
