// Little-endian fields of the binary files VEXA writes and reads back (the
// compiled equations and their cache, model/equations/CompiledEquations.h;
// the glyph cache, picture/GlyphCache.h): integers of 1..8 bytes, doubles as
// their 64 bits (so that a value comes back bit for bit), texts as a length
// (4 bytes unless a format says otherwise) and the bytes. The reader never
// reads past its end and refuses a count that the bytes left cannot hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  void Put(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_ += static_cast<char>(v >> (8 * i));
  }
  void PutInt(std::int32_t v) { Put(static_cast<std::uint32_t>(v), 4); }
  void PutDouble(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    Put(bits, 8);
  }
  void PutText(std::string_view text, int lengthBytes = 4) {
    Put(text.size(), lengthBytes);
    out_.append(text.data(), text.size());
  }

 private:
  std::string& out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool Get(std::uint64_t& v, int n) {
    if (Left() < static_cast<std::size_t>(n)) return false;
    v = 0;
    for (int i = 0; i < n; ++i)
      v |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)])} << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  // An unsigned integer of n bytes that is at most most.
  template <typename T>
  bool Get(T& v, int n, std::uint64_t most) {
    std::uint64_t u;
    if (!Get(u, n) || u > most) return false;
    v = static_cast<T>(u);
    return true;
  }
  // A signed 32-bit integer in [lo, hi].
  bool GetInt(std::int32_t& v, std::int64_t lo, std::int64_t hi) {
    std::uint64_t u;
    if (!Get(u, 4)) return false;
    const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    if (s < lo || s > hi) return false;
    v = s;
    return true;
  }
  // A count of items of at least itemBytes each that the bytes left can hold.
  bool GetCount(std::size_t& n, std::size_t itemBytes) {
    std::uint64_t u;
    if (!Get(u, 4) || u > Left() / (itemBytes ? itemBytes : 1)) return false;
    n = static_cast<std::size_t>(u);
    return true;
  }
  bool GetDouble(double& x) {
    std::uint64_t bits;
    if (!Get(bits, 8)) return false;
    std::memcpy(&x, &bits, sizeof x);
    return true;
  }
  // A text of a length of lengthBytes bytes, at most most bytes long.
  bool GetText(std::string& text, int lengthBytes = 4, std::uint64_t most = UINT64_MAX) {
    std::size_t n;
    if (!Get(n, lengthBytes, most) || n > Left()) return false;
    text.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  std::size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// FNV-1a, 64 bits: h = (h ^ byte) * 0x100000001b3 from 0xcbf29ce484222325.
inline std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}
