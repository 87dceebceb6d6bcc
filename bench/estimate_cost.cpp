// vexa-bench-estimates: what the error estimates of the events add to a whole
// run. Runs the example task LUSS with Ndel = 80 intervals (Nmax = 80, the
// mesh adapted at the restarts as in the example) in a scratch copy of the
// build's working folder, in process, with no picture and the result files
// written as usual, alternately with and without the estimates, and prints
// the median wall time of each and their ratio (and the median of the ratios
// of neighbouring pairs, which the machine's drift affects less).
//   vexa-bench-estimates [PAIRS]     (default 31)
#include "bench/WholeRunPairs.h"

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  const auto work = bench::ScratchTask("vexa-bench-estimates-", "LUSS");
  int eventsWith = 0, eventsWithout = 0;
  const bench::PairTimes t = bench::TimePairs(pairs, [&](bool estimates) {
    return bench::TimedRun(
        work, "LUSS", [&](RunServices& services) { services.estimates = estimates; },
        estimates ? eventsWith : eventsWithout, "vexa-bench-estimates");
  });
  std::filesystem::remove_all(work);
  std::printf("LUSS, Ndel = 80, %d events, %d pairs of runs\n", eventsWith, pairs);
  std::printf("median without estimates  %8.2f ms\n", t.without);
  std::printf("median with estimates     %8.2f ms\n", t.with);
  std::printf("ratio of the medians      %8.3f\n", t.with / t.without);
  std::printf("median ratio of the pairs %8.3f\n", t.pairRatio);
  return eventsWith == eventsWithout ? 0 : 1;
}
