// The task workspace: the six data files of a task move between its folder
// (the archive, WorkDir/TaskName) and the working folder by the text-copy
// rule, and the working data or result files can be deleted.
//
// Text-copy rule: every line loses its leading characters with codes 0..32,
// empty and blank lines are dropped, a character with code 26 ends the
// source, every line ends with CR LF, and one empty line ends the copy.
// Copying a copy gives the same bytes again. A destination is replaced
// atomically: an error half-way leaves the old file as it was.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/Dialogs.h"
#include "state/ProblemState.h"
#include "state/ResultFiles.h"

// The six data files of a task, in the order they are always handled.
inline constexpr std::array<const char*, 6> DataFiles = {"Comp.dat",  "Dimns.dat", "Graph.dat",
                                                         "Methd.dat", "Model.dat", "Stand.dat"};
// The ten result files of ResultFileTable, in the order they are deleted
// (that of their names).
inline constexpr auto ResultFiles = ResultFileNamesSorted();

// The text-copy rule applied to a file's bytes.
std::string CopyText(const std::string& source);

// Copies source onto destination by the text-copy rule. Raises VexaError when
// the source cannot be read (the destination is then not touched) or the
// destination cannot be written.
void CopyTextFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// TaskName\fileName -> fileName of the working folder.
void CopyFromTask(const ProblemState& s, const std::string& fileName);
// fileName of the working folder -> TaskName\fileName.
void CopyToTask(const ProblemState& s, const std::string& fileName);
// CopyFromTask for the six data files in their order.
void LoadTaskData(const ProblemState& s);

// "Write" of the Data menu: archive the working data files, after asking.
void pumWriteClick(const ProblemState& s, Dialogs& dialogs);
// "Delete" of the Data menu: delete the working data files.
void pumDeleteClick(const ProblemState& s, Dialogs& dialogs);
// "Delete" of the Rslts menu: delete the result files.
void pumDelete1Click(const ProblemState& s, Dialogs& dialogs);
