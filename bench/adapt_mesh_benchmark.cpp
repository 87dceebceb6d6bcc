// AdaptMesh/<Ndel>: one mesh adaptation of NDIM = 2 on a mesh of Ndel
// intervals (the model of BenchModel.h), from the same mesh and solution
// every time; AdaptMesh/<Ndel> with no interval long enough to split,
// AdaptMeshSplit/<Ndel> with Dmax = 1/Ndel, so that every interval of the
// redistributed mesh longer than the uniform one is split (Nmax = 4 Ndel).
// The counter "per_interval" is the time of one adaptation divided by Ndel;
// the adaptation is linear in the number of intervals, so it stays flat as
// Ndel grows.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchModel.h"
#include "numeric/MeshAdaptation.h"

namespace {

void AdaptMeshBench(benchmark::State& state, bool split) {
  ProblemState s;
  RunContext rc;
  const int ndel = static_cast<int>(state.range(0));
  bench::SetUp(s, rc, 2, ndel, split ? 4 * ndel : ndel);
  // A steep front in component 1 near t = 0.7, so that the nodes move.
  for (int j = 1; j <= s.N5; ++j) s.V[j][1] = std::tanh(30 * (s.D[j] - 0.7));
  s.I7 = 1;
  s.Dmax = split ? 1.0 / ndel : 10;
  Resize(s.Ql, 3);
  Resize(s.Qr, 3);
  for (int k = 1; k <= 2; ++k) {
    s.Ql[k] = -1e30;
    s.Qr[k] = 1e30;
  }
  const TD mesh = s.D;
  const TV values = s.V;
  const int mesh0 = s.Ndel;
  for (auto _ : state) {
    state.PauseTiming();
    s.D = mesh;
    s.V = values;
    SetMeshCount(s, mesh0);
    state.ResumeTiming();
    AdaptMesh(s);
    benchmark::DoNotOptimize(s.D[2]);
  }
  state.counters["split_added"] = s.Ndel - mesh0;  // intervals the last splitting added
  state.counters["per_interval"] =
      benchmark::Counter(static_cast<double>(ndel),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(AdaptMeshBench, NoSplit, false)
    ->Name("AdaptMesh")
    ->Arg(1000)->Arg(5000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AdaptMeshBench, Split, true)
    ->Name("AdaptMeshSplit")
    ->Arg(1000)->Arg(5000)->Arg(20000)->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
