// vexa-worker: the process a run goes on in. Started by its supervisor
// (vexa-batch, or the plot window of vexa) with the options of vexa-batch
// and "--frames R,W", it loads the plug-in, runs the task with the run code
// of vexa-batch --in-process, and sends its dialogs, drawing, text output
// and progress as frames (worker/Frames.h). It is not meant to be started
// by hand.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include "platform/Process.h"
#include "run/Batch.h"
#include "state/ProblemState.h"
#include "worker/EntryTrace.h"
#include "worker/FatalEnd.h"
#include "worker/WorkerLink.h"
#include "worker/WorkerSession.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  const std::vector<std::string> args(argv + 1, argv + argc);
  BatchOptions o;
  PipeEnds ends;
  try {
    o = ParseBatchOptions(args);
  } catch (const BatchUsageError& e) {
    std::cerr << "vexa-worker: " << e.what() << '\n';
    return ExitUsage;
  }
  if (!ParsePipeEnds(o.frames, ends)) {
    std::cerr << "vexa-worker: runs only under vexa-batch or vexa (no --frames R,W)\n";
    return ExitUsage;
  }
  if (ends.in == 0) ends.in = StandardInputHandle();
  if (ends.out == 1) ends.out = TakeStandardOutputForFrames();
  IgnoreInterrupt();  // Ctrl+C reaches the supervisor, which stops the run
  InstallFatalEndHandlers(ends.out);
  WorkerLink link(ends);
  link.Start();

  RemoteDialogs dialogs(link);
  RemoteCanvas remoteCanvas(link);
  NullCanvas nullCanvas;
  NativeLibraryLoader native;
  TracingLoader loader(native);
  RemoteTextBuf outBuf(link, 1), errBuf(link, 2);
  std::ostream out(&outBuf), err(&errBuf);

  BatchHost host{dialogs, WantsPicture(o) ? static_cast<Canvas&>(remoteCanvas) : nullCanvas, loader};
  host.onAcceptedPoint = [&](const ProblemState& s) {
    link.Send(Msg::Progress, EncodeProgress({s.ISTEP, s.QMOD, s.I0, s.I9, s.J9, s.ImyaQ.str()}));
  };
  host.stopRequested = [&] { return link.StopRequested(); };
  const int code = RunBatchTask(o, out, err, host);

  CborWriter w;
  w.Array(1);
  w.Int(code);
  MarkRunOver();
  link.Send(Msg::Done, w.Take());
  std::exit(code);
}
