#include "shell/Workspace.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Error.h"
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
  std::ifstream in(source, std::ios::binary);
  if (!in) throw VexaError("File not found: " + source.string(), source.string());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw VexaError("Read error in " + source.string(), source.string());
  // The copy is written to a temporary file beside the destination and then
  // renamed over it, so that a failure half-way never leaves a truncated file.
  std::filesystem::path temporary = destination;
  temporary += ".vexa-tmp";
  const std::string copy = CopyText(text);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw VexaError("Cannot create file " + destination.string(), destination.string());
    out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw VexaError("Cannot write file " + destination.string(), destination.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, destination, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw VexaError("Cannot replace file " + destination.string() + ": " + ec.message(),
                    destination.string());
  }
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

void pumWriteClick(const ProblemState& s, Dialogs& dialogs) {
  if (!std::filesystem::exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm("Write down the data in archive?") == Answer::No) return;
  for (const char* name : DataFiles) CopyToTask(s, name);
  dialogs.Message("The files are WRITTEN down");
}

namespace {
template <std::size_t N>
void DeleteAll(const ProblemState& s, const std::array<const char*, N>& names) {
  for (const char* name : names) {
    std::error_code ec;
    std::filesystem::remove(s.WorkDir / name, ec);  // a missing file is no error
  }
}
}  // namespace

void pumDeleteClick(const ProblemState& s, Dialogs& dialogs) {
  if (!std::filesystem::exists(s.WorkDir / "Comp.dat")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm(DeleteDataQuestion) == Answer::No) return;
  DeleteAll(s, DataFiles);
  dialogs.Message("The files are REMOVED");
}

void pumDelete1Click(const ProblemState& s, Dialogs& dialogs) {
  if (!std::filesystem::exists(s.WorkDir / "Bif1_.rsl")) {
    dialogs.Message("The files do NOT EXIST");
    return;
  }
  if (dialogs.Confirm(DeleteResultsQuestion) == Answer::No) return;
  DeleteAll(s, ResultFiles);
  dialogs.Message("The files are REMOVED");
}
