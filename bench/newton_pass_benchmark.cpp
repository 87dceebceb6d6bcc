// NewtonPass/<NDIM>/<Ndel>: one Newton pass (AssembleSystem and
// SolveBlockSystem) on a uniform mesh, with the model of BenchModel.h.
// The counter "per_interval" is the time of one pass divided by Ndel.
#include <benchmark/benchmark.h>

#include "BenchModel.h"
#include "numeric/BlockElimination.h"
#include "numeric/Collocation.h"

namespace {

void NewtonPass(benchmark::State& state) {
  ProblemState s;
  RunContext rc;
  const int n = static_cast<int>(state.range(0));
  const int ndel = static_cast<int>(state.range(1));
  bench::SetUp(s, rc, n, ndel);
  for (auto _ : state) {
    AssembleSystem(s);
    SolveBlockSystem(s);
    benchmark::DoNotOptimize(s.RhsSets[s.N5 + 1][1]);
  }
  state.counters["per_interval"] =
      benchmark::Counter(static_cast<double>(ndel),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(NewtonPass)->ArgsProduct({{2, 4, 9}, {10, 100, 1000, 10000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
