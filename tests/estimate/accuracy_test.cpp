// The warnings of an event's estimate: a failed estimate, one above the
// tolerance on the value's scale max(1, |value|), an observed order outside
// the fourth-order scheme's band; an estimate at rounding level or without
// an order (no coarsened mesh) says nothing of the order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estimate/Accuracy.h"

namespace {

EventEstimate TurningPoint(double value, double estimate, double order) {
  EventEstimate e;
  e.kind = "turning point";
  e.number = 2;
  e.available = true;
  e.count = 1;
  e.values[0].name = "lam";
  e.values[0].value = value;
  e.values[0].estimate = estimate;
  e.values[0].order = order;
  return e;
}

TEST(EstimateWarnings, FlagsWhatTheEstimateCannotVouchFor) {
  const double nan = std::nan("");
  const struct {
    const char* what;
    EventEstimate e;
    std::vector<std::string> expected;
  } cases[] = {
      {"sound", TurningPoint(3.5, 1e-4, 4.0), {}},
      {"large on its scale", TurningPoint(3.5, 4e-3, 4.0),
       {"turning point 2: the error estimate 0.004 of lam exceeds the tolerance 0.001"}},
      {"small values: scale 1", TurningPoint(1e-6, 2e-3, 4.0),
       {"turning point 2: the error estimate 0.002 of lam exceeds the tolerance 0.001"}},
      {"order too high", TurningPoint(3.5, 1e-7, 15.6),
       {"turning point 2: the observed order 15.6 of lam is outside 2..6 (the mesh is not fine "
        "enough for the estimate)"}},
      {"order too low", TurningPoint(3.5, 1e-7, 1.5),
       {"turning point 2: the observed order 1.5 of lam is outside 2..6 (the mesh is not fine "
        "enough for the estimate)"}},
      {"rounding level", TurningPoint(3.5, 1e-12, 15.6), {}},
      {"no coarsened mesh", TurningPoint(3.5, 1e-7, nan), {}},
      {"not finite", TurningPoint(3.5, nan, 4.0),
       {"turning point 2: the error estimate nan of lam exceeds the tolerance 0.001"}},
  };
  for (const auto& c : cases) EXPECT_EQ(EstimateWarnings(c.e, 1e-3), c.expected) << c.what;
  EventEstimate failed;
  failed.kind = "crossing";
  failed.number = 1;
  failed.failure = "the refined mesh: no convergence within N9 = 30 passes";
  EXPECT_EQ(EstimateWarnings(failed, 1e-3),
            std::vector<std::string>{
                "crossing 1: no error estimate (the refined mesh: no convergence within N9 = 30 passes)"});
}

}  // namespace
