// vexa-bench-branch-points: what looking for branch points adds to a whole
// run: the test function at every accepted point (the sign of the block
// solve's determinant, counted during the elimination in either case, and
// the comparison with the previous point), and the location of any branch
// point found. Runs the example task given (default LUSS, which has none;
// ELASTICA has three) with Ndel = 80 intervals in a scratch copy of the
// build's working folder, in process, without estimates, alternately with
// and without the search, and prints the median wall time of each and their
// ratio (and the median of the ratios of neighbouring pairs).
//   vexa-bench-branch-points [PAIRS [TASK]]     (default 31 LUSS)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "run/RunDriver.h"

namespace fs = std::filesystem;

namespace {

// Sets the value in front of key on its line of a data file.
void SetValue(const fs::path& file, const std::string& key, const std::string& value) {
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

// One whole run; returns its wall time in milliseconds and the events seen.
double Run(const fs::path& work, const std::string& task, bool branchPoints, int& events) {
  ProblemState s;
  s.WorkDir = work;
  s.TaskName = task;
  ScriptedDialogs dialogs;
  NullCanvas canvas;
  FixedLocale locale{'.'};
  NativeLibraryLoader loader;
  const auto start = std::chrono::steady_clock::now();
  if (!LoadPlugin(s, loader, dialogs)) {
    std::fprintf(stderr, "vexa-bench-branch-points: the model could not be loaded\n");
    std::exit(1);
  }
  RunServices services{dialogs, canvas, locale, loader};
  services.estimates = false;
  services.branchPoints = branchPoints;
  events = 0;
  services.onEvent = [&](const char*, double) { ++events; };
  ExecuteRun(s, services);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  const std::string task = argc > 2 ? argv[2] : "LUSS";
  const fs::path work = fs::temp_directory_path() / ("vexa-bench-branch-points-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(work);
  fs::copy(fs::path(VEXA_EXAMPLES_DIR) / "Global.dat", work / "Global.dat");
  fs::copy(fs::path(VEXA_EXAMPLES_DIR) / task, work / task, fs::copy_options::recursive);
  for (const char* f : {"Comp.dat", "Dimns.dat", "Graph.dat", "Methd.dat", "Model.dat", "Stand.dat"})
    fs::copy(work / task / f, work / f);
  SetValue(work / "Dimns.dat", "Nmax", "80");
  SetValue(work / "Methd.dat", "Ndel", "80");
  SetValue(work / "Methd.dat", "I9", "82");

  std::vector<double> with, without, ratios;
  int eventsWith = 0, eventsWithout = 0;
  for (int p = 0; p < pairs; ++p) {
    // Alternate which goes first, so that neither always follows the other.
    double a, b;
    if (p % 2 == 0) {
      a = Run(work, task, true, eventsWith);
      b = Run(work, task, false, eventsWithout);
    } else {
      b = Run(work, task, false, eventsWithout);
      a = Run(work, task, true, eventsWith);
    }
    with.push_back(a);
    without.push_back(b);
    ratios.push_back(a / b);
  }
  fs::remove_all(work);
  std::printf("%s, Ndel = 80, %d events with the search, %d without, %d pairs of runs\n",
              task.c_str(), eventsWith, eventsWithout, pairs);
  std::printf("median without the search %8.2f ms\n", Median(without));
  std::printf("median with the search    %8.2f ms\n", Median(with));
  std::printf("ratio of the medians      %8.3f\n", Median(with) / Median(without));
  std::printf("median ratio of the pairs %8.3f\n", Median(ratios));
  return 0;
}
