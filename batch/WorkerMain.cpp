#include "batch/WorkerMain.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include "platform/FileRetire.h"
#include "platform/Process.h"
#include "batch/Batch.h"
#include "state/ProblemState.h"
#include "state/RunObserver.h"
#include "worker/EntryTrace.h"
#include "worker/FatalEnd.h"
#include "worker/WorkerLink.h"
#include "worker/WorkerSession.h"

namespace {

// The end of a worker that is a copy of its supervisor's process: its
// streams flushed and its retired files deleted, but not the exit handlers
// and destructors of the supervisor's objects that the copy holds as well.
[[noreturn]] void EndCopiedWorker(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  WaitForRetiredFiles();
  std::_Exit(code);
}

// The worker's listener of the run: a Progress frame per completed point
// (its diagram entry, from which the supervisor can write the final report
// should this process end first), and the supervisor's Stop as the answer.
class ProgressFrames : public RunObserver {
 public:
  explicit ProgressFrames(WorkerLink& link) : link_(link) {}
  void AcceptedPoint(const ProblemState& s, const RunContext&) override {
    const std::size_t k = static_cast<std::size_t>(s.ISTEP) + 1;
    link_.SendProgress(EncodeProgress({s.ISTEP, s.QMOD, s.I0, s.I9, s.J9, s.ImyaQ.str(), s.BifQ[k],
                                       s.BifY1[k], s.BifY2[k]}));
  }
  bool StopRequested(const ProblemState&, const RunContext&) override { return link_.StopRequested(); }

 private:
  WorkerLink& link_;
};

}  // namespace

namespace {
int RunWorker(const BatchOptions& o, bool copiedProcess);
}  // namespace

int WorkerMain(const std::vector<std::string>& args) {
  std::setlocale(LC_NUMERIC, "C");
  BatchOptions o;
  try {
    o = ParseBatchOptions(args);
  } catch (const BatchUsageError& e) {
    std::cerr << "vexa-worker: " << e.what() << '\n';
    return ExitUsage;
  }
  if (o.version) {
    std::cout << VersionLine("vexa-worker");
    return ExitNormal;
  }
  if (o.help) {
    std::cout << "Usage: vexa-worker [vexa-batch options] --frames R,W TASK\n\n"
                 "The process a run of VEXA goes on in, started by vexa-batch or by the plot\n"
                 "window of vexa, which read its frames on the pipe ends R,W. It is not\n"
                 "meant to be started by hand: run tasks with vexa-batch.\n\n"
                 "Options:\n"
                 "  --help     show this text\n"
                 "  --version  show the version of VEXA\n";
    return ExitNormal;
  }
  return RunWorker(o, false);
}

int CopiedWorkerMain(BatchOptions o, const std::vector<std::string>& args) {
  std::setlocale(LC_NUMERIC, "C");
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--frames") o.frames = args[i + 1];
  return RunWorker(o, true);
}

namespace {

int RunWorker(const BatchOptions& o, bool copiedProcess) {
  PipeEnds ends;
  if (!ParsePipeEnds(o.frames, ends)) {
    std::cerr << "vexa-worker: runs only under vexa-batch or vexa (no --frames R,W)\n";
    return ExitUsage;
  }
  if (ends.in == 0) ends.in = StandardInputHandle();
  if (ends.out == 1) ends.out = TakeStandardOutputForFrames();
  IgnoreInterrupt();  // Ctrl+C reaches the supervisor, which stops the run
  InstallFatalEndHandlers(ends.out, copiedProcess);
  WorkerLink link(ends);
  // The supervisor shows progress lines, or saves a picture per point, from
  // every Progress frame; otherwise only the latest counts.
  link.CoalesceProgress(o.quiet && !o.pngEach);
  link.Start();

  RemoteCanvas remoteCanvas(link, o.pictureAtEnd);
  NullCanvas nullCanvas;
  NativeLibraryLoader native;
  TracingLoader loader(native);
  RemoteTextBuf outBuf(link, 1), errBuf(link, 2);
  std::ostream out(&outBuf), err(&errBuf);
  // vexa-batch's answers are its options: given here, each box a line of
  // the output (sent at once), with no wait for the supervisor.
  RemoteDialogs remoteDialogs(link);
  BatchDialogs batchDialogs(o, out);
  Dialogs& dialogs = o.answersInWorker ? static_cast<Dialogs&>(batchDialogs) : remoteDialogs;

  BatchHost host{dialogs, WantsPicture(o) ? static_cast<Canvas&>(remoteCanvas) : nullCanvas, loader};
  // What the supervisor needs to write the final report should this process
  // end before the run does: the table's heading, then every point's
  // diagram entry with its progress.
  host.onInputRead = [&](const ProblemState& s) { link.Send(Msg::Table, EncodeTable({s.MGrB, s.Zagol.str()})); };
  ProgressFrames frames(link);
  host.observer = &frames;
  const int code = RunBatchTask(o, out, err, host);

  CborWriter w;
  w.Array(1);
  w.Int(code);
  MarkRunOver();
  link.Send(Msg::Done, w.Take());
  link.Finish();
  if (copiedProcess) EndCopiedWorker(code);
  std::exit(code);
}

}  // namespace
