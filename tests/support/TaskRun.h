// A whole run of an example task in a fresh working folder: the task copied
// from the build's working folder, scripted dialogs, no picture, the decimal
// point, the real library loader.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/Canvas.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"
#include "support/TestSupport.h"
#include "support/ObserverHooks.h"

// Whether this build reads models written as equations: ELASTICA and the
// other tasks with only a Model.eqn need it (the Windows cross-build has no
// GiNaC).
#ifdef VEXA_WITH_EQUATIONS
inline constexpr bool kReadsEquations = true;
#else
inline constexpr bool kReadsEquations = false;
#endif
#define SKIP_WITHOUT_EQUATIONS() \
  if (!kReadsEquations) GTEST_SKIP() << "an equations task: this build reads no Model.eqn"

struct TaskRun {
  TempDir dir;
  NativeLibraryLoader loader;
  ProblemState s;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};

  explicit TaskRun(const std::string& task = "LUSS") {
    CopyExampleTask(task, dir.path());
    s.WorkDir = dir.path();
    s.TaskName = task;
  }
  // Loads the task's plug-in and runs the driver; onAcceptedPoint (if given)
  // sees every completed accepted point.
  RunResult Run(std::function<void(const ProblemState&, const RunContext&)> onAcceptedPoint = {}) {
    EXPECT_TRUE(LoadPlugin(s, loader, dialogs)) << "plug-in not loaded";
    RunServices services{dialogs, canvas, locale, loader};
    ObserverHooks hooks;
    services.observers.push_back(&hooks);
    hooks.onAcceptedPoint = std::move(onAcceptedPoint);
    return ExecuteRun(s, services);
  }
  // A result or data file of the working folder, decoded to UTF-8.
  std::string Text(const char* name) const { return Utf8FromCp1251File(dir / name); }
  // Replaces the first occurrence of from by to in a working file.
  void Edit(const char* name, const std::string& from, const std::string& to) {
    std::string text = ReadBytes(dir / name);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteBytes(dir / name, text);
  }
  // Replaces the value in front of the name key on its line of a data file
  // ("10        Ndel   start number ..." -> "20        Ndel   ...").
  void SetValue(const char* name, const std::string& key, const std::string& value) {
    std::istringstream in(ReadBytes(dir / name));
    std::string text, line;
    bool found = false;
    while (std::getline(in, line)) {
      std::istringstream tokens(line);
      std::string first, second;
      tokens >> first >> second;
      if (!found && second == key) {
        line = value + line.substr(line.find(first) + first.size());
        found = true;
      }
      text += line + "\n";
    }
    ASSERT_TRUE(found) << key << " in " << name;
    WriteBytes(dir / name, text);
  }
  // Every result file is closed and the plug-in unloaded.
  void ExpectClosedAndUnloaded() const {
    EXPECT_EQ(s.LoadedModel, nullptr);
    for (const auto& slot : ResultFileSlots) EXPECT_FALSE((s.*slot.file).IsOpen()) << slot.name;
  }
};
