#include "platform/TextFile.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"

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
  while (pos_ < data_.size() && !AtLineBreak()) ++pos_;
  if (pos_ < data_.size()) SkipLineBreak();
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

std::string TextReader::Token(std::size_t maxLength) {
  while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) <= 32) {
    if (AtLineBreak())
      SkipLineBreak();
    else
      ++pos_;
  }
  lastLine_ = line_;
  const std::size_t start = pos_;
  while (pos_ < data_.size() && pos_ - start < maxLength &&
         static_cast<unsigned char>(data_[pos_]) > 32)
    ++pos_;
  return data_.substr(start, pos_ - start);
}

void TextReader::Invalid(const std::string& token, const char* expected) const {
  throw VexaError("Invalid numeric input in " + name_ + ", line " + std::to_string(lastLine_) +
                      ": '" + Cp1251ToUtf8(token) + "' is not " + expected,
                  name_, lastLine_, Cp1251ToUtf8(token));
}

int32_t TextReader::ReadInteger() {
  const std::string token = Token(32);
  int32_t value = 0;
  if (!token.empty() && !ParseInteger(token, value)) Invalid(token, "an integer");
  SkipRestOfLine();
  return value;
}

double TextReader::ReadReal() {
  const std::string token = Token(64);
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
  // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
  for (char c : token)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
          c == '+' || c == '-'))
      return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value,
                                         std::chars_format::general);
  return ec == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// ---------------------------------------------------------------- writing --

TextWriter::~TextWriter() { CloseQuietly(); }

void TextWriter::Fail(const char* what) const {
  throw VexaError(std::string(what) + " " + name_ + ": " + std::strerror(errno), name_);
}

void TextWriter::Open(const std::filesystem::path& path, std::string name) {
  CloseQuietly();
  path_ = path;
  name_ = std::move(name);
  file_ = OpenForWriting(path_, name_);
}

void TextWriter::Rewrite() {
  CloseQuietly();
  file_ = OpenForWriting(path_, name_);
}

void TextWriter::Write(std::string_view utf8) {
  if (!file_) throw VexaError("File not open: " + name_, name_);
  const std::string bytes = Utf8ToCp1251(utf8);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("Cannot write file");
}

void TextWriter::WriteLine(std::string_view utf8) {
  Write(utf8);
  Write("\r\n");
}

void TextWriter::Flush() {
  if (file_ && std::fflush(file_) != 0) Fail("Cannot write file");
}

void TextWriter::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Fail("Cannot close file");
}

void TextWriter::CloseQuietly() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::string FormatReal(double x) {
  if (!std::isfinite(x)) {
    const std::string word = std::isnan(x) ? "Nan" : (x > 0 ? "+Inf" : "-Inf");
    return std::string(23 - word.size(), ' ') + word;
  }
  // d.ddddddddddddddE+XXXX, written without the C library's locale (a comma
  // locale must never change the files).
  char buffer[40];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                       std::chars_format::scientific, 14);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  const char sign = text[e + 1];
  std::string digits = text.substr(e + 2);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return std::string(1, x < 0 ? '-' : ' ') + mantissa + "E" + sign + digits;
}
