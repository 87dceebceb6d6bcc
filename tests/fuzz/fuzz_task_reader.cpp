// Fuzz target: the input reader on all seven task files at once, and the
// copy rule of data files on the same files. The input is an archive of the
// files in reading order (Global, Graph, Dimns, Methd, Model, Stand, Comp):
// a NUL byte ends a file, except that NUL followed by byte 1 stands for a NUL
// byte inside the file; a file after the last separator is missing. Any input
// must end in a clean read or a VexaError, never a crash; and a task that
// reads in place must read the same from its working copies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/Error.h"
#include "platform/FileIo.h"
#include "shell/Workspace.h"
#include "state/InputReader.h"

namespace {

const char* const kFiles[7] = {"Global.dat", "Graph.dat", "Dimns.dat", "Methd.dat",
                               "Model.dat",  "Stand.dat", "Comp.dat"};

// A scratch folder of this process, removed when the process ends: the task
// folder TASK in it and the working folder beside.
struct Scratch {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vexa-fuzz-reader-" + std::to_string(std::random_device{}()));
  Scratch() { std::filesystem::create_directories(dir / "TASK"); }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const std::filesystem::path& Folder() {
  static const Scratch scratch;
  return scratch.dir;
}

// Check.rsl and Param.rsl of reading the files of folder, or "" after an error.
std::string ReadIn(const std::filesystem::path& folder) {
  ProblemState s;
  s.WorkDir = folder;
  s.TaskName = "FUZZ";
  try {
    s.CheckFile.Open(folder / "Check.rsl", "Check.rsl");
    ReadInput(s);
    CheckContinuationUnknown(s, "Methd.dat");
    s.CheckFile.Close();
    return ReadFileBytes(folder / "Check.rsl", "Check.rsl") + ReadFileBytes(folder / "Param.rsl", "Param.rsl");
  } catch (const VexaError&) {
    return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path task = Folder() / "TASK";
  std::size_t at = 0;
  for (const char* name : kFiles) {
    const auto path = task / name;
    std::error_code ignored;
    std::filesystem::remove(Folder() / name, ignored);
    if (at > input.size()) {
      std::filesystem::remove(path, ignored);
      continue;
    }
    std::string file;
    for (; at < input.size(); ++at) {
      if (input[at] != '\0') {
        file += input[at];
      } else if (at + 1 < input.size() && input[at + 1] == '\x01') {
        file += '\0';
        ++at;
      } else {
        break;
      }
    }
    ++at;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const std::string inPlace = ReadIn(task);
  if (inPlace.empty()) return 0;
  // Selected: the six data files copied into the working folder, Global.dat as it is.
  try {
    std::filesystem::copy_file(task / "Global.dat", Folder() / "Global.dat");
    for (const char* name : DataFiles) CopyDataFile(task / name, Folder() / name, name);
  } catch (const VexaError&) {
    return 0;
  }
  if (ReadIn(Folder()) != inPlace) std::abort();
  return 0;
}
