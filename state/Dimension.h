// The number of unknown functions as a compile-time constant, for the kernels
// that work on NDIM-sized blocks at every interval of every Newton pass.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "state/ProblemState.h"

// Calls f.template operator()<N>() with N = n (1 <= n <= MaxStateNDIM: a
// task's NDIM, or that of a fold curve's extended problem), so that a kernel
// written once over its blocks 1..N is compiled for each dimension: its
// loops have constant bounds and unroll, and every operation and its order
// stay as written. An n outside 1..MaxStateNDIM (which no state can have)
// is a std::logic_error.
template <typename F>
void WithDimension(int n, F&& f) {
  const bool called = [&]<int... K>(std::integer_sequence<int, K...>) {
    return ((n == K + 1 && (f.template operator()<K + 1>(), true)) || ...);
  }(std::make_integer_sequence<int, MaxStateNDIM>{});
  if (!called)
    throw std::logic_error("NDIM = " + std::to_string(n) + " is outside 1.." +
                           std::to_string(MaxStateNDIM));
}
