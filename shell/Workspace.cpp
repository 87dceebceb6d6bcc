/*
 * Moves the data files between the working folder and the task's folder and deletes working files
 * after a question. A copy is not byte for byte: the text is first rewritten by a rule for each
 * line, which depends on the file's name and sometimes on the dimensions beside it. The same
 * rewriting serves the comparison that finds changed working files, so both must go through
 * DataFileCopy. The click handlers test for one file of a set, ask, act and then report.
 */
#include "shell/Workspace.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"
#include "state/DataLayout.h"

namespace {

bool IsBlank(std::string_view line) {
  // An empty line counts as blank. The cast keeps bytes from 128 up, such as Cyrillic letters in
  // Cp1251, from comparing as negative and so as blanks.
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && static_cast<unsigned char>(line[first]) <= 32) ++first;
  return line.substr(first);
}

}  // namespace

// Without uses, "  5\n\n 7" becomes "5\r\n7\r\n\r\n": leading blanks and the blank line go, and an
// empty line closes the text.
std::string CopyText(const std::string& source, const std::vector<LineUse>& uses) {
  // A character with code 26 ends a text file, wherever it stands.
  const std::string_view text = std::string_view(source).substr(0, std::min(source.find('\x1A'), source.size()));
  // text is a view into source, which stays alive and unchanged until out has been built.
  struct Kept {
    std::string_view text;
    LineUse use;
  };
  std::vector<Kept> kept;
  std::size_t i = 0;
  for (std::size_t line = 0; i < text.size(); ++line) {
    const std::size_t start = i;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    const std::string_view content = text.substr(start, i - start);
    // CR LF is one line end, and a CR or LF alone is one too. Counting CR LF as two would shift
    // the later lines against uses.
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    // Lines past the end of uses are treated as Searched: dropped when blank, otherwise stripped
    // of leading blanks.
    const LineUse use = line < uses.size() ? uses[line] : LineUse::Searched;
    // A text value keeps its exact characters, and a blank line that is to be skipped keeps its
    // place, since dropping it would move the lines after it up by one.
    if (use == LineUse::Text || (use == LineUse::Skipped && IsBlank(content)))
      kept.push_back({content, use});
    else if (!IsBlank(content))
      kept.push_back({WithoutLeadingBlanks(content), use});
  }
  // Lines at the end that read as the end of the file does go: an empty line,
  // or a blank one that is not a text value.
  while (!kept.empty() && (kept.back().text.empty() ||
                           (kept.back().use != LineUse::Text && IsBlank(kept.back().text))))
    kept.pop_back();
  std::string out;
  out.reserve(text.size() + 2 * kept.size() + 2);
  for (const Kept& k : kept) {
    out += k.text;
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

std::string CopyText(const std::string& source) { return CopyText(source, {}); }

void CopyTextFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const std::string text = ReadFileBytes(source, source.string());
  WriteFileReplacing(destination, CopyText(text), destination.string());
}

namespace {

// The bytes that copying the data file source (named fileName) writes.
std::string DataFileCopy(const std::filesystem::path& source, const std::string& fileName) {
  const std::string text = ReadFileBytes(source, source.string());
  std::optional<DataDimensions> dims;
  // The line rules of these two files are given the dimensions, taken from the Dimns.dat in the
  // source's own folder and not the destination's. If that file does not read, dims stays empty
  // and the copy goes on without them.
  if (fileName == "Stand.dat" || fileName == "Comp.dat") {
    const std::filesystem::path dimns = source.parent_path() / "Dimns.dat";
    try {
      dims = DimensionsOf(ReadFileBytes(dimns, dimns.string()));
    } catch (const VexaError&) {
    }
  }
  return CopyText(text, DataFileLineUse(fileName, text, dims));
}

}  // namespace

void CopyDataFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const std::string& fileName, Flush flush) {
  // The whole copy is built before anything is written, so a source that cannot be read leaves the
  // destination as it was.
  const std::string copy = DataFileCopy(source, fileName);
  if (flush == Flush::None)
    WriteFileUnlessSame(destination, copy, destination.string(), flush);
  else
    WriteFileReplacing(destination, copy, destination.string(), flush);
}

