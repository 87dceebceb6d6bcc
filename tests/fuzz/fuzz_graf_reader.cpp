// Fuzz target: reading the profile snapshot Graf_.rsl back to draw the
// profiles (the file's reader, whatever the canvas). The first bytes choose the task's dimensions and profile lists,
// the rest is the file. Any input must end in a drawing or a VexaError.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/Canvas.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "plot/Curves.h"
#include "plot/Frame.h"
#include "run/RunDriver.h"

namespace {

// Takes small integers from the front of the input.
struct Bytes {
  const uint8_t* data;
  size_t size;
  int Next(int lo, int hi) {
    if (size == 0) return lo;
    const int v = lo + *data % (hi - lo + 1);
    ++data;
    --size;
    return v;
  }
};

// The snapshot file of this process, removed when the process ends.
struct Scratch {
  std::filesystem::path file = std::filesystem::temp_directory_path() /
                               ("vexa-fuzz-graf-" + std::to_string(std::random_device{}()) + ".rsl");
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
};

const std::filesystem::path& GrafPath() {
  static const Scratch scratch;
  return scratch.file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  ProblemState s;
  const int ndim = in.Next(1, 9);
  s.NDop = in.Next(0, 9);
  const int nmax = in.Next(1, 64);
  SetDimensions(s, ndim, nmax, in.Next(1, nmax));
  s.MGr1 = in.Next(0, 6);
  s.MGrD = in.Next(0, 6 - s.MGr1);
  for (int i = 1; i <= 6; ++i) {
    s.Ncr1[i] = in.Next(-1, 10);
    s.Ndr1[i] = in.Next(-1, 10);
    s.Ymin1[i] = s.YminD[i] = in.Next(0, 1) ? "-1.0" : "x";
    s.Ymax1[i] = s.YmaxD[i] = in.Next(0, 1) ? "2.5" : "-1.0";
  }
  s.FlCol = s.BcCol = s.SNCol = 1;
  s.Qmin = 0;
  s.Qmax = 1;
  const std::string file(reinterpret_cast<const char*>(in.data), in.size);

  NullCanvas canvas;
  FixedLocale locale('.');
  RunContext rc;
  rc.canvas = &canvas;
  rc.locale = &locale;
  try {
    SizeRunArrays(s, rc);
    DrawPlotFrame(s, rc);
    // The profiles are read back from the path of GrafFile.
    s.GrafFile.Open(GrafPath(), "Graf_.rsl");
    s.GrafFile.CloseQuietly();
    std::ofstream(GrafPath(), std::ios::binary | std::ios::trunc)
        .write(file.data(), static_cast<std::streamsize>(file.size()));
    DrawProfilesFrom(s, rc, ProfileSource::Snapshot);
  } catch (const VexaError&) {
  }
  return 0;
}
