// Result tables, written by the accepted-point reporting:
//
//   WriteStepRecord       Step_.rsl  each accepted point
//   WriteSolvRecord       Solv_.rsl  each crossing of Qsolv
//   WriteSoldRecord       Sold_.rsl  each crossing, after WriteSolvRecord (NDop > 0)
//   WriteBifRecord        Bif1_.rsl  each turning point
//   WriteBranchRecord     Branch_.rsl each branch point
//   WriteSdopRecord       Sdop_.rsl  each step completion (NDop > 0)
//   WriteProfileSnapshot  Graf_.rsl  each step completion, after WriteSdopRecord
//
// A record is a counter line ("ISTEP = 12"), a value line
// ("Решение при " ImyaQ " = " FormatExp(q) "    (" I9 "," J9 ")") and a table in
// column blocks of four: a heading line, then one row per node
// (label %.3d, D[i], the block's values, each cell FormatExp(x, 6, 2) after two
// blanks). Every record is flushed when complete.
#include "report/Tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "plugin/Calls.h"
#include "report/Func.h"

namespace {

constexpr int BlockWidth = 4;      // values per column block
constexpr int BlockSlots = 5;      // heading cells per block in ColHead: X, then the values
static_assert((std::max(MaxNDIM, MaxNDop) + BlockWidth - 1) / BlockWidth * BlockSlots <= MaxColHeads,
              "the heading cells of the widest table fit the column-heading slots");
const char* const RowHeading = "_I_   ";
const char* const SolutionTitle = "Решение при ";
const char* const AdditionalTitle = "Дополнение при ";

std::string Cell(double x) { return FormatExp(x, 6, 2); }
void AppendCell(std::string& line, double x) { AppendFormatExp(line, x, 6, 2); }

// counter + number, then title ImyaQ " = " FormatExp(q) "    (" I9 "," J9 ")".
void WriteRecordHeading(const ProblemState& s, TextWriter& file, const char* counter, int number,
                        const char* title, double q) {
  file.WriteLine(counter + std::to_string(number));
  file.WriteLine(title + s.ImyaQ.str() + " = " + Cell(q) + "    (" + std::to_string(s.I9) + "," +
                 std::to_string(s.J9) + ")");
}

using ColumnNames = decltype(ProblemState::oboz);
using HeadingCells = std::array<FixedText<14>, 41>;

// The table of columns 1..count of values, named names[k], in blocks of four.
// heads receives the heading cells of block b = 1, 2, ... in slots
// 5(b-1)+1 (the X cell) .. 5(b-1)+5.
void WriteBlockTable(const ProblemState& s, TextWriter& file, int count, const ColumnNames& names,
                     HeadingCells& heads, const TV& values) {
  for (int first = 1, b = 0; first <= count; first += BlockWidth, ++b) {
    const int last = std::min(first + BlockWidth - 1, count);
    const int slot = b * BlockSlots + 1;
    std::string line = RowHeading;
    const auto head = [&](int offset, const std::string& cell) {
      heads[slot + offset] = cell;
      line += cell;
    };
    head(0, "_____X_____");
    for (int k = first; k <= last; ++k) head(k - first + 1, "   ____" + names[k].str() + "__");
    file.WriteLine(line);
    for (int i = 1; i <= s.N5; ++i) {
      line.clear();
      AppendRowLabel(line, i);
      line += "  ";
      AppendCell(line, s.D[i]);
      for (int k = first; k <= last; ++k) {
        line += "  ";
        AppendCell(line, values[i][k]);
      }
      file.WriteAsciiLine(line);
    }
  }
}

void WriteSolutionRecord(ProblemState& s, TextWriter& file, const char* counter, int number,
                         int mode) {
  WriteRecordHeading(s, file, counter, number, SolutionTitle, mode == 0 ? s.QMOD : s.QOld);
  WriteSolutionTable(s, mode, file);
  file.Flush();
}

void WriteAdditionalRecord(ProblemState& s, TextWriter& file, const char* counter, int number,
                           int mode) {
  ComputeAdditional(s, mode);  // first: a plug-in failure leaves no record heading behind
  WriteRecordHeading(s, file, counter, number, AdditionalTitle, mode == 0 ? s.QMOD : s.QOld);
  WriteAdditionalTable(s, file);
  file.Flush();
}

// A profile block of GrafFile: heading + j (no line without a heading), then
// value(i) for i = 1..N5.
template <class Value>
void WriteProfileBlock(ProblemState& s, const char* heading, int j, Value value) {
  if (heading) s.GrafFile.WriteLine(heading + std::to_string(j));
  std::string line;
  for (int i = 1; i <= s.N5; ++i) {
    line.clear();
    AppendFormatReal(line, value(i));
    s.GrafFile.WriteAsciiLine(line);
  }
}

}  // namespace

