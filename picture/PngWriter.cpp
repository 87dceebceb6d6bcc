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

// The scan lines of an indexed image: each row its filter byte 0 (none, the
// recommended filter for palettes) and its pixels' palette indices, packed
// bits per pixel (1, 2, 4 or 8: the fewest that hold the palette; bits of
// a byte from its high end). palette gets the colours in order of first
// appearance; false when there are more than 256.
bool IndexedScanLines(const uint32_t* pixels, int width, int height, std::vector<uint32_t>& palette,
                      int& bits, std::string& raw) {
  palette.clear();
  raw.resize((static_cast<std::size_t>(width) + 1) * height);
  auto* out = reinterpret_cast<uint8_t*>(raw.data());
  uint32_t last = ~(pixels[0] & 0xffffffu);
  uint8_t lastIndex = 0;
  for (int y = 0; y < height; ++y) {
    *out++ = 0;
    const uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = row[x] & 0xffffffu;
      if (c != last) {
        auto found = std::find(palette.begin(), palette.end(), c);
        if (found == palette.end()) {
          if (palette.size() == 256) return false;
          found = palette.insert(palette.end(), c);
        }
        last = c;
        lastIndex = static_cast<uint8_t>(found - palette.begin());
      }
      *out++ = lastIndex;
    }
  }
  bits = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  if (bits == 8) return true;
  // Packed in place: a packed row never reaches past the row it comes from.
  const int perByte = 8 / bits;
  const std::size_t packedRow = (static_cast<std::size_t>(width) + perByte - 1) / perByte;
  const std::size_t whole = static_cast<std::size_t>(width) / perByte;  // bytes of perByte pixels
  auto* data = reinterpret_cast<uint8_t*>(raw.data());
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = data + static_cast<std::size_t>(y) * (width + 1) + 1;
    uint8_t* to = data + static_cast<std::size_t>(y) * (packedRow + 1);
    *to++ = 0;
    if (bits == 4) {
      for (std::size_t j = 0; j < whole; ++j) to[j] = static_cast<uint8_t>((from[2 * j] << 4) | from[2 * j + 1]);
    } else {
      for (std::size_t j = 0; j < whole; ++j) {
        unsigned byte = 0;
        for (int k = 0; k < perByte; ++k) byte = (byte << bits) | from[j * perByte + k];
        to[j] = static_cast<uint8_t>(byte);
      }
    }
    if (whole < packedRow) {  // the last pixels of the row, the rest of the byte zero
      unsigned byte = 0;
      for (int k = 0; k < perByte; ++k) {
        const std::size_t x = whole * perByte + k;
        byte = (byte << bits) | (x < static_cast<std::size_t>(width) ? from[x] : 0u);
      }
      to[whole] = static_cast<uint8_t>(byte);
    }
  }
  raw.resize((packedRow + 1) * height);
  return true;
}

// The scan lines of an RGB image, each row with the Sub filter (type 1:
// each byte less the byte of the pixel to its left, zero in a flat area).
std::string RgbScanLines(const uint32_t* pixels, int width, int height) {
  std::string raw;
  raw.resize((std::size_t{3} * width + 1) * height);
  char* out = raw.data();
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    *out++ = 1;
    uint32_t left = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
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
  std::vector<uint32_t> palette;
  int bits = 8;
  std::string raw;
  const bool indexed = width > 0 && height > 0 && IndexedScanLines(pixels, width, height, palette, bits, raw);
  if (!indexed) raw = RgbScanLines(pixels, width, height);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, static_cast<uint32_t>(width));
  PutU32(header, static_cast<uint32_t>(height));
  header += static_cast<char>(indexed ? bits : 8);  // bits per index, or per sample
  header += indexed ? '\x03' : '\x02';            // colour type: palette, or RGB
  header.append(3, '\0');                          // deflate, adaptive filtering, no interlace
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
  PutChunk(png, "IDAT", Deflate(raw));
  PutChunk(png, "IEND", "");
  return png;
}

bool SavePixelsPng(const uint32_t* pixels, int width, int height, const std::filesystem::path& file,
                   std::string& error) {
  try {
    // Like the result files, the picture is handed to the system without
    // waiting for the disk; the temporary file still means that no reader
    // ever finds half a picture, and a full disk is an error.
    WriteFileReplacing(file, EncodePng(pixels, width, height), file.string(), Flush::None);
  } catch (const VexaError& e) {
    error = e.what();
    return false;
  }
  return true;
}
