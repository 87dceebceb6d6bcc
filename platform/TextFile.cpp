#include "platform/TextFile.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

// ---------------------------------------------------------------- reading --

TextReader::TextReader(const std::filesystem::path& path, std::string name)
    : name_(std::move(name)) {
  data_ = ReadFileBytes(path, name_);
  if (const auto eof = data_.find('\x1A'); eof != std::string::npos) data_.resize(eof);
}

TextReader TextReader::FromBytes(std::string bytes, std::string name) {
  TextReader r;
  r.name_ = std::move(name);
  r.data_ = std::move(bytes);
  if (const auto eof = r.data_.find('\x1A'); eof != std::string::npos) r.data_.resize(eof);
  return r;
}

void TextReader::Use(LineUse use) {
  if (!track_ || pos_ >= data_.size()) return;
  if (uses_.size() < static_cast<std::size_t>(line_)) uses_.resize(line_, LineUse::Searched);
  uses_[line_ - 1] = use;
}

bool TextReader::AtLineBreak() const {
  return pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r');
}

void TextReader::SkipLineBreak() {
  if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

void TextReader::SkipRestOfLine() {
  const char* const data = data_.data();
  const std::size_t size = data_.size();
  std::size_t pos = pos_;
  while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
  pos_ = pos;
  if (pos < size) SkipLineBreak();
}

void TextReader::SkipLines(int k) {
  for (int i = 0; i < k && pos_ < data_.size(); ++i) {
    Use(LineUse::Skipped);
    SkipRestOfLine();
  }
}

void TextReader::SkipValue() {
  Token(64);
  SkipRestOfLine();
}

namespace {
// The first position from pos on below stop whose character is <= 32, or
// stop: eight characters at a time in one 64-bit word w (lowest byte first),
// where (w - 0x21 in every byte) & ~w has its top bit set in the lowest byte
// below 0x21 (no borrow reaches it from the bytes before it, which are
// >= 0x21), and in no byte before it (b - 0x21 has the top bit only for
// b >= 0xA1, whose ~b has not).
std::size_t TokenEnd(const char* data, std::size_t pos, std::size_t stop) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; stop - pos >= 8; pos += 8) {
      std::uint64_t w;
      std::memcpy(&w, data + pos, sizeof w);
      if (const std::uint64_t low = (w - 0x2121212121212121) & ~w & 0x8080808080808080)
        return pos + static_cast<std::size_t>(std::countr_zero(low) / 8);
    }
  }
  while (pos < stop && static_cast<unsigned char>(data[pos]) > 32) ++pos;
  return pos;
}
}  // namespace

std::string_view TextReader::Token(std::size_t maxLength) {
  // The scans keep the position in a local (a member would be stored and
  // the string's bounds loaded again at every character).
  const char* const data = data_.data();
  const std::size_t size = data_.size();
  std::size_t pos = pos_;
  while (pos < size && static_cast<unsigned char>(data[pos]) <= 32) {
    if (data[pos] == '\n' || data[pos] == '\r') {
      pos_ = pos;
      SkipLineBreak();
      pos = pos_;
    } else {
      ++pos;
    }
  }
  lastLine_ = line_;
  const std::size_t start = pos;
  const std::size_t stop = size - start > maxLength ? start + maxLength : size;
  pos = TokenEnd(data, pos, stop);
  pos_ = pos;
  return std::string_view(data + start, pos - start);
}

void TextReader::Invalid(std::string_view token, const char* expected) const {
  throw VexaError("Invalid numeric input in " + name_ + ", line " + std::to_string(lastLine_) +
                      ": '" + Cp1251ToUtf8(token) + "' is not " + expected,
                  name_, lastLine_, Cp1251ToUtf8(token));
}

int32_t TextReader::ReadInteger() {
  const std::string_view token = Token(32);
  int32_t value = 0;
  if (!token.empty() && !ParseInteger(token, value)) Invalid(token, "an integer");
  SkipRestOfLine();
  return value;
}

