/*
 * Writes and reads CBOR items: an initial byte with the major type in its top 3 bits, a big-endian
 * argument, then any content. The writer appends to out_; the reader moves pos_ through data_, and
 * its typed calls must follow the order of the items in the message. Peek and IsNull look ahead
 * without moving, so a caller can choose the next call. Input that does not fit ends in Fail,
 * which throws CborError with the current position.
 */
#include "platform/Cbor.h"

#include <cmath>
#include <cstring>

void CborWriter::Head(int major, uint64_t v) {
  char head[9];
  const auto m = static_cast<char>(major << 5);
  int n = 0;  // bytes of the argument after the initial byte
  if (v < 24) {
    head[0] = static_cast<char>(m | static_cast<char>(v));
  } else {
    // The shortest size that holds v: Head(0, 500) takes two bytes and gives 0x19 0x01 0xf4.
    n = v <= 0xff ? 1 : v <= 0xffff ? 2 : v <= 0xffffffffu ? 4 : 8;
    head[0] = static_cast<char>(m | (n == 1 ? 24 : n == 2 ? 25 : n == 4 ? 26 : 27));
    for (int i = 0; i < n; ++i) head[1 + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xff);
  }
  out_.append(head, static_cast<std::size_t>(n + 1));
}

void CborWriter::Int(int64_t v) {
  if (v >= 0)
    Head(0, static_cast<uint64_t>(v));
  else
    Head(1, static_cast<uint64_t>(-(v + 1)));
}

void CborWriter::Text(std::string_view s) {
  Head(3, s.size());
  out_.append(s);
}

void CborWriter::Bytes(std::string_view s) {
  Head(2, s.size());
  out_.append(s);
}

// Always the 8-byte form, so that every double travels exactly.
void CborWriter::Double(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  // Major type 7 with info 27, which announces 8 bytes.
  out_.push_back(static_cast<char>(0xfb));
  for (int i = 7; i >= 0; --i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void CborReader::Fail(const std::string& what) const {
  // Does not return, and the functions that end in a call to it without a return value depend on
  // that.
  throw CborError("CBOR: " + what + " at byte " + std::to_string(pos_));
}

uint8_t CborReader::Byte() {
  if (pos_ >= data_.size()) Fail("unexpected end");
  return static_cast<uint8_t>(data_[pos_++]);
}

std::string_view CborReader::Take(uint64_t n) {
  // Compared with the bytes left rather than as pos_ + n, which could wrap around for a huge n.
  if (n > data_.size() - pos_) Fail("string longer than the message");
  const std::string_view s = data_.substr(pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return s;
}

uint64_t CborReader::Argument(int info) {
  if (info < 24) return static_cast<uint64_t>(info);
  int n = 0;
  switch (info) {
    case 24: n = 1; break;
    case 25: n = 2; break;
    case 26: n = 4; break;
    case 27: n = 8; break;
    // 28 to 30 are reserved and 31 marks an indefinite length; neither is read here.
    default: Fail("indefinite or reserved length");
  }
  uint64_t v = 0;
  // Most significant byte first: 0x01 0xf4 gives 1 * 256 + 244 = 500.
  for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
  return v;
}

CborType CborReader::Peek() const {
  if (pos_ >= data_.size()) return CborType::End;
  return static_cast<CborType>(static_cast<uint8_t>(data_[pos_]) >> 5);
}

uint64_t CborReader::Head(int expectedMajor) {
  if (pos_ >= data_.size()) Fail("unexpected end");
  const uint8_t first = static_cast<uint8_t>(data_[pos_]);
  // Checked before pos_ moves, so a mismatch names the item's own byte and leaves the item unread.
  if (first >> 5 != expectedMajor)
    Fail("major type " + std::to_string(first >> 5) + " where " + std::to_string(expectedMajor) +
         " was expected");
  ++pos_;
  return Argument(first & 0x1f);
}

uint64_t CborReader::UInt() { return Head(0); }

int64_t CborReader::Int() {
  const bool negative = Peek() == CborType::NegInt;
  const uint64_t v = Head(negative ? 1 : 0);
  // The limit serves both signs: the largest v allowed, INT64_MAX, gives INT64_MIN in the negative
  // case.
  if (v > static_cast<uint64_t>(INT64_MAX)) Fail("integer out of range");
  return negative ? -static_cast<int64_t>(v) - 1 : static_cast<int64_t>(v);
}

std::string CborReader::Text() { return std::string(Take(Head(3))); }
std::string CborReader::Bytes() { return std::string(Take(Head(2))); }
uint64_t CborReader::ArrayHeader() { return Head(4); }

namespace {
// IEEE 754 half precision to double (RFC 8949, appendix D).
double HalfToDouble(uint16_t h) {
  // For 0x3c00, exp is 15 and mant 0, so the result is 1024 * 2^-10 = 1. The 1024 is the implicit
  // leading bit, which numbers with exp 0 lack.
  const int exp = (h >> 10) & 0x1f, mant = h & 0x3ff;
  double v;
  if (exp == 0)
    v = std::ldexp(mant, -24);
  else if (exp != 31)
    v = std::ldexp(mant + 1024, exp - 25);
  else
    v = mant == 0 ? INFINITY : NAN;
  return (h & 0x8000) ? -v : v;
}
}  // namespace

double CborReader::Double() {
  const CborType t = Peek();
  // Integers are accepted as numbers too, within the range of Int; beyond 2^53 they may be
  // rounded.
  if (t == CborType::UInt || t == CborType::NegInt) return static_cast<double>(Int());
  if (t != CborType::Simple) Fail("a number was expected");
  const uint8_t first = Byte();
  const uint64_t bits = Argument(first & 0x1f);
  switch (first & 0x1f) {
    case 25: return HalfToDouble(static_cast<uint16_t>(bits));
    case 26: {
      const auto b32 = static_cast<uint32_t>(bits);
      float f;
      std::memcpy(&f, &b32, sizeof f);
      return f;
    }
    case 27: {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
  // Reached by simple values such as true or null, which share major type 7 with the floats.
  Fail("a number was expected");
}

bool CborReader::Bool() {
  const uint8_t b = Byte();
  if (b == 0xf5) return true;
  if (b == 0xf4) return false;
  // Steps back so that the message gives the position of the offending byte.
  --pos_;
  Fail("true or false was expected");
}

bool CborReader::IsNull() const {
  return pos_ < data_.size() && static_cast<uint8_t>(data_[pos_]) == 0xf6;
}

void CborReader::Skip() {
  if (pos_ >= data_.size()) Fail("unexpected end");
  const uint8_t first = Byte();
  const int major = first >> 5, info = first & 0x1f;
  if (major == 7) {  // simple values and floats: only their argument follows
    Argument(info);
    return;
  }
  // What n means depends on the type: a byte length for strings, a count of items for arrays, of
  // key and value pairs for maps, the tag number for tags.
  const uint64_t n = Argument(info);
  switch (major) {
    case 2:
    case 3: Take(n); break;
    case 4:
      for (uint64_t i = 0; i < n; ++i) Skip();
      break;
    case 5:
      for (uint64_t i = 0; i < 2 * n; ++i) Skip();
      break;
    // A tag is followed by the one item it applies to, which is skipped with it.
    case 6: Skip(); break;
    default: break;  // integers: the argument was all
  }
}
