/*
 * Predicts the size of the growing result files by arithmetic alone, from the dimensions, the
 * start mesh and the step budget in the data files. The size of one record, for the solution and
 * for the additional functions, is multiplied by the number of steps.
 */
#include "shell/RunSize.h"

#include <algorithm>

#include "platform/Error.h"
#include "platform/TextFile.h"

namespace {

// The characters of the row labels 001 .. N5: at least three digits each.
std::uint64_t LabelChars(int N5) {
  // Sums by groups of equal digit count: N5 = 1200 gives (9 + 90 + 900) * 3 + 201 * 4 = 3801.
  std::uint64_t chars = 0;
  std::uint64_t low = 1;
  for (int digits = 1; low <= static_cast<std::uint64_t>(N5); ++digits, low *= 10) {
    const std::uint64_t high = std::min<std::uint64_t>(static_cast<std::uint64_t>(N5), low * 10 - 1);
    chars += (high - low + 1) * static_cast<std::uint64_t>(std::max(3, digits));
  }
  return chars;
}

}  // namespace

std::uint64_t ResultRecordBytes(int N5, int columns) {
  if (columns <= 0 || N5 <= 0) return 0;
  std::uint64_t bytes = 64;  // counter and value lines
  // For N5 = 3 and 5 columns the blocks hold 4 and 1: 64 + (75 + 225) + (33 + 99) = 496.
  for (int first = 1; first <= columns; first += 4) {
    const int k = std::min(4, columns - first + 1);
    bytes += 6 + 11 + 14 * k + 2;
    bytes += LabelChars(N5) + static_cast<std::uint64_t>(N5) * static_cast<std::uint64_t>(2 + 12 + 14 * k + 2);
  }
  return bytes;
}

std::optional<RunSize> EstimateRunSize(const std::filesystem::path& workDir) {
  try {
    TextReader dimns(workDir / "Dimns.dat", "Dimns.dat");
    dimns.SkipLines(2);
    int values[6];  // NPAR, NCOM, NDIM, Nmax, NDop, EStep
    for (int& v : values) v = dimns.ReadInteger();
    TextReader methd(workDir / "Methd.dat", "Methd.dat");
    methd.SkipLines(2);
    RunSize size;
    size.NDIM = values[2];
    size.NDop = values[4];
    size.Ndel = methd.ReadInteger();
    for (int i = 0; i < 3; ++i) methd.ReadInteger();  // I9, J9, I2
    for (int i = 0; i < 9; ++i) methd.ReadReal();     // QMOD, H9, H8, HMOD, E1..E4, E0
    for (int i = 0; i < 4; ++i) methd.ReadInteger();  // N8, N9, I7, N7
    const int MSTEP = methd.ReadInteger();
    const int EStep = values[5];
    // The floor of 0 keeps a negative budget from wrapping round in the unsigned product below.
    size.steps = std::max(0, MSTEP > 0 ? std::min(MSTEP, EStep) : EStep);
    const int N5 = size.Ndel + 1;
    size.bytes = static_cast<std::uint64_t>(size.steps) *
                 (ResultRecordBytes(N5, size.NDIM) + ResultRecordBytes(N5, size.NDop));
    return size;
  } catch (const VexaError&) {
    return std::nullopt;
  }
}
