// The text-file layer: reading task files value by value, and writing result
// files in code page 1251 with CRLF line ends. Texts in memory are UTF-8.
//
// Reading rules (every value is followed by skipping the rest of its line):
//  - integer: skip characters with code <= 32 (blank lines included), take the
//    token up to the next character <= 32 (at most 32 characters), convert it
//    as a signed 32-bit decimal; at the end of the file the value is 0;
//  - real: the same with tokens of at most 64 characters, always with the
//    decimal point, whatever the locale;
//  - text of at most n characters: the first n characters of the current line,
//    nothing skipped before it; at the end of the file the text is empty;
//  - skipping k lines moves to the start of the k-th following line.
// A line ends with LF, CR LF or a lone CR; a character with code 26 ends the
// file. An invalid token raises VexaError("Invalid numeric input ...") naming
// the file, the line and the token.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How the reader took a line of its file: searched for a number (blank lines
// before it and the number's own line), or by its place (a skipped line, a
// text value), where the line's position and every character count.
enum class LineUse : unsigned char { Searched, Skipped, Text };

class TextReader {
 public:
  // Reads path whole (ReadFileBytes: a regular file of at most 64 MiB); name
  // is how messages call the file (usually its bare name). Raises
  // VexaError("File not found: name") when it does not exist, and VexaError
  // with the reason when it cannot be read.
  TextReader(const std::filesystem::path& path, std::string name);

  int32_t ReadInteger();
  double ReadReal();
  std::string ReadText(int n);  // UTF-8, at most n characters
  void SkipLines(int k);

  bool AtEnd() const { return pos_ >= data_.size(); }
  // Line (1-based) on which the last value read stood.
  int LastLine() const { return lastLine_; }
  const std::string& Name() const { return name_; }

  // Reads bytes as if they were a file called name.
  static TextReader FromBytes(std::string bytes, std::string name);

  // From now on records how each line is taken (Uses()).
  void TrackLineUse() { track_ = true; }
  // Element l-1: the use of line l; lines not reached are Searched.
  const std::vector<LineUse>& Uses() const { return uses_; }
  // Skips the next token and the rest of its line, as reading a number does,
  // without converting it.
  void SkipValue();

 private:
  TextReader() = default;
  void Use(LineUse use);
  std::string_view Token(std::size_t maxLength);  // a view into data_
  void SkipRestOfLine();
  bool AtLineBreak() const;
  void SkipLineBreak();
  // A line as the result files write a real (FormatReal's 23 characters,
  // then the line break), at the reading position: read as ReadReal reads it
  // (token, value, lines counted); false, and nothing read, for any other.
  bool ReadRealLine(double& value);
  [[noreturn]] void Invalid(std::string_view token, const char* expected) const;

  std::string name_;
  std::string data_;  // the file's bytes up to the first code 26
  std::size_t pos_ = 0;
  int line_ = 1;
  int lastLine_ = 0;
  bool track_ = false;
  std::vector<LineUse> uses_;
};

// A result file being written. Texts arrive in UTF-8 and are stored in code
// page 1251; the bytes collect in a buffer of the writer and go to the file
// when it grows large, at Flush and at Close.
//
// Rewrite starts the file's contents anew without reopening it: the writer
// goes back to the start, and the next Flush or Close cuts the file to what
// was written since, so that the file then holds exactly the new contents
// (the profile snapshot is rewritten so at every accepted point).
class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  TextWriter(TextWriter&& other) noexcept { Take(other); }
  TextWriter& operator=(TextWriter&& other) noexcept {
    if (this != &other) {
      CloseQuietly();
      Take(other);
    }
    return *this;
  }
  ~TextWriter();

  // Creates or empties the file (a symbolic link of that name is replaced by
  // a regular file, never followed); name is how messages call it.
  void Open(const std::filesystem::path& path, std::string name);
  // Opens the existing file to write at its end (a symbolic link of that
  // name is refused); what is there stays.
  void Append(const std::filesystem::path& path, std::string name);
  // Writes from the start of the file again; the next Flush or Close cuts
  // off whatever of the old contents lies beyond the new ones.
  void Rewrite();
  void Write(std::string_view utf8);
  void WriteLine(std::string_view utf8 = {});
  // WriteLine for a text that is ASCII by its making (numbers, row labels,
  // blanks), which is the same in code page 1251 and is stored as it stands.
  void WriteAsciiLine(std::string_view ascii);
  // Hands everything written so far to the operating system, so that a record
  // survives a later crash of the process.
  void Flush();
  // Everything written since the file's start (the current contents when
  // written with Rewrite), handed to the file first and read back from it
  // (ReadOpenFile); raises VexaError when it cannot be written or read.
  std::string ReadBack();
  // Closes the file; raises VexaError when the last data could not be written.
  void Close();
  // Closes without raising (for clean-up after another error).
  void CloseQuietly() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const char* what) const;
  void Take(TextWriter& other) noexcept;
  bool Drain() noexcept;  // buffer -> file; false on a write error
  bool Cut() noexcept;    // file length -> position, when the file is longer

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::string name_;
  std::string buffer_;          // code-page bytes not yet handed to the file
  std::uint64_t position_ = 0;  // bytes handed to the file since its start
  std::uint64_t length_ = 0;    // the file's length as last handed or cut
};

// A real in the 23-character free format: a blank or a minus sign, one digit,
// the point, 14 digits, E, the exponent's sign, four exponent digits
// (1 -> " 1.00000000000000E+0000", -0.025 -> "-2.50000000000000E-0002").
std::string FormatReal(double x);
// FormatReal(x) appended to out.
void AppendFormatReal(std::string& out, double x);

// Parses a whole token as a real with the decimal point ("1.5", "-2", "1E-6",
// "0.25e+3"); false when it is not one.
bool ParseReal(std::string_view token, double& value);
// Parses a whole token as a signed 32-bit decimal integer.
bool ParseInteger(std::string_view token, int32_t& value);

// The lines of text without their CR LF or LF ends.
std::vector<std::string> TextLines(const std::string& text);
// The words of line: its runs of characters other than blanks, tabs and
// line ends.
std::vector<std::string> Words(const std::string& line);
// Raises the VexaError "<prefix><file>, line <line>: <what>" (", line" left
// out for line 0) with the file's bare name and the line.
[[noreturn]] void FailInFile(const std::filesystem::path& file, int line, const std::string& what,
                             const std::string& prefix = {});
