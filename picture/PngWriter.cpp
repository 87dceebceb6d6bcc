#include "picture/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/FileIo.h"

namespace {

constexpr int kLevel = 1;                      // zlib: the fastest compression
constexpr int kMaxStrips = 8;                  // parts of a picture encoded at once
constexpr int kRowsPerStrip = 48;              // at least, so that a part is worth a thread
constexpr std::size_t kMaxPalette = 256;       // colours of an indexed PNG
constexpr int kWindowBits = 12;                // deflate's window: 4 KB
constexpr int kMemLevel = 6;                   // its tables: 16 KB, blocks of 4096 codes
constexpr std::size_t kWarmBytes = 32 * 1024;  // about a strip's scan lines

using Colours = std::vector<uint32_t>;  // 0xRRGGBB

void PutU32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// A chunk: length, type, data, CRC-32 of type and data.
void PutChunk(std::string& out, const char type[5], const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto* crcFrom = reinterpret_cast<const Bytef*>(out.data() + start);
  PutU32(out, static_cast<uint32_t>(crc32(0, crcFrom, static_cast<uInt>(out.size() - start))));
}

// The colours of n pixels in order of first appearance, at most limit of them
// (a run of one colour is looked up once).
Colours ColoursOf(const uint32_t* pixels, std::size_t n, std::size_t limit) {
  Colours found;
  uint32_t last = ~0u;  // no colour: the top byte is masked off
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t c = pixels[i] & 0xffffffu;
    if (c == last) continue;
    last = c;
    if (std::find(found.begin(), found.end(), c) == found.end()) {
      found.push_back(c);
      if (found.size() == limit) break;
    }
  }
  return found;
}

// The palette of the whole picture from the colours of its strips, top to
// bottom: the first appearances in the strips, in strip order, are the first
// appearances in the picture. Empty when there are more than 256 colours.
Colours MergedPalette(const std::vector<Colours>& strips) {
  Colours palette;
  for (const Colours& strip : strips)
    for (uint32_t c : strip) {
      if (std::find(palette.begin(), palette.end(), c) != palette.end()) continue;
      if (palette.size() == kMaxPalette) return {};
      palette.push_back(c);
    }
  return palette;
}

// How a row is written: palette indices packed bits to a byte (bits of a
// byte from its high end), each row with the Up filter (type 2: each byte
// less the byte above it, zero where the row repeats the one above); or RGB,
// 8 bits per sample, with the Sub filter (type 1: each byte less the byte of
// the pixel to its left, zero in a flat area). An empty palette means RGB.
struct RowFormat {
  int width = 0;
  const Colours* palette = nullptr;
  int bits = 8;
  std::size_t bytes = 0;  // of a row without its filter byte
};

RowFormat FormatOf(int width, const Colours& palette) {
  RowFormat f{width, &palette, 8, 3 * static_cast<std::size_t>(width)};
  if (palette.empty()) return f;
  const std::size_t n = palette.size();
  f.bits = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  const int perByte = 8 / f.bits;
  f.bytes = (static_cast<std::size_t>(width) + perByte - 1) / perByte;
  return f;
}

// The palette index of a pixel; a run of one colour is looked up once.
class PaletteIndex {
 public:
  explicit PaletteIndex(const Colours& palette) : palette_(palette) {}
  unsigned operator()(uint32_t pixel) {
    const uint32_t c = pixel & 0xffffffu;
    if (c != last_) {
      last_ = c;
      index_ = static_cast<unsigned>(std::find(palette_.begin(), palette_.end(), c) - palette_.begin());
    }
    return index_;
  }

 private:
  const Colours& palette_;
  uint32_t last_ = ~0u;
  unsigned index_ = 0;
};

// The bytes of a row before filtering: packed indices (the rest of the last
// byte zero) or RGB samples.
void RowBytes(const uint32_t* row, const RowFormat& f, PaletteIndex& index, uint8_t* out) {
  if (f.palette->empty()) {
    for (int x = 0; x < f.width; ++x) {
      *out++ = static_cast<uint8_t>(row[x] >> 16);
      *out++ = static_cast<uint8_t>(row[x] >> 8);
      *out++ = static_cast<uint8_t>(row[x]);
    }
    return;
  }
  const int perByte = 8 / f.bits;
  for (int x = 0; x < f.width; x += perByte) {
    unsigned byte = 0;
    for (int k = 0; k < perByte; ++k) byte = (byte << f.bits) | (x + k < f.width ? index(row[x + k]) : 0u);
    *out++ = static_cast<uint8_t>(byte);
  }
}

