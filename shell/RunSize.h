// How much a run will write before it starts: the result files that grow
// with every accepted point, Step_.rsl (the solution) and Sdop_.rsl (the
// additional functions, when NDop > 0), from the working data files.
//
// A record of n columns on N5 nodes is a counter line, a value line and
// ceil(n / 4) column blocks; a block of k columns is a heading line and N5
// rows "label  D[i]  v_1 .. v_k" (label at least three digits, every number
// 12 characters after two blanks, CR LF):
//   bytes(n) = 64 + sum over blocks (6 + 11 + 14 k + 2
//              + sum over i = 1..N5 of (L(i) + 2 + 12 + 14 k + 2)),
// L(i) = max(3, digits of i), 64 an upper bound of the two first lines.
// A run reaches its step budget after min(MSTEP, EStep) points (MSTEP <= 0:
// EStep), so it writes about that many times bytes(NDIM) + bytes(NDop).
// The mesh may grow on the way (up to Nmax); the estimate takes the start
// mesh, Ndel + 1 nodes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct RunSize {
  int Ndel = 0, NDIM = 0, NDop = 0;
  int steps = 0;            // accepted points up to the step budget
  std::uint64_t bytes = 0;  // Step_.rsl and Sdop_.rsl together
};

// Bytes of one record of columns values on N5 nodes (the formula above).
std::uint64_t ResultRecordBytes(int N5, int columns);

// The estimate for the data files of workDir (Dimns.dat, Methd.dat); none
// when they do not read (the run then reports why).
std::optional<RunSize> EstimateRunSize(const std::filesystem::path& workDir);
