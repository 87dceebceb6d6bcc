// The equations models against the compiled plug-ins of the same tasks:
//   Jacob/<task>/plugin, Jacob/<task>/equations   one right-hand side with
//       its Jacobian, d/dQMOD and d/dt at a point (Jacob of the model);
//   Prepare/<task>   parsing, differentiating and compiling Model.eqn, with
//       the counters heap_bytes (heap in use afterwards, the model kept) and
//       instructions (of all its tapes);
//   PrepareFromCache/<task>   the same model read from a warm cache entry
//       (the key made, the entry read, checked and its tapes read back).
// The plug-ins are the example tasks' Special.so of the build's working
// folder, the equations files those of the sources.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "model/PluginModel.h"
#include "model/equations/EquationsModel.h"
#include "platform/Library.h"

namespace {

struct Task {
  const char* name;
  ModelTask names;
  TD SPar;
  TD Y;  // a point of the branch
  double QMOD;
};

const Task& TaskOf(int i) {
  static const Task tasks[] = {
      {"ZERNO_P", {2, 1, 2, {"c", "dc"}, {"rate"}, "phi"}, {20.0, 0.4}, {0, 0.7, 0.9}, 0.3},
      {"REACTOR", {4, 1, 4, {"y", "dy", "T", "dT"}, {"rate"}, "Da"}, {5.0, 20.0, 12.0, 1.0},
       {0, 0.3, 0.5, 1.2, 0.8}, 0.08},
  };
  return tasks[i];
}

std::string Equations(const Task& task) {
  std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/examples/" + task.name + "/Model.eqn");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::shared_ptr<Model> Plugin(const Task& task, NativeLibraryLoader& loader) {
  std::string why;
  void* h = loader.Load(std::string(VEXA_EXAMPLES_BUILD_DIR) + "/" + task.name + "/Special" +
                            LibrarySuffix(), why);
  if (!h) return nullptr;
  PluginEntries e;
  e.Jacob = reinterpret_cast<VexaJacobFn>(loader.Resolve(h, "Jacob"));
  return std::make_shared<PluginModel>(e, "Special", loader, h);
}

void Jacob(benchmark::State& state, bool equations) {
  const Task& task = TaskOf(static_cast<int>(state.range(0)));
  NativeLibraryLoader loader;
  std::shared_ptr<Model> model;
  if (equations) {
    auto m = std::make_shared<EquationsModel>("Model.eqn", Equations(task));
    m->Prepare(task.names);
    model = m;
  } else {
    model = Plugin(task, loader);
  }
  if (!model) {
    state.SkipWithError("model not loaded");
    return;
  }
  const int n = task.names.NDIM;
  TD Y = task.Y, SPar = task.SPar, F(n + 1), Fq(n + 1);
  TV A;
  A.Resize(n + 1, n + 2);
  for (auto _ : state) {
    model->Jacob(n, Y, SPar, 0.5, 0.4, 0.6, task.QMOD, F, Fq, A);
    benchmark::DoNotOptimize(F.data());
    benchmark::DoNotOptimize(A[n].data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(task.name);
}

void Prepare(benchmark::State& state) {
  const Task& task = TaskOf(static_cast<int>(state.range(0)));
  const std::string text = Equations(task);
  double heap = 0, instructions = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto model = std::make_unique<EquationsModel>("Model.eqn", text);
    model->Prepare(task.names);
    heap = static_cast<double>(mallinfo2().uordblks - before);
    instructions = model->TapeSize();
  }
  state.counters["heap_bytes"] = heap;
  state.counters["instructions"] = instructions;
  state.SetLabel(task.name);
}

void PrepareFromCache(benchmark::State& state) {
  const Task& task = TaskOf(static_cast<int>(state.range(0)));
  const std::string text = Equations(task);
  char folder[] = "/tmp/vexa-bench-cache-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  EquationsModel("Model.eqn", text, folder).Prepare(task.names);  // fills the entry
  bool hit = true;
  for (auto _ : state) {
    EquationsModel model("Model.eqn", text, folder);
    model.Prepare(task.names);
    hit = hit && model.FromCache();
  }
  std::filesystem::remove_all(folder);
  if (!hit) state.SkipWithError("the entry was not read from the cache");
  state.SetLabel(task.name);
}

}  // namespace

BENCHMARK_CAPTURE(Jacob, plugin, false)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Jacob, equations, true)->Arg(0)->Arg(1);
BENCHMARK(Prepare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareFromCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
