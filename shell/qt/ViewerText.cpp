/*
 * Splits a file's bytes into lines of text and joins them back, converting code page 1251; the
 * line ends found on loading must be handed to saving to keep the file's form.
 */
#include "shell/qt/ViewerText.h"

#include <fstream>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"

ViewerFile LoadViewerFile(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file, file.string());

  ViewerFile text;
  bool found = false;
  std::size_t start = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    text.lines << QString::fromStdString(Cp1251ToUtf8(std::string_view(bytes).substr(start, i - start)));
    // CR LF is one break: in "a\r\nb" the CR at 1 moves start to 3, so no empty line appears.
    const bool crlf = bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n';
    if (!found) text.ends.lineEnd = crlf ? "\r\n" : std::string(1, bytes[i]);
    found = true;
    if (crlf) ++i;
    start = i + 1;
  }
  if (start < n) text.lines << QString::fromStdString(Cp1251ToUtf8(std::string_view(bytes).substr(start)));
  // "a\nb" leaves start 2 below n 3, so last is false.
  text.ends.last = n == 0 || start == n;
  return text;
}

void SaveViewerLines(const std::filesystem::path& file, const QStringList& lines, const LineEnds& ends) {
  std::string bytes;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    bytes += Utf8ToCp1251(lines[i].toStdString());
    if (i + 1 < lines.size() || ends.last) bytes += ends.lineEnd;
  }
  // Opening empties the file, so the bytes are complete before it.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw VexaError("Cannot create file " + file.string(), file.filename().string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check after it also catches late write errors.
  out.close();
  if (!out) throw VexaError("Cannot write file " + file.string(), file.filename().string());
}
