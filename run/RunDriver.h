// The run driver: one computation run from opening the result files to
// unloading the plug-in, independent of any window. The plot window's
// activation and vexa-batch both call ExecuteRun; the platform services come
// in as parameters.
//
// Order of a run:
//   0 lock the working folder, start clean
//   1 open the result files and write their header line
//   2 empty ColHead[1..40]
//   3 ReadInput                       (task files, echo)
//   4 Renam                           (plug-in)
//   5 DrawPlotFrame                   (empty frame, layout of the run context)
//     the run's observer: the picture, the dialogs' answers, the caller's
//     listeners under the run's steering (run/RunSteering.h)
//   6 InpNst                          (plug-in: mesh, start approximation)
//   7 "Start the program?"            (No: go to 12)
//   8 diagram mapping                 (BifScaleX ... BifOffsetY)
//   9 size the work arrays
//  10 start values of the counters
//  11 loop: AssembleSystem, SolveBlockSystem, ProcessIteration
//  12 WriteFinalReport
//  13 close the result files
//  14 unload the plug-in
//  15 free the run context's profile arrays
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "state/ProblemState.h"
#include "state/ResultFiles.h"
#include "state/RunContext.h"
#include "state/RunObserver.h"

struct RunServices {
  Dialogs& dialogs;
  Canvas& canvas;
  const LocaleConverter& locale;
  LibraryLoader& loader;
  // The caller's listeners of the run (progress lines, the run record, the
  // worker's frames, tests), told and asked after the picture and the
  // dialogs' answers, in this order (run/RunSteering.h); they outlive the run.
  std::vector<RunObserver*> observers = {};
  // Called after the result files are closed, with the model still loaded
  // (further computations on the task's model: the fold curve); may raise
  // VexaError, which fails the run like any other error. May be empty.
  std::function<void(ProblemState&)> afterRun = {};
  // Take the working folder's lock (FolderLock) for the run; false when the
  // caller already holds it, for the run and what it does around it.
  bool lockFolder = true;
  // False: turning points are reported where the interpolant locates them.
  bool correctTurningPoints = true;
  // Called once InpNst had its say (step 6): may replace the start of the
  // run (mesh, V, QMOD, I9, J9, H8: UseSavedStart); may raise VexaError,
  // which fails the run. May be empty.
  std::function<void(ProblemState&)> onStart = {};
  // Values of the parameter reported as crossings besides Qsolv (Solv_.rsl
  // records, estimates), without a pause; may be empty.
  std::vector<double> requestedValues = {};
  // False: no branch points are looked for (continuation/BranchPoints.h).
  bool branchPoints = true;
  // False: no error estimates (Estim_.rsl keeps only its header line).
  bool estimates = true;
  // Greater than 0: the run's Tolerance (vexa-batch --tol), which the mesh
  // follows; 0 keeps the task's own.
  double tolerance = 0;
  // The step rule of the run (vexa-batch --step-control); when empty, the
  // equations file's "step_control = NAME", else the standard one.
  std::optional<StepRule> stepControl = {};
  // Called once the task's data are read (step 3: Zagol, MGrB known, the
  // result files open with their header line); may be empty.
  std::function<void(const ProblemState&)> onInputRead = {};
};

enum class RunOutcome {
  Finished,  // the run went through to its final report (any stop code)
  Failed,    // an error ended it (file, data, plug-in); the message was shown
};

struct RunResult {
  RunOutcome outcome = RunOutcome::Finished;
  std::string error;  // the message shown, when Failed
};

// Performs one run with the plug-in already loaded into s (LoadPlugin). The
// run holds the working folder's lock and starts clean (StartClean). Every
// way out closes the result files and unloads the plug-in; an error is shown
// in the dialogs' error box and returned. After a plug-in's own exception
// (PluginFault) the final report is written, with ISTOP = StopModelFault,
// before the files are closed.
RunResult ExecuteRun(ProblemState& s, RunServices& services);

// The result files the run opens and closes, in this order: those of
// ResultFileTable that the state holds.
struct ResultFileSlot {
  TextWriter ProblemState::*file;
  const char* name;
};
inline constexpr std::size_t HeldResultFileCount =
    static_cast<std::size_t>(std::count_if(ResultFileTable.begin(), ResultFileTable.end(),
                                           [](const ResultFile& f) { return f.writer != nullptr; }));
constexpr std::array<ResultFileSlot, HeldResultFileCount> HeldResultFiles() {
  std::array<ResultFileSlot, HeldResultFileCount> held{};
  std::size_t n = 0;
  for (const ResultFile& f : ResultFileTable)
    if (f.writer) held[n++] = {f.writer, f.name};
  return held;
}
inline constexpr auto ResultFileSlots = HeldResultFiles();

// Steps 8 to 10, exposed for tests: the diagram mapping (raises VexaError for
// an empty axis or a bound that is not a number), the array sizes (the
// state's work arrays, SizeWorkArrays, and the run context's profile arrays
// ProfNodes [NM5+1], ProfValues [7][NM5+1]), the start values of the counters.
void SetDiagramMapping(ProblemState& s, const RunContext& rc);
void SizeRunArrays(ProblemState& s, RunContext& rc);
void SetStartValues(ProblemState& s);
// Step 11: AssembleSystem, SolveBlockSystem, ProcessIteration until a stop
// code or NextAction = 0.
void RunLoop(ProblemState& s, RunContext& rc);

// Raises VexaError naming InpNst when what it returned cannot be used: a mesh
// count outside 1..Nmax, N5 or N6 inconsistent, a mesh that is not finite and
// strictly increasing, a non-finite start value, or a continuation unknown
// that is neither a node value nor the parameter (unknownSource names where
// that came from: InpNst, or Methd.dat when InpNst kept it).
void CheckInpNstResult(const ProblemState& s,
                       const std::string& unknownSource = "InpNst of the plug-in");