bool TextReader::ReadRealLine(double& value) {
  constexpr std::size_t kWidth = 23;  // FormatReal's
  const char* const p = data_.data() + pos_;
  if (data_.size() - pos_ <= kWidth || (p[0] != ' ' && p[0] != '-') ||
      (p[kWidth] != '\r' && p[kWidth] != '\n'))
    return false;
  // The token Token would give: after the blank, or from the minus sign on.
  const bool minus = p[0] == '-';
  if (!ParseDecimalFast(std::string_view(p + (minus ? 0 : 1), minus ? kWidth : kWidth - 1), value))
    return false;
  lastLine_ = line_;
  pos_ += kWidth;
  SkipLineBreak();
  return true;
}

double TextReader::ReadReal() {
  if (double value = 0; ReadRealLine(value)) return value;
  const std::string_view token = Token(64);
  double value = 0;
  if (!token.empty() && !ParseReal(token, value)) Invalid(token, "a real number");
  SkipRestOfLine();
  return value;
}

std::string TextReader::ReadText(int n) {
  Use(LineUse::Text);
  lastLine_ = line_;
  const std::size_t start = pos_;
  while (pos_ < data_.size() && !AtLineBreak()) ++pos_;
  const std::size_t length = pos_ - start;
  std::string text = data_.substr(start, std::min<std::size_t>(length, n > 0 ? n : 0));
  if (pos_ < data_.size()) SkipLineBreak();
  return Cp1251ToUtf8(text);
}

namespace {
// Drops the one leading '+' a number may have; false when another sign follows.
bool DropPlus(std::string_view& token) {
  if (token.empty() || token.front() != '+') return true;
  token.remove_prefix(1);
  return token.empty() || (token.front() != '+' && token.front() != '-');
}
}  // namespace

bool ParseInteger(std::string_view token, int32_t& value) {
  if (!DropPlus(token) || token.empty()) return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && end == token.data() + token.size();
}

bool ParseReal(std::string_view token, double& value) {
  if (!DropPlus(token) || token.empty()) return false;
  // Most numbers (all that FormatReal writes for 1E-8 <= |x| < 1E+37 and 0)
  // take the exact fast path; its forms are a part of those read below.
  if (ParseDecimalFast(token, value)) return true;
  // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
  for (char c : token)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value,
                                         std::chars_format::general);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// ---------------------------------------------------------------- writing --

namespace {

constexpr std::size_t kDrainSize = 1 << 16;  // buffered bytes that go to the file at once

// Cuts the open file f to length bytes (its stdio buffer already flushed).
bool ResizeOpenFile(std::FILE* f, std::uint64_t length) {
#ifdef _WIN32
  return _chsize_s(_fileno(f), static_cast<__int64>(length)) == 0;
#else
  return ftruncate(fileno(f), static_cast<off_t>(length)) == 0;
#endif
}

}  // namespace

TextWriter::~TextWriter() { CloseQuietly(); }

void TextWriter::Fail(const char* what) const {
  throw VexaError(std::string(what) + " " + name_ + ": " + std::strerror(errno), name_);
}

void TextWriter::Take(TextWriter& other) noexcept {
  file_ = std::exchange(other.file_, nullptr);
  path_ = std::move(other.path_);
  name_ = std::move(other.name_);
  buffer_ = std::move(other.buffer_);
  other.buffer_.clear();
  position_ = std::exchange(other.position_, 0);
  length_ = std::exchange(other.length_, 0);
}

void TextWriter::Open(const std::filesystem::path& path, std::string name) {
  CloseQuietly();
  path_ = path;
  name_ = std::move(name);
  file_ = OpenForWriting(path_, name_);
  // Writes go out as this writer drains its buffer: whole records, one
  // system call each.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

void TextWriter::Append(const std::filesystem::path& path, std::string name) {
  CloseQuietly();
  std::FILE* f = OpenForAppending(path, name);
  std::setvbuf(f, nullptr, _IONBF, 0);
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    throw VexaError("Cannot write file " + name, name);
  }
  file_ = f;
  path_ = path;
  name_ = std::move(name);
  position_ = length_ = static_cast<std::uint64_t>(std::ftell(f));
}