void WriteStepRecord(ProblemState& s) { WriteSolutionRecord(s, s.StepFile, "ISTEP = ", s.ISTEP, 0); }

void WriteSolvRecord(ProblemState& s) { WriteSolutionRecord(s, s.SolvFile, "ISOLV = ", s.ISOLV, 1); }

void WriteBifRecord(ProblemState& s) { WriteSolutionRecord(s, s.Bif1File, "IBIF = ", s.IBIF, 1); }

void WriteBranchRecord(ProblemState& s) {
  WriteSolutionRecord(s, s.BranchFile, "IBP = ", s.IBP, 1);
}

void WriteSoldRecord(ProblemState& s) {
  if (s.NDop != 0) WriteAdditionalRecord(s, s.SoldFile, "ISOLV = ", s.ISOLV, 1);
}

void WriteSdopRecord(ProblemState& s) {
  if (s.NDop != 0) WriteAdditionalRecord(s, s.SdopFile, "ISTEP = ", s.ISTEP, 0);
}

// Components 1..NDIM, named oboz[j]; values V[i][j] (mode 0) or Y[i][j] (mode 1).
void WriteSolutionTable(ProblemState& s, int mode, TextWriter& file) {
  WriteBlockTable(s, file, s.NDIM, s.oboz, s.ColHead, mode == 0 ? s.V : s.Y);
}

// Additional functions 1..NDop, named obozd[k]; values Sdop[i][k].
void WriteAdditionalTable(ProblemState& s, TextWriter& file) {
  WriteBlockTable(s, file, s.NDop, s.obozd, s.ColHeadD, s.Sdop);
}

// Sdop[1..N5][1..NDop] from the plug-in: VYCHVD(N5, V, SPar, QMOD, Sdop) in
// mode 0, VYCHVD(N5, Y, SPar, QOld, Sdop) in mode 1.
void ComputeAdditional(ProblemState& s, int mode) {
  if (mode == 0)
    CallVYCHVD(s, s.V, s.QMOD);
  else
    CallVYCHVD(s, s.Y, s.QOld);
}

namespace {

// The blocks of the profile snapshot in their order, each as
// block(heading, j, value) with value(i) for i = 1..N5: the mesh (no heading),
// one block per component profile (Ncr1[m] in 1..NDIM) and per
// additional-function profile (Ndr1[m] in 1..NDIM). An additional function
// numbered above NDop has no column in Sdop; its block holds zeros, so that
// the block sequence stays the one the profile drawing reads back.
template <class Block>
void ForEachProfileBlock(const ProblemState& s, Block&& block) {
  block(static_cast<const char*>(nullptr), 0, [&](int i) { return s.D[i]; });
  for (int m = 1; m <= s.MGr1; ++m) {
    const int j = s.Ncr1[m];
    if (j >= 1 && j <= s.NDIM) block("YS,  NCR =", j, [&](int i) { return s.V[i][j]; });
  }
  for (int m = 1; m <= s.MGrD; ++m) {
    const int j = s.Ndr1[m];
    if (j >= 1 && j <= s.NDIM)
      block("YS,  NDR =", j, [&](int i) { return j <= s.NDop ? s.Sdop[i][j] : 0.0; });
  }
}

}  // namespace

// GrafFile from its start: "MST", N5, "XS", then the blocks of
// ForEachProfileBlock.
void WriteProfileSnapshot(ProblemState& s) {
  auto& f = s.GrafFile;
  f.Rewrite();
  f.WriteLine("MST");
  f.WriteLine(std::to_string(s.N5));
  f.WriteLine("XS");
  ForEachProfileBlock(s, [&](const char* heading, int j, auto value) {
    WriteProfileBlock(s, heading, j, value);
  });
  f.Flush();
}

// Every value x of the blocks with x = 0 or 1E-300 < |x| < 1E+300: FormatReal
// writes it with 15 digits that read back as a finite real. Outside (a NaN,
// an infinity, a value whose rounding overflows or underflows) the text may
// not read back, so only the file tells what a reader makes of it.
bool ProfileSnapshotReadsBack(const ProblemState& s) {
  bool readable = true;
  ForEachProfileBlock(s, [&](const char*, int, auto value) {
    for (int i = 1; i <= s.N5 && readable; ++i) {
      const double a = std::fabs(value(i));
      readable = a == 0 || (a > 1e-300 && a < 1e300);
    }
  });
  return readable;
}
