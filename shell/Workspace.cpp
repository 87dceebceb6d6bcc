#include "shell/Workspace.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/Paths.h"

std::string CopyText(const std::string& source) {
  std::string out;
  out.reserve(source.size() + 2);
  std::size_t i = 0;
  // A character with code 26 ends a text file, wherever it stands.
  const std::size_t n = std::min(source.find('\x1A'), source.size());
  while (true) {
    while (i < n && static_cast<unsigned char>(source[i]) <= 32) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n && source[i] != '\n' && source[i] != '\r') ++i;
    out.append(source, start, i - start);
    out += "\r\n";
    if (i < n && source[i] == '\r') ++i;
    if (i < n && source[i] == '\n') ++i;
  }
  out += "\r\n";
  return out;
}

void CopyTextFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const std::string text = ReadFileBytes(source, source.string());
  WriteFileReplacing(destination, CopyText(text), destination.string());
}

void CopyFromTask(const ProblemState& s, const std::string& fileName) {
  CopyTextFile(TaskFile(s.WorkDir, s.TaskName, fileName), s.WorkDir / fileName);
}

void CopyToTask(const ProblemState& s, const std::string& fileName) {
  CopyTextFile(s.WorkDir / fileName, TaskFile(s.WorkDir, s.TaskName, fileName));
}

void LoadTaskData(const ProblemState& s) {
  CheckTaskName(s.TaskName);
  for (const char* name : DataFiles) CopyFromTask(s, name);
}

namespace {
bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace

void pumWriteClick(const ProblemState& s, Dialogs& dialogs) {
  if (!Exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm("Write down the data in archive?") == Answer::No) return;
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
  std::string list;
  for (const std::string& item : left) list += (list.empty() ? "" : ", ") + item;
  dialogs.Error("The files were NOT all removed; still there: " + list);
}

}  // namespace

void pumDeleteClick(const ProblemState& s, Dialogs& dialogs) {
  if (!Exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  ReportDeletion(dialogs, DeleteAll(s, DataFiles));
}

void pumDelete1Click(const ProblemState& s, Dialogs& dialogs) {
  if (!Exists(s.WorkDir / "Bif1_.rsl")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  ReportDeletion(dialogs, DeleteAll(s, ResultFiles));
}
