/*
 * Turns one printed record of a result file back into a turning point accurate enough to start a
 * curve from. The text is parsed into a 0-based Record, copied into the 1-based arrays of a
 * scratch state and corrected there by SolveFold; the result is taken from that state, not from
 * the table. Parsing has to come first, because the number of rows read fixes the mesh size. A
 * record that does not fit the task ends in Fail, which throws.
 */
#include "fold/FoldStartFile.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "estimate/DiscreteSolve.h"
#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"

namespace {

struct Record {
  double q = 0;
  int I9 = 0, J9 = 0;
  std::vector<double> x;
  std::vector<std::vector<double>> y;  // [node][component 0..NDIM-1]
};

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& what) {
  throw VexaError("Fold curve: " + file.filename().string() +
                      (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + what,
                  file.filename().string(), line);
}

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

// Finds record k by counting value lines, then collects rows until the next value line or the end
// of the file. While block is -1, before the first heading, rows are ignored.
Record ReadRecord(const std::filesystem::path& file, int k, int NDIM) {
  std::istringstream in(Cp1251ToUtf8(ReadFileBytes(file, file.filename().string())));
  const std::string title = "Решение при ";
  Record r;
  int seen = 0, block = -1, lineNo = 0;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(title, 0) == 0) {
      if (inside) break;  // the next record
      if (++seen != k) continue;
      inside = true;
      // For "Решение при Q = 0.25    (3,2)" the first word between " = " and the last "(" gives q
      // = 0.25, and the pair gives I9 = 3, J9 = 2.
      const auto eq = line.find(" = "), open = line.rfind('('), comma = line.rfind(',');
      if (eq == std::string::npos || open == std::string::npos || comma == std::string::npos ||
          !ParseReal(Tokens(line.substr(eq + 3, open - eq - 3)).at(0), r.q))
        Fail(file, lineNo, "the value line '" + line + "' is not 'Решение при NAME = Q    (I9,J9)'");
      int32_t i9 = 0, j9 = 0;
      if (!ParseInteger(line.substr(open + 1, comma - open - 1), i9) ||
          !ParseInteger(line.substr(comma + 1, line.find(')', comma) - comma - 1), j9))
        Fail(file, lineNo, "no (I9,J9) at the end of '" + line + "'");
      r.I9 = i9;
      r.J9 = j9;
      continue;
    }
    if (!inside) continue;
    if (line.rfind("_I_", 0) == 0) {
      ++block;
      continue;
    }
    const auto t = Tokens(line);
    int32_t label = 0;
    if (block < 0 || t.size() < 3 || !ParseInteger(t[0], label)) continue;
    // With NDIM = 6 a row of block 1 has first = 4 and may carry two values, for the 0-based
    // components 4 and 5; a third is rejected below.
    const int first = 4 * block;
    // Only the first block creates nodes, one per row; later blocks find them by label and fill in
    // further components.
    if (block == 0) {
      r.x.push_back(0);
      r.y.emplace_back(NDIM, 0.0);
    }
    if (label < 1 || label > static_cast<int>(r.x.size()) || first + static_cast<int>(t.size()) - 2 > NDIM)
      Fail(file, lineNo, "the row '" + line + "' does not fit a task of " + std::to_string(NDIM) +
                             " components");
    if (!ParseReal(t[1], r.x[label - 1])) Fail(file, lineNo, "'" + t[1] + "' is not a number");
    for (std::size_t c = 2; c < t.size(); ++c)
      if (!ParseReal(t[c], r.y[label - 1][first + c - 2]))
        Fail(file, lineNo, "'" + t[c] + "' is not a number");
  }
  if (seen < k)
    Fail(file, 0, "it holds " + std::to_string(seen) + " turning point(s), not number " +
                      std::to_string(k));
  // The smallest mesh is one interval, so two nodes; NDIM = 6 needs two blocks, since one covers
  // only 4 components.
  if (r.x.size() < 2 || (block + 1) * 4 < NDIM)
    Fail(file, 0, "turning point " + std::to_string(k) + " has no complete table of " +
                      std::to_string(NDIM) + " components");
  return r;
}

}  // namespace

FoldStart ReadTurningPoint(const ProblemState& s, const std::filesystem::path& file, int k) {
  const Record r = ReadRecord(file, k, s.NDIM);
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
  // The last argument grows with the held value but stays at least 1e-4: a value of 250 gives
  // 0.025, a value of 0.3 gives 1e-4.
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
      // The tangent is read from the rows after N6, so it must be taken after SolveFold has
      // converged.
      start.YDot[i][j] = -w.RhsSets[w.N6 + i][j];  // dV/du at the fold: the null vector
    }
  }
  return start;
}
