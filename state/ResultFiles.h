// The result files of a run, in one table: each file's name, what it holds,
// and the writer of the problem state that holds it while a run writes it.
// The run driver opens, heads and closes the files that have a writer, in
// the order of the table; the input reader opens "Param.rsl" itself; the
// workspace deletes all of them. Every list of result files derives from
// this table.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "state/ProblemState.h"

struct ResultFile {
  const char* name;
  TextWriter ProblemState::*writer;  // nullptr: not held in the state
  const char* role;
};

inline constexpr std::array<ResultFile, 10> ResultFileTable = {{
    {"Check.rsl", &ProblemState::CheckFile, "input echo, then the stop-code line"},
    {"Step_.rsl", &ProblemState::StepFile, "solution at each accepted point"},
    {"Solv_.rsl", &ProblemState::SolvFile, "solutions at the crossings of Qsolv"},
    {"Bif1_.rsl", &ProblemState::Bif1File, "solutions at the turning points"},
    {"Bif2_.rsl", &ProblemState::Bif2File, "table of the diagram history (final report)"},
    {"Graf_.rsl", &ProblemState::GrafFile, "profile snapshot of the latest point, rewritten"},
    {"Cont_.rsl", &ProblemState::ContFile, "data for a later continuation"},
    {"Sdop_.rsl", &ProblemState::SdopFile, "additional functions at each accepted point"},
    {"Sold_.rsl", &ProblemState::SoldFile, "additional functions at the crossings of Qsolv"},
    {"Param.rsl", nullptr, "echo of the method parameters, written by the input reader"},
}};

// The first line of every result file: " --- " + TaskName + " --- ".
inline std::string ResultHeader(const ProblemState& s) { return " --- " + s.TaskName + " --- "; }

// The names of the table's files, in the order of their names.
inline constexpr std::array<const char*, ResultFileTable.size()> ResultFileNamesSorted() {
  std::array<const char*, ResultFileTable.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = ResultFileTable[i].name;
  std::sort(names.begin(), names.end(),
            [](const char* a, const char* b) { return std::string_view(a) < std::string_view(b); });
  return names;
}
