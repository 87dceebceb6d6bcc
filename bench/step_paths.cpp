// vexa-bench-step: the two per-step paths that have a plain twin, each timed
// against its twin in alternating rounds within one process:
//
//   assembly   AssembleSystem of NDIM = 2 on Ndel = 80 (the chain model of
//              BenchModel.h as a loaded plug-in model): the plug-in's Jacob
//              through the model interface (plain) against JacobCall's direct
//              calls of its entry point (fast);
//   profiles   DrawProfilesFrom on a canvas that draws nothing, the profile
//              snapshot of the same state (81 nodes, two curves) just
//              written: read back (plain) against the values in memory (fast).
//
// Each round runs a batch of each path, which of the two goes first
// alternating; the script prints the median time of one operation of each
// and the median of the rounds' ratios fast/plain.
//   vexa-bench-step [ROUNDS]     (default 41)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchModel.h"
#include "model/PluginModel.h"
#include "numeric/Collocation.h"
#include "platform/Canvas.h"
#include "platform/Locale.h"
#include "plot/Curves.h"
#include "report/Tables.h"

namespace fs = std::filesystem;

namespace {

// The chain model as a plug-in whose Jacob is reached through the model
// interface only (direct = false), as any other model's, or also straight.
class ChainPlugin final : public PluginModel {
 public:
  using PluginModel::PluginModel;
  bool direct = true;
  VexaJacobFn DirectJacob() const override { return direct ? PluginModel::DirectJacob() : nullptr; }
};

double Seconds(const std::function<void()>& batch) {
  const auto start = std::chrono::steady_clock::now();
  batch();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Rounds of batches of plain() and fast(), each repeated count times.
void Compare(const char* name, int rounds, int count, const std::function<void()>& plain,
             const std::function<void()>& fast) {
  std::vector<double> tp, tf, ratios;
  auto batch = [count](const std::function<void()>& op) {
    return Seconds([&] {
      for (int i = 0; i < count; ++i) op();
    });
  };
  batch(plain), batch(fast);  // warm-up
  for (int r = 0; r < rounds; ++r) {
    double p = 0, f = 0;
    if (r % 2 == 0) {
      p = batch(plain), f = batch(fast);
    } else {
      f = batch(fast), p = batch(plain);
    }
    tp.push_back(p / count), tf.push_back(f / count), ratios.push_back(f / p);
  }
  std::printf("%-9s plain %8.2f us   fast %8.2f us   fast/plain median %.3f (min %.3f, max %.3f)\n",
              name, Median(tp) * 1e6, Median(tf) * 1e6, Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;

  ProblemState s;
  RunContext rc;
  bench::SetUp(s, rc, 2, 80);
  auto model = std::make_shared<ChainPlugin>(bench::ChainEntries());
  s.LoadedModel = model;
  s.RestartMark = s.N7 + 1;  // the assembly alone, no mesh adaptation
  Compare("assembly", rounds, 200, [&] { model->direct = false, AssembleSystem(s); },
          [&] { model->direct = true, AssembleSystem(s); });

  // The profile panel's settings of a task with two component curves.
  NullCanvas canvas;
  FixedLocale locale('.');
  rc.canvas = &canvas;
  rc.locale = &locale;
  s.ProfLeft = 30, s.ProfRight = 382, rc.PlotTop = 26, rc.PlotBottom = 452;
  rc.GridDX = 88, rc.GridDY = 85;
  s.MGr1 = 2, s.MGrD = 0;
  s.Ncr1[1] = 1, s.Ncr1[2] = 2;
  s.Ymin1[1] = s.Ymin1[2] = "-1.0";
  s.Ymax1[1] = s.Ymax1[2] = "1.0";
  const fs::path graf = fs::temp_directory_path() / ("vexa-bench-step-" +
                                                     std::to_string(std::rand()) + ".rsl");
  s.GrafFile.Open(graf, "Graf_.rsl");
  WriteProfileSnapshot(s);
  Compare("profiles", rounds, 2000,
          [&] { DrawProfilesFrom(s, rc, ProfileSource::Snapshot); }, [&] { DrawProfiles(s, rc); });
  s.GrafFile.CloseQuietly();
  std::error_code ignored;
  fs::remove(graf, ignored);
  return 0;
}