// The scan lines of rows [y0, y1), filtered (see RowFormat), into lines;
// the row above y0 is made again for the Up filter (zeros above the first
// row).
void ScanLines(const uint32_t* pixels, const RowFormat& f, int y0, int y1, std::string& lines) {
  PaletteIndex index(*f.palette);
  const bool rgb = f.palette->empty();
  std::vector<uint8_t> above(f.bytes, 0), row(f.bytes);
  if (!rgb && y0 > 0) RowBytes(pixels + static_cast<std::size_t>(y0 - 1) * f.width, f, index, above.data());
  lines.resize((f.bytes + 1) * static_cast<std::size_t>(y1 - y0));
  auto* out = reinterpret_cast<uint8_t*>(lines.data());
  for (int y = y0; y < y1; ++y) {
    RowBytes(pixels + static_cast<std::size_t>(y) * f.width, f, index, row.data());
    *out++ = rgb ? 1 : 2;
    if (rgb) {
      for (std::size_t j = 0; j < f.bytes; ++j) *out++ = static_cast<uint8_t>(row[j] - (j >= 3 ? row[j - 3] : 0));
    } else {
      for (std::size_t j = 0; j < f.bytes; ++j) *out++ = static_cast<uint8_t>(row[j] - above[j]);
      above.swap(row);
    }
  }
}

// Raw deflate data of the parts of a zlib stream: parts before the last end
// on a byte boundary with an empty stored block (a sync flush), the last
// with the final block; each is compressed without the data before it, so
// the parts can be made at once and joined. Runs of one byte are what these
// pictures repeat (flat areas, and rows equal to the row above under the Up
// filter), so only runs are looked for (Z_RLE), in a small window (runs
// reach one byte back; the stream's header allows the largest, which any
// reader accepts). One compressor serves part after part (its memory kept).
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&s_, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_RLE) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&s_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string Part(const std::string& raw, bool last) {
    if (deflateReset(&s_) != Z_OK) throw std::bad_alloc();
    std::string out(deflateBound(&s_, static_cast<uLong>(raw.size())) + 16, '\0');
    s_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    s_.avail_in = static_cast<uInt>(raw.size());
    int rc = Z_OK;
    do {
      if (s_.total_out == out.size()) out.resize(2 * out.size());
      s_.next_out = reinterpret_cast<Bytef*>(out.data() + s_.total_out);
      s_.avail_out = static_cast<uInt>(out.size() - s_.total_out);
      rc = deflate(&s_, last ? Z_FINISH : Z_SYNC_FLUSH);
    } while (rc == Z_OK && s_.avail_out == 0);
    out.resize(s_.total_out);
    if (rc != (last ? Z_STREAM_END : Z_OK)) throw std::bad_alloc();  // zlib fails only for memory
    return out;
  }

 private:
  z_stream s_{};
};

struct Strip {
  int y0 = 0, y1 = 0;
  Colours colours;
  std::string deflated;
  uLong adler = 1;  // of the strip's scan lines
  std::size_t size = 0;
};

int StripsFor(int height, int asked) {
  if (asked > 0) return std::min(asked, std::max(height, 1));
  return std::clamp(height / kRowsPerStrip, 1, kMaxStrips);
}

}  // namespace

// What a thread that encodes strips keeps from one picture to the next.
struct PngEncoder::Worker {
  Deflater deflater;
  std::string lines;
};

