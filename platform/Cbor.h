// A small CBOR (RFC 8949) encoder and decoder for the worker's messages: the
// items they use are unsigned and negative integers, text and byte strings,
// definite-length arrays, doubles and the simple values false, true, null.
// Every item is written in its shortest head (preferred serialisation), so
// Qt's QCborStreamReader reads what CborWriter writes and the other way round
// for these items.
//
//   CborWriter w;  w.Array(2); w.UInt(7); w.Text("Jacob");  -> w.Bytes()
//   CborReader r(bytes);  r.ArrayHeader() == 2; r.UInt() == 7; r.Text() == "Jacob"
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A malformed or unexpected item; carries the byte offset in its message.
struct CborError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CborWriter {
 public:
  void UInt(uint64_t v) { Head(0, v); }
  // Major type 0 for v >= 0, else 1 with -1 - v.
  void Int(int64_t v);
  void Text(std::string_view s);
  void Bytes(std::string_view s);
  void Array(uint64_t n) { Head(4, n); }
  void Double(double v);
  void Bool(bool v) { out_.push_back(static_cast<char>(v ? 0xf5 : 0xf4)); }
  void Null() { out_.push_back(static_cast<char>(0xf6)); }

  const std::string& Data() const { return out_; }
  std::string Take() { return std::move(out_); }
  void Clear() { out_.clear(); }
  std::size_t Size() const { return out_.size(); }

 private:
  void Head(int major, uint64_t v);  // major type and argument, shortest form
  std::string out_;
};

enum class CborType { UInt, NegInt, Bytes, Text, Array, Map, Tag, Simple, End };

class CborReader {
 public:
  explicit CborReader(std::string_view data) : data_(data) {}

  CborType Peek() const;
  bool AtEnd() const { return pos_ >= data_.size(); }
  std::size_t Position() const { return pos_; }
  uint64_t UInt();
  int64_t Int();  // major type 0 or 1 within int64
  std::string Text();
  std::string Bytes();
  uint64_t ArrayHeader();
  double Double();  // a float (half, single, double) or an integer
  bool Bool();
  bool IsNull() const;
  // Skips one whole item (with its contents).
  void Skip();

 private:
  uint64_t Head(int expectedMajor);      // reads a head of that major type
  uint64_t Argument(int info);           // the argument after the initial byte
  uint8_t Byte();
  std::string_view Take(uint64_t n);
  [[noreturn]] void Fail(const std::string& what) const;

  std::string_view data_;
  std::size_t pos_ = 0;
};