void CopyFromTask(const ProblemState& s, const std::string& fileName) {
  CopyDataFile(TaskFile(s.WorkDir, s.TaskName, fileName), s.WorkDir / fileName, fileName,
               Flush::None);
}

void CopyToTask(const ProblemState& s, const std::string& fileName) {
  CopyDataFile(s.WorkDir / fileName, TaskFile(s.WorkDir, s.TaskName, fileName), fileName);
}

void LoadTaskData(const ProblemState& s) {
  // The name becomes part of a path, so it is checked before the first file is touched. An error
  // in a later copy leaves the earlier files already replaced.
  CheckTaskName(s.TaskName);
  for (const char* name : DataFiles) CopyFromTask(s, name);
}

std::vector<std::string> ChangedWorkingFiles(const std::filesystem::path& workDir,
                                             const std::string& task) {
  std::vector<std::string> changed;
  for (const char* name : DataFiles) {
    const std::filesystem::path working = workDir / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(working, ec)) continue;
    try {
      // The working file is compared with what a copy would write, not with the task's raw bytes;
      // otherwise differences in line ends or dropped blank lines would pass for edits. A pair
      // that cannot be read is left out of the list.
      if (DataFileCopy(TaskFile(workDir, task, name), name) !=
          ReadFileBytes(working, working.string()))
        changed.push_back(name);
    } catch (const VexaError&) {
    }
  }
  return changed;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

namespace {
bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as present; remove
  // likewise deletes the link.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

void pumWriteClick(const ProblemState& s, Dialogs& dialogs) {
  // Comp.dat alone stands for the whole set of data files here.
  if (!Exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm("Write down the data in archive?") == Answer::No) return;
  // An error raised by a copy leaves this loop, so the message below appears only after the last
  // file is written.
  for (const char* name : DataFiles) CopyToTask(s, name);
  dialogs.Message("The files are WRITTEN down");
}

namespace {

// Deletes the files names of the working folder in their order (a missing one
// is passed over) and returns the ones that are still there, each with the
// system's reason.
template <std::size_t N>
std::vector<std::string> DeleteAll(const ProblemState& s, const std::array<const char*, N>& names) {
  std::vector<std::string> left;
  for (const char* name : names) {
    std::error_code ec;
    std::filesystem::remove(s.WorkDir / name, ec);
    // A failure is noted and the loop goes on, so one locked file does not keep the others from
    // being deleted.
    if (ec && ec != std::errc::no_such_file_or_directory)
      left.push_back(std::string(name) + " (" + ec.message() + ")");
  }
  return left;
}

// "The files are REMOVED", or an error naming every file that was not.
void ReportDeletion(Dialogs& dialogs, const std::vector<std::string>& left) {
  if (left.empty()) {
    dialogs.Message("The files are REMOVED");
    return;
  }
  dialogs.Error("The files were NOT all removed; still there: " + JoinNames(left));
}

}  // namespace

std::string DeleteDataQuestionFor(const ProblemState& s) {
  std::vector<std::string> present;
  // Only files that are present are named, so the question lists what the deletion would really
  // remove.
  for (const char* name : DataFiles)
    if (Exists(s.WorkDir / name)) present.push_back(name);
  return std::string(DeleteDataQuestion) + "\n\n" + JoinNames(present) + "\n(in " + s.WorkDir.string() + ")";
}

void pumDeleteClick(const ProblemState& s, Dialogs& dialogs) {
  if (!Exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  // Any answer but Yes keeps the files.
  if (dialogs.ConfirmDefaultNo(DeleteDataQuestionFor(s)) != Answer::Yes) return;
  ReportDeletion(dialogs, DeleteAll(s, DataFiles));
}

void pumDelete1Click(const ProblemState& s, Dialogs& dialogs) {
  // Bif1_.rsl stands for the result files as Comp.dat does for the data files.
  if (!Exists(s.WorkDir / "Bif1_.rsl")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm(DeleteResultsQuestion) == Answer::No) return;
  ReportDeletion(dialogs, DeleteAll(s, ResultFiles));
}