// A worker whose memory is made and touched now, not while the picture is
// waited for; nullptr without memory (then it is made when needed).
std::unique_ptr<PngEncoder::Worker> PngEncoder::WarmWorker() {
  try {
    auto worker = std::make_unique<Worker>();
    worker->lines.assign(kWarmBytes, '\0');
    worker->deflater.Part(worker->lines, true);
    return worker;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

PngEncoder::PngEncoder(int helpers) {
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  helpers = std::clamp(std::min(helpers, processors - 1), 0, kMaxStrips - 1);
  workers_.resize(static_cast<std::size_t>(helpers) + 1);
  workers_[0] = WarmWorker();
  threads_.reserve(static_cast<std::size_t>(helpers));
  for (int id = 1; id <= helpers; ++id) {
    try {
      threads_.emplace_back([this, id] { Serve(id); });
    } catch (const std::system_error&) {
      break;  // fewer helpers: the strips are shared among those there are
    }
  }
}

void PngEncoder::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

PngEncoder::~PngEncoder() {
  Release();
  for (std::thread& t : threads_) t.join();
}

void PngEncoder::Serve(int id) {
  workers_[id] = WarmWorker();
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t seen = 0;
  while (true) {
    wake_.wait(lock, [&] { return stop_ || job_ != seen; });
    if (stop_) return;
    seen = job_;
    if (id >= participants_) continue;
    const std::function<void(int)>* work = work_;
    lock.unlock();
    (*work)(id);
    lock.lock();
    if (--running_ == 0) done_.notify_all();
  }
}

void PngEncoder::RunOnAll(int participants, const std::function<void(int)>& work) {
  if (participants > 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = &work;
      participants_ = participants;
      running_ = participants - 1;
      ++job_;
    }
    wake_.notify_all();
  }
  work(0);
  if (participants > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
  }
}

std::string PngEncoder::Encode(const uint32_t* pixels, int width, int height, int strips) {
  // The strips of rows are shared out to the threads (this one and the
  // helpers) in two passes: the colours of each strip; then, with the
  // palette of them all, its scan lines compressed.
  std::vector<Strip> parts(static_cast<std::size_t>(StripsFor(height, strips)));
  const int n = static_cast<int>(parts.size());
  for (int k = 0; k < n; ++k) {
    parts[k].y0 = static_cast<int>(static_cast<long long>(height) * k / n);
    parts[k].y1 = static_cast<int>(static_cast<long long>(height) * (k + 1) / n);
  }
  int participants = 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stop_) participants = std::min(n, static_cast<int>(threads_.size()) + 1);
  }
  Colours palette;
  RowFormat format;
  std::exception_ptr error;  // the first failure of any pass
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  auto fail = [&] {
    std::lock_guard<std::mutex> lock(errorMutex);
    if (!error) error = std::current_exception();
    failed = true;
  };
  auto merge = [&]() noexcept {
    try {
      std::vector<Colours> found;
      for (Strip& s : parts) found.push_back(std::move(s.colours));
      palette = MergedPalette(found);
      format = FormatOf(width, palette);
    } catch (...) {
      fail();
    }
  };
  std::barrier<decltype(merge)> paletteKnown(participants, merge);
  std::atomic<int> nextColours{0}, nextLines{0};
  const std::function<void(int)> work = [&](int id) {
    const std::size_t w = static_cast<std::size_t>(width);
    for (int k; (k = nextColours++) < n;) {
      Strip& s = parts[k];
      try {
        s.colours = ColoursOf(pixels + s.y0 * w, (s.y1 - s.y0) * w, kMaxPalette + 1);
      } catch (...) {
        fail();
      }
    }
    paletteKnown.arrive_and_wait();
    for (int k; (k = nextLines++) < n;) {
      Strip& s = parts[k];
      try {
        if (failed) return;  // nothing is written then: the others only stop early
        if (!workers_[id]) workers_[id] = std::make_unique<Worker>();
        Worker& worker = *workers_[id];
        ScanLines(pixels, format, s.y0, s.y1, worker.lines);
        s.size = worker.lines.size();
        s.adler = adler32_z(1, reinterpret_cast<const Bytef*>(worker.lines.data()), worker.lines.size());
        s.deflated = worker.deflater.Part(worker.lines, k == n - 1);
      } catch (...) {
        fail();
      }
    }
  };
  RunOnAll(participants, work);
  if (error) std::rethrow_exception(error);

  // The zlib stream: its header (deflate, 32K window, fastest), the parts,
  // the Adler-32 of all scan lines.
  std::string idat("\x78\x01", 2);
  uLong adler = 1;
  for (const Strip& s : parts) {
    idat += s.deflated;
    adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(s.size));
  }
  PutU32(idat, static_cast<uint32_t>(adler));

  const bool indexed = !palette.empty();
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(format.bits);  // bits per index, or per sample
  header += indexed ? '\x03' : '\x02';       // colour type: palette, or RGB
  header.append(3, '\0');                     // deflate, adaptive filtering, no interlace
  PutChunk(png, "IHDR", header);
  if (indexed) {
    std::string plte;
    for (uint32_t c : palette) {
      plte += static_cast<char>(c >> 16);
      plte += static_cast<char>(c >> 8);
      plte += static_cast<char>(c);
    }
    PutChunk(png, "PLTE", plte);
  }
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  return png;
}

std::string EncodePng(const uint32_t* pixels, int width, int height, int strips) {
  PngEncoder encoder(StripsFor(height, strips) - 1);
  return encoder.Encode(pixels, width, height, strips);
}

bool SavePngFile(const std::string& png, const std::filesystem::path& file, std::string& error) {
  try {
    // Like the result files, the picture is handed to the system without
    // waiting for the disk; the temporary file still means that no reader
    // ever finds half a picture, and a full disk is an error. A name the
    // user gave may be "-", a FIFO or a device: written as it is.
    WriteNamedOutput(file, png, file.string(), Flush::None);
  } catch (const VexaError& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool SavePixelsPng(const uint32_t* pixels, int width, int height, const std::filesystem::path& file,
                   std::string& error) {
  return SavePngFile(EncodePng(pixels, width, height), file, error);
}
