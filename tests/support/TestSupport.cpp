/*
 * Gives a test a folder of its own and fills it with exact bytes or with a prepared example task.
 * TempDir owns the folder for its lifetime, and CopyExampleTask builds a working folder inside it
 * from the build's examples. The paths to sources, plug-ins and programs come from VEXA_ macros,
 * which must be defined at compile time.
 */
#include "support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/Cp1251.h"
#include "shell/Workspace.h"

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The random number keeps test programs running at the same time apart, the counter the folders
  // within one program.
  path_ = fs::temp_directory_path() /
          ("vexa-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  if (std::getenv("VEXA_KEEP_TEST_DIRS")) return;
  // With an error code a failed removal is ignored; an exception leaving the destructor would end
  // the program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path SourceExamples() { return fs::path(VEXA_SOURCE_DIR) / "examples"; }
fs::path BuildExamples() { return fs::path(VEXA_EXAMPLES_BUILD_DIR); }
fs::path TestPluginDir(const std::string& name) {
  return fs::path(VEXA_TEST_PLUGIN_DIR) / name;
}

void CopyExampleTask(const std::string& task, const fs::path& dir) {
  fs::copy_file(BuildExamples() / "Global.dat", dir / "Global.dat",
                fs::copy_options::overwrite_existing);
  fs::copy(BuildExamples() / task, dir / task,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Reads from the copy in dir, so the task folder must be copied first.
  for (const char* name : DataFiles) CopyDataFile(dir / task / name, dir / name, name);
}

std::string Utf8FromCp1251File(const fs::path& file) { return Cp1251ToUtf8(ReadBytes(file)); }

fs::path BinProgram(const std::string& name) {
#if defined(_WIN32)
  return fs::path(VEXA_BIN_DIR) / (name + ".exe");
#else
  return fs::path(VEXA_BIN_DIR) / name;
#endif
}

int RunShell(const std::string& command) {
#if defined(_WIN32)
  return std::system(("\"" + command + "\"").c_str());
#else
  return std::system(command.c_str());
#endif
}
