// Whole in-process runs of an example task, timed in pairs: one with a
// feature and one without, alternating which goes first so that neither
// always follows the other. Shared by the benchmarks that measure what one
// feature of a run costs (vexa-bench-estimates, vexa-bench-branch-points).
//   ScratchTask   the build's working folder copied, the task at Ndel = 80
//   TimedRun      one run in process, no picture; its wall time, its events
//   TimePairs     the pairs' times and ratios, with their medians
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"

namespace bench {

namespace fs = std::filesystem;

// Sets the value in front of key on its line of a data file.
inline void SetValue(const fs::path& file, const std::string& key, const std::string& value) {
  std::ifstream in(file, std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    std::istringstream tokens(line);
    std::string first, second;
    tokens >> first >> second;
    if (second == key) line = value + line.substr(line.find(first) + first.size());
    text += line + "\n";
  }
  std::ofstream(file, std::ios::binary) << text;
}

// A scratch copy of the build's working folder (prefix-TIME in the temporary
// folder) with task, its data files as the working copies, and Ndel = Nmax
// = 80 intervals.
inline fs::path ScratchTask(const std::string& prefix, const std::string& task) {
  const fs::path work =
      fs::temp_directory_path() / (prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(work);
  fs::copy(fs::path(VEXA_EXAMPLES_DIR) / "Global.dat", work / "Global.dat");
  fs::copy(fs::path(VEXA_EXAMPLES_DIR) / task, work / task, fs::copy_options::recursive);
  for (const char* f : {"Comp.dat", "Dimns.dat", "Graph.dat", "Methd.dat", "Model.dat", "Stand.dat"})
    fs::copy(work / task / f, work / f);
  SetValue(work / "Dimns.dat", "Nmax", "80");
  SetValue(work / "Methd.dat", "Ndel", "80");
  SetValue(work / "Methd.dat", "I9", "82");
  return work;
}

// One whole run of task in work, with services as configure leaves them;
// its wall time in milliseconds (the model's loading included) and, in
// events, the events it reported. program names the benchmark in a failure.
inline double TimedRun(const fs::path& work, const std::string& task,
                       const std::function<void(RunServices&)>& configure, int& events, const char* program) {
  NativeLibraryLoader loader;
  ProblemState s;
  s.WorkDir = work;
  s.TaskName = task;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  const auto start = std::chrono::steady_clock::now();
  if (!LoadPlugin(s, loader, dialogs)) {
    std::fprintf(stderr, "%s: the model of %s could not be loaded\n", program, task.c_str());
    std::exit(1);
  }
  RunServices services{dialogs, canvas, locale, loader};
  configure(services);
  // Counts the events the run reports.
  struct EventCount : RunObserver {
    int& events;
    explicit EventCount(int& events) : events(events) {}
    void Event(const ProblemState&, const RunContext&, const EventCorrection&) override { ++events; }
  } count(events);
  events = 0;
  services.observers.push_back(&count);
  ExecuteRun(s, services);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct PairTimes {
  double with = 0, without = 0;  // medians in ms
  double pairRatio = 0;          // median of the pairs' ratios with / without
};

// pairs runs of each, alternately first; run(true) is the one with the feature.
inline PairTimes TimePairs(int pairs, const std::function<double(bool)>& run) {
  std::vector<double> with, without, ratios;
  for (int p = 0; p < pairs; ++p) {
    double a, b;
    if (p % 2 == 0) {
      a = run(true);
      b = run(false);
    } else {
      b = run(false);
      a = run(true);
    }
    with.push_back(a);
    without.push_back(b);
    ratios.push_back(a / b);
  }
  return {Median(with), Median(without), Median(ratios)};
}

}  // namespace bench
