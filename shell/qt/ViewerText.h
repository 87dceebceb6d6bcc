// The text viewer's files: the lines of a code-page-1251 file and back.
// A line ends with CR LF, LF or a lone CR. Saving keeps the file's own form:
// every line ends as the file's first line did (CR LF for a file without a
// line break), and the last line ends with it only where the file's did.
// So a file comes back byte for byte when its line ends are all alike.
#pragma once

#include <QStringList>
#include <filesystem>
#include <string>

// How a file's lines end.
struct LineEnds {
  std::string lineEnd = "\r\n";  // "\r\n", "\n" or "\r"
  bool last = true;              // the last line ends with lineEnd too
};

struct ViewerFile {
  QStringList lines;
  LineEnds ends;
};

// The lines of the file and how they end. Raises VexaError when it cannot
// be read.
ViewerFile LoadViewerFile(const std::filesystem::path& file);

// Writes the lines, ending them as ends says, replacing the file. Raises
// VexaError when it cannot be written.
void SaveViewerLines(const std::filesystem::path& file, const QStringList& lines,
                     const LineEnds& ends = {});
