// The final report of a run, written once after the run loop and before the
// result files are closed:
//
//   WriteFinalReport  stop-code line in Check.rsl, diagram table in Bif2_.rsl,
//                     stop message
//   StopMessage       the message of a stop code (also used by vexa-batch)
//   StopReason        why the run stopped, in words (vexa-batch, the run record)
#include "report/FinalReport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "report/Func.h"

namespace {

const char* const Blank = " ";
const char* const RowGap = "      ";  // six blanks before each column of a row

// Rule line of the diagram table with mgrb function columns (1 or 2).
std::string RuleLine(int mgrb) {
  std::string line = "  ---------- -----------------";
  for (int c = 1; c <= mgrb; ++c) line += " -----------------";
  return line;
}

// Row k: label k - 1 (at least three digits), BifQ[k], BifY1[k] (and BifY2[k]).
std::string DiagramRow(const ProblemState& s, int k) {
  std::string row = RowGap + RowLabel(k - 1) + RowGap + FormatExp(s.BifQ[k], 6, 2) + RowGap +
                    FormatExp(s.BifY1[k], 6, 2);
  if (s.MGrB == 2) row += RowGap + FormatExp(s.BifY2[k], 6, 2);
  return row;
}

// Bif2_.rsl: blank, two heading lines, blank, Zagol; for MGrB 1 or 2 the rule
// line, rows k = 1..n and a blank line. n = max(ISTEP, CompletedPoints)
// covers every completed point: ISTEP does not count the last one when the
// step budget ended the run.
void WriteDiagramTable(ProblemState& s, const RunContext& rc) {
  auto& f = s.Bif2File;
  f.WriteLine(Blank);
  f.WriteLine("                  Табличные значения функций,");
  f.WriteLine("             представленных на бифуркационой диаграмме");
  f.WriteLine(Blank);
  f.WriteLine(s.Zagol.str());
  if (s.MGrB == 1 || s.MGrB == 2) {
    f.WriteLine(RuleLine(s.MGrB));
    const int rows = std::max(s.ISTEP, rc.CompletedPoints);
    for (int k = 1; k <= rows; ++k) f.WriteLine(DiagramRow(s, k));
    f.WriteLine(Blank);
  }
  f.Flush();
}

}  // namespace

std::string StopMessage(int code) {
  for (const StopCodeEntry& entry : StopCodeTable)
    if (entry.code == code) return entry.message;
  return {};  // a code not listed
}

std::string StopReason(const ProblemState& s) {
  if (!s.RegionExit.empty()) return s.RegionExit;
  std::string reason = "stop code " + std::to_string(s.ISTOP);
  for (const StopCodeEntry& entry : StopCodeTable)
    if (entry.code == s.ISTOP) reason = entry.cause;
  if (!s.StopDetail.empty()) reason += ": " + s.StopDetail;
  return reason;
}

// Check.rsl: " Infost:   ISTOP = " ISTOP; the diagram table; then the stop
// message, followed on a new line by StopDetail when that is not empty.
void WriteFinalReport(ProblemState& s, RunContext& rc) {
  s.CheckFile.WriteLine(" Infost:   ISTOP = " + std::to_string(s.ISTOP));
  s.CheckFile.Flush();
  WriteDiagramTable(s, rc);
  std::string message = StopMessage(s.ISTOP);
  if (message.empty()) return;
  if (!s.StopDetail.empty()) message += "\n" + s.StopDetail;
  rc.dialogs->Message(message);
}
