/*
 * Turns one printed record of a result file into the start of a fold curve. The record is parsed,
 * loaded into a scratch state on its own mesh and solved again there, and the corrected values,
 * not the printed ones, are returned. The caller's state s is only read.
 */
#include "fold/FoldStartFile.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "estimate/DiscreteSolve.h"
#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"
#include "report/SolutionRecord.h"

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& what) {
  FailInFile(file, line, what, "Fold curve: ");
}

}  // namespace

FoldStart ReadTurningPoint(const ProblemState& s, const std::filesystem::path& file, int k) {
  const SolutionRecord r = ParseSolutionRecord(Cp1251ToUtf8(ReadFileBytes(file, file.string())), file, k,
                                               s.NDIM, "Fold curve: ", "turning point");
  // One x per node: 101 nodes make 100 intervals. The record's arrays count from 0, the state's
  // from 1.
  const int Ndel = static_cast<int>(r.x.size()) - 1;
  if (Ndel > s.Nmax) Fail(file, 0, "its mesh of " + std::to_string(Ndel) + " intervals exceeds Nmax");
  ProblemState w = MakeScratch(s, Ndel);
  for (int i = 1; i <= Ndel + 1; ++i) {
    w.D[i] = r.x[i - 1];
    for (int j = 1; j <= s.NDIM; ++j) w.V[i][j] = r.y[i - 1][j - 1];
  }
  w.QMOD = r.q;
  // The turning point of the discrete branch through the table's values, with
  // a node value held (the record's own, or c at the left end).
  const int I = r.J9 > 0 ? r.I9 : 1, J = r.J9 > 0 ? r.J9 : 1;
  // The last argument follows the held value's size but has a floor: 250 gives 0.025, 0.003 gives
  // 1e-4, so it cannot vanish near zero.
  const FoldResult f = SolveFold(w, I, J, 0, 1e-4 * std::max(1.0, std::fabs(w.V[I][J])));
  if (!f.converged)
    Fail(file, 0, "turning point " + std::to_string(k) + " could not be solved again: " + f.failure);
  FoldStart start;
  start.Ndel = Ndel;
  start.QMOD = w.QMOD;
  Resize(start.D, Ndel + 2);
  start.Y.Resize(Ndel + 2, s.NDIM + 1);
  start.YDot.Resize(Ndel + 2, s.NDIM + 1);
  for (int i = 1; i <= Ndel + 1; ++i) {
    start.D[i] = w.D[i];
    for (int j = 1; j <= s.NDIM; ++j) {
      start.Y[i][j] = w.V[i][j];
      // Read from w after the solve, with the sign turned; the length stays unscaled here.
      start.YDot[i][j] = -w.RhsSets[w.N6 + i][j];  // dV/du at the fold: the null vector
    }
  }
  return start;
}
