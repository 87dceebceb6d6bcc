// What a run computes exactly stays exact in its results: LUSS's boundary
// condition u(0) = 0 is a row of the block solve with the pivot 1, so every
// accepted point has u(0) = 0 exactly, and the tables keep their columns.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "support/TaskRun.h"

namespace {

TEST(ExactResults, BoundaryZerosStayZeroAndStepColumnsKeepTheirWidth) {
  TaskRun run;
  int points = 0, exactZeros = 0;
  const RunResult r = run.Run([&](const ProblemState& s, const RunContext&) {
    ++points;
    if (s.V[1][1] == 0.0) ++exactZeros;
  });
  ASSERT_EQ(r.outcome, RunOutcome::Finished) << r.error;
  ASSERT_GT(points, 10);
  EXPECT_EQ(exactZeros, points) << "u(0) left its boundary value 0";

  // The snapshot of the last point writes all fifteen digits of u(0).
  const std::string graf = run.Text("Graf_.rsl");
  const auto block = graf.find("YS,  NCR =1\r\n");
  ASSERT_NE(block, std::string::npos);
  EXPECT_EQ(graf.substr(block + 13, 25), " 0.00000000000000E+0000\r\n");

  // Every table row of Step_.rsl has the width of the first one.
  std::istringstream in(run.Text("Step_.rsl"));
  std::string line;
  std::size_t width = 0;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    if (width == 0) width = line.size();
    EXPECT_EQ(line.size(), width) << line;
    ++rows;
  }
  EXPECT_GT(rows, 100);
}

}  // namespace