bool TextWriter::Drain() noexcept {
  if (buffer_.empty()) return true;
  const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  position_ += buffer_.size();
  length_ = std::max(length_, position_);
  buffer_.clear();
  return ok;
}

bool TextWriter::Cut() noexcept {
  if (position_ >= length_) return true;
  if (std::fflush(file_) != 0 || !ResizeOpenFile(file_, position_)) return false;
  length_ = position_;
  return true;
}

void TextWriter::Rewrite() {
  if (!file_) throw VexaError("File not open: " + name_, name_);
  if (!Drain() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
    Fail("Cannot write file");
  position_ = 0;
}

void TextWriter::Write(std::string_view utf8) {
  if (!file_) throw VexaError("File not open: " + name_, name_);
  AppendCp1251(buffer_, utf8);
  if (buffer_.size() >= kDrainSize && !Drain()) Fail("Cannot write file");
}

void TextWriter::WriteLine(std::string_view utf8) {
  Write(utf8);
  buffer_ += "\r\n";
}

void TextWriter::WriteAsciiLine(std::string_view ascii) {
  if (!file_) throw VexaError("File not open: " + name_, name_);
  assert(std::none_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  buffer_.append(ascii);
  if (buffer_.size() >= kDrainSize && !Drain()) Fail("Cannot write file");
  buffer_ += "\r\n";
}

void TextWriter::Flush() {
  if (file_ && (!Drain() || !Cut() || std::fflush(file_) != 0)) Fail("Cannot write file");
}

std::string TextWriter::ReadBack() {
  if (!file_) throw VexaError("File not open: " + name_, name_);
  Flush();
  return ReadOpenFile(file_, position_, path_, name_);
}

void TextWriter::Close() {
  if (!file_) return;
  const bool written = Drain() && Cut();
  std::FILE* f = std::exchange(file_, nullptr);
  position_ = length_ = 0;
  if (!written) {
    std::fclose(f);
    Fail("Cannot write file");
  }
  if (std::fclose(f) != 0) Fail("Cannot close file");
}

void TextWriter::CloseQuietly() noexcept {
  if (file_) {
    Drain();
    Cut();
    std::fclose(file_);
  }
  file_ = nullptr;
  buffer_.clear();
  position_ = length_ = 0;
}

void AppendFormatReal(std::string& out, double x) {
  if (!std::isfinite(x)) {
    const std::string_view word = std::isnan(x) ? "Nan" : (x > 0 ? "+Inf" : "-Inf");
    out.append(23 - word.size(), ' ');
    out += word;
    return;
  }
  // d.ddddddddddddddE+XXXX, written without the C library's locale (a comma
  // locale must never change the files). ToCharsScientific gives to_chars's
  // d.dddde+XX(X) after the sign's place; the exponent then gets its four
  // digits.
  char text[40];
  const auto [end, ec] = ToCharsScientific(text + 1, text + sizeof text, std::fabs(x), 14);
  (void)ec;  // forty characters hold any double with 14 decimals
  text[0] = x < 0 ? '-' : ' ';
  text[17] = 'E';  // sign, d.dddddddddddddd, then e
  const auto digits = end - (text + 19);  // two or three
  text[22] = text[18 + digits];
  text[21] = text[17 + digits];
  text[20] = digits == 3 ? text[19] : '0';
  text[19] = '0';
  out.append(text, 23);
}

std::string FormatReal(double x) {
  std::string text;
  AppendFormatReal(text, x);
  return text;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(std::move(w));
  return words;
}

void FailInFile(const std::filesystem::path& file, int line, const std::string& what, const std::string& prefix) {
  throw VexaError(prefix + file.string() + (line > 0 ? ", line " + std::to_string(line) : std::string()) +
                      ": " + what,
                  file.filename().string(), line);
}
