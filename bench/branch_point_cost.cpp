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
#include "bench/WholeRunPairs.h"

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  const std::string task = argc > 2 ? argv[2] : "LUSS";
  const auto work = bench::ScratchTask("vexa-bench-branch-points-", task);
  int eventsWith = 0, eventsWithout = 0;
  const bench::PairTimes t = bench::TimePairs(pairs, [&](bool search) {
    return bench::TimedRun(
        work, task,
        [&](RunServices& services) {
          services.estimates = false;
          services.branchPoints = search;
        },
        search ? eventsWith : eventsWithout, "vexa-bench-branch-points");
  });
  std::filesystem::remove_all(work);
  std::printf("%s, Ndel = 80, %d events with the search, %d without, %d pairs of runs\n", task.c_str(),
              eventsWith, eventsWithout, pairs);
  std::printf("median without the search %8.2f ms\n", t.without);
  std::printf("median with the search    %8.2f ms\n", t.with);
  std::printf("ratio of the medians      %8.3f\n", t.with / t.without);
  std::printf("median ratio of the pairs %8.3f\n", t.pairRatio);
  return 0;
}
