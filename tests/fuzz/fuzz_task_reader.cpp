// Fuzz target: the input reader on all seven task files at once. The input
// is an archive of the files in reading order (Global, Graph, Dimns, Methd,
// Model, Stand, Comp) separated by NUL bytes; a file after the last NUL is
// missing. Any input must end in a clean read or a VexaError, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>

#include "platform/Error.h"
#include "state/InputReader.h"

namespace {

const char* const kFiles[7] = {"Global.dat", "Graph.dat", "Dimns.dat", "Methd.dat",
                               "Model.dat",  "Stand.dat", "Comp.dat"};

// A scratch folder of this process, removed when the process ends.
struct Scratch {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vexa-fuzz-reader-" + std::to_string(std::random_device{}()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const std::filesystem::path& Folder() {
  static const Scratch scratch;
  return scratch.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (const char* name : kFiles) {
    const auto path = Folder() / name;
    if (start > input.size()) {
      std::filesystem::remove(path);
      continue;
    }
    const std::size_t end = std::min(input.find('\0', start), input.size());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(input.data() + start, end - start);
    start = end + 1;
  }
  ProblemState s;
  s.WorkDir = Folder();
  s.TaskName = "FUZZ";
  try {
    s.CheckFile.Open(Folder() / "Check.rsl", "Check.rsl");
    ReadInput(s);
    CheckContinuationUnknown(s, "Methd.dat");
  } catch (const VexaError&) {
  }
  return 0;
}
