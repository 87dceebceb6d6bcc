// A small problem state for driving the step processing and the reporting by
// hand: NDIM = 2 on three nodes (room for five), the nine result files open in
// a temporary folder, a diagram plug-in entry that records what it is given,
// and the block-solve results (correction, raw tangent) set directly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "model/PluginModel.h"
#include "platform/Canvas.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plot/Frame.h"
#include "run/RunDriver.h"
#include "run/RunSteering.h"
#include "state/ProblemState.h"
#include "state/RunContext.h"
#include "support/ObserverHooks.h"
#include "support/TestSupport.h"

namespace stepfix {

// Calls of the fake plug-in entries, reset by every fixture.
struct PluginLog {
  int vychBiCalls = 0;
  int vychvdCalls = 0;
  std::vector<double> vychBiQ;  // Q of every VychBi call
};
inline PluginLog& Log() {
  static PluginLog log;
  return log;
}

// VychBi: BifQ = Q, BifY1 = Y[1][1], BifY2 = Y[1][2] in entry ISTEP+1.
inline void FakeVychBi(int32_t, int32_t ISTEP, VexaTD, double Q, VexaTV Y, VexaTD, VexaTD* BifQ,
                       VexaTD* BifY1, VexaTD* BifY2) {
  ++Log().vychBiCalls;
  Log().vychBiQ.push_back(Q);
  BifQ->at[ISTEP + 1] = Q;
  BifY1->at[ISTEP + 1] = Y.at[1][1];
  BifY2->at[ISTEP + 1] = Y.at[1][2];
}

// VYCHVD: Sdop[i][1] = QMOD + Y[i][1].
inline void FakeVYCHVD(int32_t N5, VexaTV Y, VexaTD, double q, VexaTV* Sdop) {
  ++Log().vychvdCalls;
  for (int i = 1; i <= N5; ++i)
    for (int k = 1; k < Sdop->cols; ++k) Sdop->at[i][k] = q + Y.at[i][1];
}

class StepFixture : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  ProblemState s;
  RunContext rc;
  std::vector<std::pair<std::string, double>> events;  // events told (kind, q)
  int acceptedCalls = 0;                                // completed points told
  // The run's observer as the run driver wires it, with the hooks above.
  ObserverHooks hooks = CountingHooks();
  RunObservers observers{s, rc, dialogs, {&hooks}};
  ObserverHooks CountingHooks() {
    ObserverHooks h;
    h.onEvent = [this](const char* kind, double q) { events.emplace_back(kind, q); };
    h.onAcceptedPoint = [this](const ProblemState&, const RunContext&) { ++acceptedCalls; };
    return h;
  }

  void SetUp() override {
    Log() = PluginLog{};
    events.clear();
    acceptedCalls = 0;
    SetDimensions(s, 2, 4, 0);  // the mesh comes with SetMesh
    s.NDop = 0;
    s.EStep = 100;
    s.MSTEP = 100;
    s.NPAR = 1;
    Resize(s.SPar, 1);
    Resize(s.D, s.NM6 + 1);
    s.V.Resize(s.NM6 + 1, s.NDIM + 1);
    for (TD* a : {&s.H, &s.Ys, &s.Ql, &s.Qr}) Resize(*a, s.NDIM + 1);
    for (TD* a : {&s.BifQ, &s.BifY1, &s.BifY2}) Resize(*a, s.EStep + 2);
    SetMesh(2);
    rc.dialogs = &dialogs;
    rc.canvas = &canvas;
    rc.locale = &locale;
    rc.observer = &observers.Steering();
    SizeRunArrays(s, rc);

    s.E0 = 1e-8;
    s.E1 = 1e-3;
    s.E2 = 1.0;
    s.E3 = 4.0;
    s.E4 = 1e30;
    s.N7 = 1000;
    s.N8 = 5;
    s.N9 = 10;
    s.I2 = s.N1;
    s.H9 = 0.1;
    s.HMOD = 0.1;
    s.H8 = 1;
    for (int j = 1; j <= s.NDIM; ++j) {
      s.H[j] = 0.1;
      s.Ys[j] = 1;
      s.Ql[j] = -100;
      s.Qr[j] = 100;
    }
    s.Qmods = 1;
    s.Qmin = -100;
    s.Qmax = 100;
    s.Qsolv = 1e6;
    s.I9 = s.Ndel + 2;
    s.J9 = 0;
    s.ImyaQ = "q";
    s.oboz[1] = "u";
    s.oboz[2] = "w";
    s.obozd[1] = "z";
    s.LoadedModel = MakeEntryPointModel({.VYCHVD = &FakeVYCHVD, .VychBi = &FakeVychBi});
    s.WorkDir = dir.path();
    s.TaskName = "T";
    for (const auto& slot : ResultFileSlots) {
      (s.*slot.file).Open(WorkFile(s, slot.name), slot.name);
      (s.*slot.file).WriteLine(ResultHeader(s));
    }
    DrawPlotFrame(s, rc);
    SetStartValues(s);
  }

  void TearDown() override {
    for (const auto& slot : ResultFileSlots) (s.*slot.file).CloseQuietly();
  }

  // A brand-new state and run context (for table-driven cases).
  void Fresh() {
    TearDown();
    s.~ProblemState();
    new (&s) ProblemState();
    rc = RunContext{};
    dialogs = ScriptedDialogs{};
    SetUp();
  }

  // A uniform mesh of ndel intervals on [0, 1].
  void SetMesh(int ndel) {
    SetMeshCount(s, ndel);
    for (int i = 1; i <= s.N5; ++i) s.D[i] = double(i - 1) / ndel;
  }

  // dV[i][j] and dQ of the block solve.
  double& dV(int i, int j) { return s.RhsSets[s.N5 + i][j]; }
  double& dQ() { return s.WorkVector[s.N2 + 1]; }
  // The raw tangent T[i][j], TQ of the block solve.
  double& T(int i, int j) { return s.RhsSets[s.N6 + i][j]; }
  double& TQ() { return s.WorkVector[s.N2 + 2]; }

  void SetCorrection(double value) {
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) dV(i, j) = value;
    dQ() = value;
  }
  // Raw tangent: -1 at QMOD, 0 elsewhere (the block solve's along QMOD).
  void SetTangentAlongQ() {
    for (int i = 1; i <= s.N5; ++i)
      for (int j = 1; j <= s.NDIM; ++j) T(i, j) = 0;
    TQ() = -1;
  }
  // The next pass confirms the iterate (CorrNorm = 0 while SolutionCount = 2).
  void Confirming() {
    s.SolutionCount = 2;
    SetCorrection(0);
  }

  // The text of a result file as written so far (UTF-8).
  std::string File(const char* name) {
    for (const auto& slot : ResultFileSlots)
      if (std::string(slot.name) == name) (s.*slot.file).Flush();
    return Utf8FromCp1251File(dir / name);
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  // Every iterate, history and tangent value is finite.
  bool StateFinite() {
    for (int i = 1; i <= s.N6; ++i)
      for (int j = 1; j <= s.NDIM; ++j)
        if (!std::isfinite(s.V[i][j]) || !std::isfinite(s.Y[i][j]) || !std::isfinite(s.YDot[i][j]))
          return false;
    return std::isfinite(s.QMOD) && std::isfinite(s.QLast) && std::isfinite(s.QLastDot) &&
           std::isfinite(s.QOld) && std::isfinite(rc.QOldDot) && std::isfinite(rc.H7);
  }
};

}  // namespace stepfix
