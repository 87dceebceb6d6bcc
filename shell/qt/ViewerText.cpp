/*
 * Turns a code-page-1251 file into a list of Unicode lines and back, going through UTF-8; line
 * ends are found in the raw bytes and are not part of the lines.
 */
#include "shell/qt/ViewerText.h"

#include <fstream>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"

QStringList LoadViewerLines(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file, file.string());

  QStringList lines;
  std::size_t start = 0;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines << QString::fromStdString(Cp1251ToUtf8(std::string_view(bytes).substr(start, i - start)));
    // Takes CR LF as one end; otherwise "a\r\nb" would give an empty line between a and b.
    if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << QString::fromStdString(Cp1251ToUtf8(std::string_view(bytes).substr(start)));
  return lines;
}

void SaveViewerLines(const std::filesystem::path& file, const QStringList& lines) {
  std::string bytes;
  for (const QString& line : lines) {
    bytes += Utf8ToCp1251(line.toStdString());
    bytes += "\r\n";
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw VexaError("Cannot create file " + file.string(), file.filename().string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may fail only when they are flushed.
  if (!out) throw VexaError("Cannot write file " + file.string(), file.filename().string());
}
