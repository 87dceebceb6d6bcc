// Paths between Qt's strings and std::filesystem, for every file name of
// any language.
#pragma once

#include <QString>
#include <filesystem>

inline QString QPath(const std::filesystem::path& p) {
  return QString::fromStdU16String(p.u16string());
}
inline std::filesystem::path PathOfQ(const QString& s) {
  return std::filesystem::path(s.toStdU16String());
}
