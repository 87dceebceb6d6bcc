// Names of files in the working folder and in a task's folder.
#pragma once

#include <filesystem>
#include <string>

// Raises VexaError unless name is a plain folder name: not empty, no path
// separator, no "..", no drive colon, so that a task name never reaches
// outside the working folder.
void CheckTaskName(const std::string& name);

// workDir / taskName / fileName (taskName checked first); the "\" between a
// task folder and its file is the platform's separator.
std::filesystem::path TaskFile(const std::filesystem::path& workDir, const std::string& taskName,
                               const std::string& fileName);

// A UTF-8 name as a path (works for Cyrillic names on every platform).
std::filesystem::path PathOf(const std::string& utf8);
