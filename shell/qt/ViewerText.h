// The text viewer's files: the lines of a code-page-1251 file and back.
// A line ends with CR LF, LF or a lone CR; saving ends every line with CR LF,
// so a file with CR LF line ends comes back byte for byte.
#pragma once

#include <QStringList>
#include <filesystem>

// The lines of the file. Raises VexaError when it cannot be read.
QStringList LoadViewerLines(const std::filesystem::path& file);

// Writes the lines, each followed by CR LF, replacing the file. Raises
// VexaError when it cannot be written.
void SaveViewerLines(const std::filesystem::path& file, const QStringList& lines);
