/*
 * Carries one computation from the task files to the final report, all of it on a single
 * ProblemState and a RunContext that lives only as long as the call. ExecuteRun puts the caller's
 * services into that context, has the task read and the plug-in supply a start, checks that start
 * and lets RunLoop repeat Newton passes. Later stages rely on earlier ones: the diagram mapping
 * needs the plot edges in the context and the axis bounds in the state. The errors caught in
 * ExecuteRun become a RunResult, and closing and unloading follow the handlers.
 */
#include "run/RunDriver.h"

#include <cmath>
#include <new>
#include <optional>

#include "continuation/NewtonPass.h"
#include "platform/Error.h"
#include "platform/FolderLock.h"
#include "plot/Frame.h"
#include "plot/Mapping.h"
#include "plugin/Calls.h"
#include "plugin/PluginLoader.h"
#include "report/FinalReport.h"
#include "run/RunSteering.h"
#include "state/InputReader.h"

namespace {

void OpenResultFiles(ProblemState& s) {
  for (const auto& slot : ResultFileSlots) {
    TextWriter& f = s.*slot.file;
    f.Open(WorkFile(s, slot.name), slot.name);
    f.WriteLine(ResultHeader(s));
    f.Flush();
  }
}

void CloseResultFiles(ProblemState& s) {
  for (const auto& slot : ResultFileSlots) (s.*slot.file).Close();
}

// For the failure path, where files may never have been opened (the lock or an Open failed) or
// were already closed by ReportAfterFault.
void CloseResultFilesQuietly(ProblemState& s) {
  for (const auto& slot : ResultFileSlots) (s.*slot.file).CloseQuietly();
}

// Converts axis bound name[i] of Graph.dat with the user's locale.
double Bound(const RunContext& rc, const FixedText<12>& text, const char* name, int i) {
  // The label lets a conversion error point at the field, for example "Graph.dat, YminB[2]".
  return rc.locale->TextToReal(text, "Graph.dat, " + std::string(name) + "[" + std::to_string(i) + "]");
}

}  // namespace

void RunLoop(ProblemState& s, RunContext& rc) {
  // The body is empty because each pass does its own work and returns whether another is wanted;
  // why the loop ended is read from the state.
  while (RunNewtonPass(s, rc)) {
  }
}

void SetDiagramMapping(ProblemState& s, const RunContext& rc) {
  // Must come first: the next line divides by Qmax - Qmin.
  RequireParameterRange(s.Qmin, s.Qmax);
  // Linear map from q to a horizontal plot position. With BifLeft = 100, BifRight = 500, Qmin = 0
  // and Qmax = 2 the scale is 200 and the offset 100, so q = 1 lands at 300.
  s.BifScaleX = static_cast<double>(rc.BifRight - rc.BifLeft) / (s.Qmax - s.Qmin);
  s.BifOffsetX = rc.BifLeft - s.BifScaleX * s.Qmin;
  for (int i = 1; i <= s.MGrB; ++i) {
    const double ymin = Bound(rc, s.YminB[i], "YminB", i);
    const double ymax = Bound(rc, s.YmaxB[i], "YmaxB", i);
    // Only equal bounds are refused, as they would divide by zero below; YminB above YmaxB passes
    // and turns the axis over.
    if (!(ymax != ymin))
      throw VexaError("Graph.dat: diagram function " + std::to_string(i) + " has YminB[" +
                      std::to_string(i) + "] = YmaxB[" + std::to_string(i) + "] = '" +
                      s.YminB[i].str() + "': its axis is empty");
    // ymin maps to PlotBottom and ymax to PlotTop. With PlotBottom = 400, PlotTop = 100, ymin = -1
    // and ymax = 2 the scale is -100 and the offset 300, so y = 2 gives 100.
    s.BifScaleY[i] = static_cast<double>(rc.PlotTop - rc.PlotBottom) / (ymax - ymin);
    s.BifOffsetY[i] = rc.PlotBottom - s.BifScaleY[i] * ymin;
  }
}

void SizeRunArrays(ProblemState& s, RunContext& rc) {
  SizeWorkArrays(s);
  Resize(rc.ProfNodes, s.NM5 + 1);
  rc.ProfValues.Resize(7, s.NM5 + 1);
}

void SetStartValues(ProblemState& s) {
  s.ISTEP = 0;
  s.SolutionCount = 1;
  s.I0 = 0;
  s.I1 = 0;
  s.RestartMark = 0;
  // Copies the continuation unknown, so I9 and J9 must have their final start values before this
  // call.
  s.IDir = s.I9;
  s.JDir = s.J9;
  s.ISOLV = 0;
  s.IBIF = 0;
  s.IBP = 0;
  s.ISTOP = 0;
  s.StopDetail.clear();
  s.RegionExit.clear();
}

