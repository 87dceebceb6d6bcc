// Parts of the problem state filled for the tests of the copies that take
// parts whole (a scratch state, the extended state of a fold curve, a clean
// start).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

// A part of plain values with every byte set to 1 + (its offset mod 61), so
// that every field, a new one too, holds a finite value other than its
// initial one (no byte above 61: no double is a NaN or an infinity), and
// fields of one type next to each other differ.
template <class Part>
Part FilledPart() {
  static_assert(std::is_trivially_copyable_v<Part>, "a part of plain values");
  unsigned char bytes[sizeof(Part)];
  for (std::size_t k = 0; k < sizeof bytes; ++k) bytes[k] = static_cast<unsigned char>(1 + k % 61);
  Part part;
  std::memcpy(static_cast<void*>(&part), bytes, sizeof bytes);
  return part;
}
