#include "platform/Paths.h"

#include "platform/Error.h"

void CheckTaskName(const std::string& name) {
  if (name.empty()) throw VexaError("No task selected: the task name is empty");
  if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos ||
      name == ".")
    throw VexaError("Invalid task name '" + name +
                        "': a task is a folder directly below the working folder "
                        "(no path separator, no '..')",
                    {}, 0, name);
  // The name heads every result file: a line break in it would break that line.
  if (HasControlCharacter(name))
    throw VexaError("Invalid task name '" + Escaped(name) +
                        "': it holds a control character (a line break, a tab, ...)",
                    {}, 0, name);
}

std::filesystem::path PathOf(const std::string& utf8) {
  // char8_t marks the bytes as UTF-8; a plain string would be read in the platform's narrow
  // encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::filesystem::path TaskFile(const std::filesystem::path& workDir, const std::string& taskName,
                               const std::string& fileName) {
  CheckTaskName(taskName);
  return workDir / PathOf(taskName) / PathOf(fileName);
}
