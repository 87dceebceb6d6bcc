#include "picture/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/Error.h"
#include "platform/FileIo.h"

namespace {

constexpr int kLevel = 1;  // zlib: the fastest compression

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

// The palette of pixels when they have at most 256 colours (in order of
// first appearance) and each pixel's index; false when they have more.
bool Palette(const uint32_t* pixels, std::size_t n, std::vector<uint32_t>& palette,
             std::vector<uint8_t>& index) {
  palette.clear();
  index.resize(n);
  uint32_t last = 0;
  uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t c = pixels[i] & 0xffffffu;
    if (i == 0 || c != last) {
      auto found = std::find(palette.begin(), palette.end(), c);
      if (found == palette.end()) {
        if (palette.size() == 256) return false;
        found = palette.insert(palette.end(), c);
      }
      last = c;
      lastIndex = static_cast<uint8_t>(found - palette.begin());
    }
    index[i] = lastIndex;
  }
  return true;
}

// The filtered scan lines: an indexed row unfiltered (type 0, the
// recommended filter for palettes), an RGB row with the Sub filter (type 1:
// each byte less the byte of the pixel to its left, zero in a flat area).
std::string ScanLines(const uint32_t* pixels, int width, int height, const std::vector<uint8_t>* index) {
  const std::size_t rowBytes = index ? width : std::size_t{3} * width;
  std::string raw;
  raw.resize((rowBytes + 1) * height);
  char* out = raw.data();
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width;
    if (index) {
      *out++ = 0;
      out = std::copy(index->begin() + row, index->begin() + row + width, out);
      continue;
    }
    *out++ = 1;
    uint32_t left = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[row + x];
      *out++ = static_cast<char>(((p >> 16) - (left >> 16)) & 0xff);
      *out++ = static_cast<char>(((p >> 8) - (left >> 8)) & 0xff);
      *out++ = static_cast<char>((p - left) & 0xff);
      left = p;
    }
  }
  return raw;
}

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), kLevel) != Z_OK)
    throw std::bad_alloc();  // the one failure possible with a buffer of compressBound
  packed.resize(size);
  return packed;
}

}  // namespace

std::string EncodePng(const uint32_t* pixels, int width, int height) {
  const std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> index;
  const bool indexed = Palette(pixels, n, palette, index);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header += '\x08';                       // 8 bits per sample (or index)
  header += indexed ? '\x03' : '\x02';    // colour type: palette, or RGB
  header.append(3, '\0');                 // deflate, adaptive filtering, no interlace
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
  PutChunk(png, "IDAT", Deflate(ScanLines(pixels, width, height, indexed ? &index : nullptr)));
  PutChunk(png, "IEND", "");
  return png;
}

bool SavePixelsPng(const uint32_t* pixels, int width, int height, const std::filesystem::path& file,
                   std::string& error) {
  try {
    WriteFileReplacing(file, EncodePng(pixels, width, height), file.string());
  } catch (const VexaError& e) {
    error = e.what();
    return false;
  }
  return true;
}
