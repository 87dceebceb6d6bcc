// Whole continuation runs of the synthetic scalar test plug-ins (cont_*):
// the seven data files written into a temporary working folder from a small
// description, the plug-in copied into <dir>/<task>/, then ExecuteRun with
// scripted dialogs, no picture and the decimal point.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"
#include "state/ProblemState.h"
#include "support/TestSupport.h"
#include "support/ObserverHooks.h"

namespace steprun {

// A scalar task (NDIM = 1) and its method parameters, in the order of Methd.dat.
struct Task {
  std::string plugin;  // cont_line, cont_circle, cont_stops
  double spar0 = 0;
  int Nmax = 4, NDop = 0, EStep = 20;
  double v0 = 0, h = 0.125, ys = 1, ql = -10, qr = 10;
  // Methd.dat
  int Ndel = 2, I9 = 4, J9 = 0, I2 = 2;
  double QMOD = 0, H9 = 0.125, H8 = 1, HMOD = 0.125, E1 = 1e-3, E2 = 1, E3 = 1, E4 = 1e30,
         E0 = 1e-10;
  int N8 = 6, N9 = 10, I7 = 1, N7 = 100000, MSTEP = 100000, JN = 0;
  double Dmax = 10, HDIF = 1e-3, EXD = 1e-9, HMIN = 1e-12, Qsolv = 100, Qmin = -10, Qmax = 10,
         Qmods = 1;
  int IPRD = 0, IPAUS = 0;
};

inline void WriteTaskFiles(const Task& t, const std::filesystem::path& dir) {
  auto lines = [](std::initializer_list<std::string> items) {
    std::string text;
    for (const auto& item : items) text += item + "\r\n";
    return text;
  };
  auto num = [](double x) {
    std::ostringstream o;
    o.precision(17);
    o << x;
    return o.str();
  };
  auto n = [](int x) { return std::to_string(x); };
  WriteBytes(dir / "Global.dat", lines({"Colours", "-------", "15", "17", "20"}));
  WriteBytes(dir / "Graph.dat",
             lines({"What is drawn", "-------------", "q", "1", "1", "u(x)", "-10.0", "10.0", "1",
                    "u", "-10.0", "10.0", "0"}));
  WriteBytes(dir / "Dimns.dat",
             lines({"Dimensions", "----------", "1", "0", "1", n(t.Nmax), n(t.NDop), n(t.EStep)}));
  WriteBytes(dir / "Methd.dat",
             lines({"Method", "------", n(t.Ndel), n(t.I9), n(t.J9), n(t.I2), num(t.QMOD),
                    num(t.H9), num(t.H8), num(t.HMOD), num(t.E1), num(t.E2), num(t.E3),
                    num(t.E4), num(t.E0), n(t.N8), n(t.N9), n(t.I7), n(t.N7), n(t.MSTEP),
                    n(t.JN), num(t.Dmax), num(t.HDIF), num(t.EXD), num(t.HMIN), num(t.Qsolv),
                    num(t.Qmin), num(t.Qmax), num(t.Qmods), n(t.IPRD), n(t.IPAUS)}));
  WriteBytes(dir / "Model.dat", lines({"Model", "-----", num(t.spar0)}));
  WriteBytes(dir / "Stand.dat",
             lines({"Standard data", "-------------", "Initial approximation", num(t.v0),
                    "Standard steps", num(t.h), "Scales", num(t.ys), "Lower bounds", num(t.ql),
                    "Upper bounds", num(t.qr)}));
  WriteBytes(dir / "Comp.dat", lines({"Names", "-----", "u", "z"}));
}

// One run of a task in its own working folder.
struct TaskRun {
  TempDir dir;
  NativeLibraryLoader loader;
  ProblemState s;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  RunResult result;
  // Every accepted point as (QMOD, V[1][1], V[N5][1]), and every event.
  struct Point {
    double q, left, right;
  };
  std::vector<Point> points;
  std::vector<std::pair<std::string, double>> events;

  // Writes the files, loads the plug-in and runs; set answers on dialogs first
  // through prepare.
  template <class Prepare>
  void Execute(const Task& t, Prepare prepare) {
    WriteTaskFiles(t, dir.path());
    const std::string name = "TASK";
    std::filesystem::create_directories(dir / name);
    const std::string lib = std::string("Special") + LibrarySuffix();
    std::filesystem::copy_file(TestPluginDir(t.plugin) / lib, dir / name / lib);
    s.WorkDir = dir.path();
    s.TaskName = name;
    prepare(dialogs);
    ASSERT_TRUE(LoadPlugin(s, loader, dialogs));
    RunServices services{dialogs, canvas, locale, loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    hooks.onAcceptedPoint = [this](const ProblemState& st, const RunContext&) {
      points.push_back({st.QMOD, st.V[1][1], st.V[st.N5][1]});
    };
    hooks.onEvent = [this](const char* kind, double q) { events.emplace_back(kind, q); };
    result = ExecuteRun(s, services);
  }
  void Execute(const Task& t) {
    Execute(t, [](ScriptedDialogs&) {});
  }

  std::string File(const char* name) const { return Utf8FromCp1251File(dir / name); }
  bool Shown(const std::string& line) const {
    for (const auto& l : dialogs.Transcript())
      if (l == line) return true;
    return false;
  }
  static int Count(const std::string& text, const std::string& what) {
    int k = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++k;
    return k;
  }
};

}  // namespace steprun