void CheckInpNstResult(const ProblemState& s, const std::string& unknownSource) {
  auto fail = [](const std::string& what) { throw VexaError("InpNst of the plug-in: " + what); };
  // The order of the checks matters: Ndel is bounded first and N5 tied to it next, so the loop
  // below runs over at most Nmax + 1 nodes. Ndel = 10 requires N5 = 11 and N6 = 22.
  if (s.Ndel < 1 || s.Ndel > s.Nmax)
    fail("Ndel = " + std::to_string(s.Ndel) + " is outside 1..Nmax = " + std::to_string(s.Nmax));
  if (s.N5 != s.Ndel + 1 || s.N6 != 2 * s.N5)
    fail("N5 = " + std::to_string(s.N5) + ", N6 = " + std::to_string(s.N6) +
         " do not match Ndel = " + std::to_string(s.Ndel) + " (N5 = Ndel+1, N6 = 2*N5)");
  for (int i = 1; i <= s.N5; ++i) {
    if (!std::isfinite(s.D[i])) fail("mesh node D[" + std::to_string(i) + "] is not finite");
    if (i > 1 && !(s.D[i] > s.D[i - 1]))
      fail("the mesh is not strictly increasing: D[" + std::to_string(i - 1) + "] = " +
           FormatReal(s.D[i - 1]) + ", D[" + std::to_string(i) + "] = " + FormatReal(s.D[i]));
    for (int j = 1; j <= s.NDIM; ++j)
      if (!std::isfinite(s.V[i][j]))
        fail("start value V[" + std::to_string(i) + "][" + std::to_string(j) + "] is not finite");
  }
  CheckContinuationUnknown(s, unknownSource);
}

namespace {

// After a plug-in's own exception: the final report as after a stop code
// (StopModelFault), then the files closed. An error on the way leaves the
// files to be closed quietly by the caller.
void ReportAfterFault(ProblemState& s, RunContext& rc) {
  // Also the case for a fault in afterRun, which is called with the files closed: the finished
  // report and its ISTOP then stay as they are.
  if (!s.CheckFile.IsOpen()) return;
  s.ISTOP = StopModelFault;
  try {
    WriteFinalReport(s, rc);
    CloseResultFiles(s);
  } catch (const VexaError&) {
  }
}

}  // namespace

RunResult ExecuteRun(ProblemState& s, RunServices& services) {
  RunContext rc;
  rc.dialogs = &services.dialogs;
  rc.canvas = &services.canvas;
  rc.locale = &services.locale;
  RunObservers observers(s, rc, services.dialogs, services.observers);
  rc.observer = &observers.Steering();
  rc.correctTurningPoints = services.correctTurningPoints;
  rc.estimates = services.estimates;
  rc.branchPoints = services.branchPoints;
  rc.requestedValues = services.requestedValues;
  RunResult result;
  // Declared outside the try block so that the lock outlasts the handlers, the quiet close and the
  // unloading.
  std::optional<FolderLock> lock;
  try {
    if (services.lockFolder) lock.emplace(s.WorkDir);
    StartClean(s);
    OpenResultFiles(s);                                       // 1
    for (int i = 1; i <= MaxColHeads; ++i) s.ColHead[i] = "";  // 2
    ReadInput(s);                                             // 3
    // Has to follow ReadInput, so that the caller's value replaces the task's.
    if (services.tolerance > 0) s.Tolerance = services.tolerance;
    if (services.onInputRead) services.onInputRead(s);
    CallRenam(s);                                             // 4
    // An equations file's "tolerance = X", unless --tol gave one.
    if (!(services.tolerance > 0) && s.LoadedModel && s.LoadedModel->Tolerance() > 0)
      s.Tolerance = s.LoadedModel->Tolerance();
    // The step rule: --step-control, else the equations file's, else standard.
    if (services.stepControl)
      s.StepControl = *services.stepControl;
    else if (s.LoadedModel)
      StepRuleFromName(s.LoadedModel->StepControl(), s.StepControl);
    DrawPlotFrame(s, rc);                                     // 5
    // Kept to tell afterwards whether the unknown was changed, which decides the source an error
    // message names.
    const int32_t I9 = s.I9, J9 = s.J9;
    CallInpNst(s);                                            // 6
    // Runs before the check, so a start put in by the caller meets the same conditions as the
    // plug-in's.
    if (services.onStart) services.onStart(s);
    // The continuation unknown is checked once InpNst had its say; one that
    // InpNst kept is Methd.dat's.
    CheckInpNstResult(s, s.I9 == I9 && s.J9 == J9 ? "Methd.dat" : "InpNst of the plug-in");
    // The counters are reset before the question, so that the final report
    // after a No reads no history beyond the arrays the reader sized.
    SetStartValues(s);
    if (services.dialogs.Confirm("Start the program?") != Answer::No) {  // 7
      SetDiagramMapping(s, rc);                                          // 8
      SizeRunArrays(s, rc);                                              // 9
      SetStartValues(s);                                                 // 10
      RunLoop(s, rc);                                                    // 11
    }
    WriteFinalReport(s, rc);                                  // 12
    CloseResultFiles(s);                                      // 13
    if (services.afterRun) services.afterRun(s);
  } catch (const PluginFault& e) {
    // The message is stored before the report is attempted, so trouble while reporting cannot
    // replace it.
    result = {RunOutcome::Failed, e.what()};
    ReportAfterFault(s, rc);
  } catch (const VexaError& e) {
    result = {RunOutcome::Failed, e.what()};
  } catch (const std::bad_alloc&) {
    result = {RunOutcome::Failed,
              "Not enough memory for the arrays of this task (Nmax = " + std::to_string(s.Nmax) +
                  ", NDIM = " + std::to_string(s.NDIM) + ", EStep = " + std::to_string(s.EStep) +
                  ")"};
  }
  if (result.outcome == RunOutcome::Failed) {
    // Closed before the error box, which may wait for the user.
    CloseResultFilesQuietly(s);
    services.dialogs.Error(result.error);
  }
  UnloadPlugin(s, services.loader);                           // 14
  return result;                                              // 15: rc's arrays go with rc
}
