// Helpers shared by the tests: temporary working folders, file contents,
// copies of the example tasks, and the test plug-ins' folder.
#pragma once

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// A fresh empty folder below the system's temporary folder, removed again
// when the object goes (unless VEXA_KEEP_TEST_DIRS is set).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The bytes of a file ("" when it cannot be read) and writing bytes to one.
std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);

// The example working folder of the sources, and of the build (with plug-ins).
fs::path SourceExamples();
fs::path BuildExamples();
// <build>/testplugins/<name>: the folder holding the test plug-in <name>.
fs::path TestPluginDir(const std::string& name);

// Copies Global.dat and the task folder of the build's working folder (data
// files and plug-in) into dir; the data files also into dir itself, as
// selecting the task does.
void CopyExampleTask(const std::string& task, const fs::path& dir);

// A code-page-1251 file decoded to UTF-8.
std::string Utf8FromCp1251File(const fs::path& file);

// A program built into the build's bin folder, with the platform's suffix
// (vexa-batch, vexa-batch.exe).
fs::path BinProgram(const std::string& name);

// Runs a command line through the system's shell (std::system) and returns
// its status. On Windows the whole line is quoted once more, because cmd /c
// drops the first and the last quote of a line that starts with one.
int RunShell(const std::string& command);
