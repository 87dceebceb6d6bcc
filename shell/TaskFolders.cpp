/*
 * Recognises task folders by the files they hold, lists those of a working folder, and makes new
 * ones by copying templates. Nothing is remembered between calls: each answer comes from the disk
 * as it is at that moment. ListTasks puts every subfolder through IsTaskFolder and sorts the names
 * that pass. CreateTask checks the name and the target before it creates anything, and takes its
 * own folder away again when a copy fails.
 */
#include "shell/TaskFolders.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/Error.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "shell/Workspace.h"

namespace fs = std::filesystem;

namespace {

// A link counts by what it points to. A missing path or a refused access gives false, not an
// exception.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// a < b ignoring the case of ASCII letters; equal names by their bytes.
bool CaselessLess(const std::string& a, const std::string& b) {
  // tolower is undefined for negative values, hence the unsigned parameter.
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(),
      [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
  // "beam" and "Beam" are neither less nor greater without case, so the bytes decide and "Beam"
  // comes first. Without this the order of such names would be left to the sort.
  return less || (!greater && a < b);
}

// The template files of a kind besides the six data files (into the task
// folder).
std::vector<std::string> ModelTemplates(TaskKind kind) {
  if (kind == TaskKind::Equations) return {"Equat.txt", EquationsFile};
  return {"Equat.txt", "model_plugin.cpp", "CMakeLists.txt"};
}

void CopyTemplate(const fs::path& from, const fs::path& to) {
  if (!IsFile(from)) throw VexaError("Template not found: " + from.string(), from.string());
  std::error_code ec;
  // With copy_options::none an existing target is an error and is not overwritten.
  fs::copy_file(from, to, fs::copy_options::none, ec);
  if (ec) throw VexaError("Cannot create file " + to.string() + ": " + ec.message(), to.string());
}

}  // namespace

bool IsTaskFolder(const fs::path& folder) {
  for (const char* name : DataFiles)
    if (!IsFile(folder / name)) return false;
  return IsFile(folder / (std::string("Special") + LibrarySuffix())) ||
         IsFile(folder / EquationsFile) || IsFile(folder / "CMakeLists.txt");
}

std::vector<std::string> ListTasks(const fs::path& workDir) {
  std::vector<std::string> tasks;
  std::error_code ec;
  // The error-code forms are used because a range-based loop would throw. If workDir cannot be
  // opened the list is empty; if reading breaks off midway, the names found so far are kept.
  for (fs::directory_iterator it(workDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dirEc;
    if (!it->is_directory(dirEc) || !IsTaskFolder(it->path())) continue;
    // The name is taken as UTF-8 and copied byte by byte, so it does not depend on the system's
    // narrow character set.
    const std::u8string name = it->path().filename().u8string();
    tasks.emplace_back(name.begin(), name.end());
  }
  std::sort(tasks.begin(), tasks.end(), CaselessLess);
  return tasks;
}

std::vector<TaskKind> TemplateKinds(const fs::path& templatesDir) {
  std::vector<TaskKind> kinds = {TaskKind::Plugin};
  if (IsFile(templatesDir / EquationsFile)) kinds.push_back(TaskKind::Equations);
  return kinds;
}

void CreateTask(const fs::path& templatesDir, const fs::path& workDir, const std::string& name,
                TaskKind kind) {
  CheckTaskName(name);
  const fs::path folder = workDir / PathOf(name);
  std::error_code ec;
  if (fs::exists(folder, ec))
    throw VexaError("The task " + name + " exists already: " + folder.string(), folder.string());
  if (!fs::create_directory(folder, ec))
    throw VexaError("Cannot create folder " + folder.string() + ": " + ec.message(),
                    folder.string());
  try {
    for (const char* file : DataFiles) CopyTemplate(templatesDir / file, folder / file);
    for (const std::string& file : ModelTemplates(kind))
      CopyTemplate(templatesDir / file, folder / file);
    // Global.dat lies in the working folder, outside the new task's folder, so the cleanup below
    // does not reach it. Copied last, it is not left behind when an earlier template fails.
    if (!fs::exists(workDir / "Global.dat", ec))
      CopyTemplate(templatesDir / "Global.dat", workDir / "Global.dat");
  } catch (...) {
    // The folder was created by this call, so nothing older is lost. The error-code form keeps a
    // failed cleanup from replacing the error that is passed on.
    fs::remove_all(folder, ec);
    throw;
  }
}

std::vector<fs::path> DataDirsOf(const fs::path& programDir) {
  // For /opt/vexa/bin the second entry is /opt/vexa/share/vexa; the ".." is resolved in the text
  // alone.
  return {programDir, (programDir / ".." / "share" / "vexa").lexically_normal()};
}

fs::path FindDataFile(const std::vector<fs::path>& dirs, const std::string& name) {
  for (const fs::path& dir : dirs)
    if (IsFile(dir / name)) return dir / name;
  return {};
}
