// The result files of a run, in one table: each file's name, what it holds,
// and the writer of the problem state that holds it while a run writes it.
// The run driver opens, heads and closes the files that have a writer, in
// the order of the table; the input reader opens "Param.rsl" itself; the
// workspace deletes all of them. Every list of result files derives from
// this table.
#pragma once

#include <array>
#include <string>

#include "state/ProblemState.h"

struct ResultFile {
  const char* name;
  TextWriter ProblemState::*writer;  // nullptr: not held in the state
  int deletion;                      // place in the order of deletion, 1..
  const char* role;
};

inline constexpr std::array<ResultFile, 12> ResultFileTable = {{
    {"Check.rsl", &ProblemState::CheckFile, 3, "input echo, then the stop-code line"},
    {"Step_.rsl", &ProblemState::StepFile, 10, "solution at each accepted point"},
    {"Solv_.rsl", &ProblemState::SolvFile, 9, "solutions at the crossings of Qsolv"},
    {"Bif1_.rsl", &ProblemState::Bif1File, 1, "solutions at the turning points"},
    {"Bif2_.rsl", &ProblemState::Bif2File, 2, "table of the diagram history (final report)"},
    {"Graf_.rsl", &ProblemState::GrafFile, 5, "profile snapshot of the latest point, rewritten"},
    {"Cont_.rsl", &ProblemState::ContFile, 4, "data for a later continuation"},
    {"Sdop_.rsl", &ProblemState::SdopFile, 7, "additional functions at each accepted point"},
    {"Sold_.rsl", &ProblemState::SoldFile, 8, "additional functions at the crossings of Qsolv"},
    {"Estim_.rsl", &ProblemState::EstimFile, 11, "error estimates of the events"},
    {"Branch_.rsl", &ProblemState::BranchFile, 12, "solutions at the branch points"},
    {"Param.rsl", nullptr, 6, "echo of the method parameters, written by the input reader"},
}};

// The first line of every result file: " --- " + TaskName + " --- ".
inline std::string ResultHeader(const ProblemState& s) { return " --- " + s.TaskName + " --- "; }

// The names of the table's files in the order of deletion (a place given
// twice, or none, stops the compilation).
inline constexpr std::array<const char*, ResultFileTable.size()> ResultFileNamesToDelete() {
  std::array<const char*, ResultFileTable.size()> names{};
  for (const ResultFile& f : ResultFileTable) {
    const std::size_t at = static_cast<std::size_t>(f.deletion - 1);
    if (at >= names.size() || names[at] != nullptr) throw "two result files share a place";
    names[at] = f.name;
  }
  return names;
}
