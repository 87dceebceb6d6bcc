// The task workspace: the six data files of a task move between its folder
// (the archive, WorkDir/TaskName) and the working folder by the text-copy
// rule, and the working data or result files can be deleted.
//
// Text-copy rule: every line loses its leading characters with codes 0..32,
// empty and blank lines are dropped, a character with code 26 ends the
// source, every line ends with CR LF, and one empty line ends the copy.
// A data file keeps, besides, every line that the input reader takes by its
// place (DataLayout.h) as it is: a blank heading line or a blank line between
// two Stand.dat sections stays, a text value keeps its leading blanks and a
// blank one stays; lines at the end that read as the end of the file go. So
// the copy reads exactly like its original, and a file with no such line is
// copied as by the plain rule. Copying a copy gives the same bytes again. A
// destination is replaced atomically: an error half-way leaves the old file
// as it was.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"
#include "state/ProblemState.h"
#include "state/ResultFiles.h"

// The six data files of a task, in the order they are always handled.
inline constexpr std::array<const char*, 6> DataFiles = {"Comp.dat",  "Dimns.dat", "Graph.dat",
                                                         "Methd.dat", "Model.dat", "Stand.dat"};
// The result files of ResultFileTable, in the order they are deleted.
inline constexpr auto ResultFiles = ResultFileNamesToDelete();

// The text-copy rule applied to a file's bytes; uses (DataFileLineUse) marks
// the lines to keep as they are.
std::string CopyText(const std::string& source);
std::string CopyText(const std::string& source, const std::vector<LineUse>& uses);

// Copies source onto destination by the text-copy rule. Raises VexaError when
// the source cannot be read (the destination is then not touched) or the
// destination cannot be written.
void CopyTextFile(const std::filesystem::path& source, const std::filesystem::path& destination);

// Copies the data file fileName from source onto destination by the rule of
// data files; Stand.dat and Comp.dat take their layout from the Dimns.dat
// beside the source. flush: see WriteFileReplacing; with Flush::None a
// destination that already holds the copy stays as it is (WriteFileUnlessSame).
void CopyDataFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const std::string& fileName, Flush flush = Flush::ToDisk);

// TaskName\fileName -> fileName of the working folder; not flushed to the
// disk, since the task's own file stays whatever happens to the copy.
void CopyFromTask(const ProblemState& s, const std::string& fileName);
// fileName of the working folder -> TaskName\fileName.
void CopyToTask(const ProblemState& s, const std::string& fileName);
// CopyFromTask for the six data files in their order.
void LoadTaskData(const ProblemState& s);
// The working data files that copying task's files would change: those
// present in workDir whose bytes differ from the copy of the task's file, in
// the order of DataFiles. A task file that cannot be read counts as no
// difference (LoadTaskData reports it).
std::vector<std::string> ChangedWorkingFiles(const std::filesystem::path& workDir,
                                             const std::string& task);
// names joined by ", ".
std::string JoinNames(const std::vector<std::string>& names);

// "Write" of the Data menu: archive the working data files, after asking.
void pumWriteClick(const ProblemState& s, Dialogs& dialogs);
// The confirmations before the deletes; the data files' question is followed
// by the list of the files it would delete (DeleteDataQuestionFor).
inline constexpr const char* DeleteDataQuestion = "Delete the data files from the working directory?";
std::string DeleteDataQuestionFor(const ProblemState& s);
inline constexpr const char* DeleteResultsQuestion =
    "Delete the results files from the working directory?";

// "Delete" of the Data menu: delete the working data files, after asking
// (the answer preset to No, the files named).
void pumDeleteClick(const ProblemState& s, Dialogs& dialogs);
// "Delete" of the Rslts menu: delete the result files, after asking.
void pumDelete1Click(const ProblemState& s, Dialogs& dialogs);
