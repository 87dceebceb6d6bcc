// PNG files of the plot picture, written with zlib (no Qt): the pixels
// exactly, as an indexed image (a palette, and 1, 2, 4 or 8 bits per pixel:
// the fewest that hold it) when they have at most 256 colours, else as RGB,
// 8 bits per channel. Compressed for speed (zlib level 1, runs only, filters
// that suit a picture of flat areas and thin lines), as the picture of every
// run is saved: the plot's few colours in 4 bits are half the data to
// compress, and the strips of rows are compressed at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The PNG of width x height pixels (0xffRRGGBB or 0x00RRGGBB: the top byte
// is ignored), row by row without padding. Its rows are encoded in strips
// (strips > 0: that many; else one per 48 rows, at most 8), at once on up
// to one thread a processor; the bytes depend on the pixels and the strips,
// not on the machine.
std::string EncodePng(const uint32_t* pixels, int width, int height, int strips = 0);

// EncodePng on threads started beforehand: a picture that is saved while
// its program waits is encoded without starting them then. The helpers wait
// (at no cost) until a picture comes.
class PngEncoder {
 public:
  // helpers: threads besides the caller's, at most one fewer than the
  // machine's processors and 7 (the most strips a picture has).
  explicit PngEncoder(int helpers = 7);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // EncodePng(pixels, width, height, strips); one picture at a time.
  std::string Encode(const uint32_t* pixels, int width, int height, int strips = 0);
  // Lets the helpers end now, not at the destructor (which waits for
  // them): for when no picture is to come. Encode then works alone.
  void Release();

 private:
  struct Worker;
  static std::unique_ptr<Worker> WarmWorker();
  void Serve(int id);  // a helper's loop
  // Runs work(0) here and work(1..participants-1) on helpers, until all end.
  void RunOnAll(int participants, const std::function<void(int)>& work);

  std::vector<std::unique_ptr<Worker>> workers_;  // of this thread (0) and of each helper
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t job_ = 0;  // the number of the latest picture
  const std::function<void(int)>* work_ = nullptr;
  int participants_ = 0, running_ = 0;
  bool stop_ = false;
};

// Writes the bytes of a PNG to file as SavePixelsPng does.
bool SavePngFile(const std::string& png, const std::filesystem::path& file, std::string& error);

// Writes EncodePng(...) to file through a temporary file beside it
// (WriteNamedOutput, without waiting for the disk), so that a full disk
// is an error, never an empty picture; false with the message in error.
// "-" is standard output; a FIFO or a device is written as it is.
bool SavePixelsPng(const uint32_t* pixels, int width, int height, const std::filesystem::path& file,
                   std::string& error);
