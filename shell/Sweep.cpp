/*
 * Does the text and file work behind sweeps and fold curves, without any window. A sweep's values
 * are parsed from one line, a constant's name is turned into an index, and that index picks the
 * value to overwrite in a model file. A separate folder can be filled so that a run there leaves
 * the working folder alone. The fold table is read back by walking its lines in order, where the
 * counts in the section titles say how many rows follow.
 */
#include "shell/Sweep.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"
#include "shell/Workspace.h"

namespace fs = std::filesystem;

namespace {

std::string Trim(std::string t) {
  const auto a = t.find_first_not_of(" \t\r\n");
  // Text of blanks alone must leave here, as substr would throw for a start of npos.
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

bool Finite(const std::string& token, double& x) { return ParseReal(Trim(token), x) && std::isfinite(x); }

// The last whole number of line (the count that ends a section's title).
int TrailingCount(const std::string& line) {
  // Gives -1 when the last word is no whole number, so callers take a negative result as a missing
  // count.
  const auto tokens = Words(line);
  int32_t n = -1;
  return !tokens.empty() && ParseInteger(tokens.back(), n) ? n : -1;
}

// A table row "001  v1  v2 ...": its values after the label, up to count.
bool Row(const std::string& line, std::size_t count, std::vector<double>& row) {
  const auto tokens = Words(line);
  // Words beyond count are ignored, which lets a row end in a cell that is not among the columns.
  if (tokens.size() < count + 1) return false;
  row.assign(count, 0);
  for (std::size_t k = 0; k < count; ++k)
    if (!Finite(tokens[k + 1], row[k])) return false;
  return true;
}

}  // namespace

bool ParseSweepValues(const std::string& text, std::vector<double>& values, std::string& error) {
  values.clear();
  const std::string t = Trim(text);
  // The range form is tried first, and its colon is sought only after the dots. "0.2..0.6:5"
  // splits into 0.2, 0.6 and 5.
  const auto dots = t.find("..");
  if (dots != std::string::npos) {
    const auto colon = t.find(':', dots);
    double low = 0, high = 0;
    int32_t n = 0;
    if (colon == std::string::npos || !Finite(t.substr(0, dots), low) ||
        !Finite(t.substr(dots + 2, colon - dots - 2), high) || !ParseInteger(Trim(t.substr(colon + 1)), n) ||
        n < 2) {
      error = "The values are LOW..HIGH:N with N of 2 or more (for example 0.2..0.6:5), not '" + t + "'";
      return false;
    }
    // The last value is high itself, so rounding cannot miss the end; n >= 2 keeps the divisor
    // above 0. For 0.2..0.6:5 the step is 0.4 / 4 = 0.1.
    for (int k = 0; k < n; ++k) values.push_back(k == n - 1 ? high : low + k * (high - low) / (n - 1));
    return true;
  }
  // Commas between the values, or blanks when there is no comma.
  std::vector<std::string> pieces;
  if (t.find(',') == std::string::npos) {
    pieces = Words(t);
  } else {
    // getline gives no empty piece after a final comma. The added one makes "0.2," yield "0.2" and
    // "", so the missing value is reported and not silently dropped.
    std::istringstream in(t + ",");
    for (std::string piece; std::getline(in, piece, ',');) pieces.push_back(Trim(piece));
  }
  if (pieces.empty()) {
    error = "The values are numbers separated by commas (for example 0.2, 0.3, 0.4)";
    return false;
  }
  for (const std::string& piece : pieces) {
    double x = 0;
    if (!Finite(piece, x)) {
      error = piece.empty() ? "An empty value between two commas in '" + t + "'" : "'" + piece + "' is not a number";
      // Drops the values already taken, so that a failed parse leaves an empty list.
      values.clear();
      return false;
    }
    values.push_back(x);
  }
  return true;
}

int ConstantIndex(const std::string& name) {
  std::string t;
  for (char c : name)
    if (c != ' ' && c != '\t') t += c;
  // "SPar[ 12 ]" has become "SPar[12]" by now, 8 characters, of which the 2 from position 5 are
  // kept. "SPar[]" is too short to be stripped and ends as -1.
  if (t.size() > 6 && t.compare(0, 5, "SPar[") == 0 && t.back() == ']') t = t.substr(5, t.size() - 6);
  int32_t i = -1;
  return !t.empty() && ParseInteger(t, i) && i >= 0 ? i : -1;
}

void SetModelConstant(const fs::path& modelDat, int index, double value) {
  // The bytes are edited undecoded, so text in any code page around the value survives.
  std::string bytes = ReadFileBytes(modelDat, modelDat.string());
  std::size_t pos = 0;
  auto nextLine = [&] {
    const auto nl = bytes.find('\n', pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
  };
  nextLine();
  nextLine();
  for (int k = 0;; ++k) {
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) <= 32) ++pos;
    // k is the number of values passed so far, which is the count the message needs. A negative
    // index never matches and ends here too.
    if (pos >= bytes.size())
      throw VexaError(modelDat.string() + ": SPar[" + std::to_string(index) + "] cannot be set, the file holds only " +
                          std::to_string(k) + " values",
                      modelDat.string());
    // The comparison is made on unsigned char: with a signed char, bytes from 128 up would be
    // negative and count as blanks.
    std::size_t end = pos;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) > 32) ++end;
    if (k == index) {
      char token[40];
      std::snprintf(token, sizeof token, "%.17g", value);
      // The new number may be longer or shorter than the old one; the rest of the line moves along
      // unchanged.
      bytes.replace(pos, end - pos, token);
      break;
    }
    // Whatever follows the value on its line is skipped, so a remark there is not counted as a
    // value.
    pos = end;
    nextLine();
  }
  WriteFileReplacing(modelDat, bytes, modelDat.string(), Flush::None);
}

void CopyTaskForRun(const fs::path& workDir, const std::string& task, const fs::path& destination) {
  std::error_code ec;
  fs::create_directories(destination / task, ec);
  if (ec) throw VexaError("Cannot make the folder " + (destination / task).string() + ": " + ec.message());
  auto copy = [](const fs::path& from, const fs::path& to) {
    std::error_code e;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, e);
    if (e) throw VexaError("Cannot copy " + from.string() + " to " + to.string() + ": " + e.message(), from.string());
  };
  // A missing Global.dat is no error, unlike a data file that cannot be copied.
  if (fs::is_regular_file(workDir / "Global.dat")) copy(workDir / "Global.dat", destination / "Global.dat");
  // If the folder cannot be opened, ec is set and the loop makes no pass; the test after it raises
  // the error.
  for (const auto& entry : fs::directory_iterator(workDir / task, ec))
    if (entry.is_regular_file()) copy(entry.path(), destination / task / entry.path().filename());
  if (ec) throw VexaError("Cannot read the folder " + (workDir / task).string() + ": " + ec.message());
  for (const char* name : DataFiles) {
    // The working copy goes before the task's own, so edits not yet written back to the task take
    // part in the run.
    const fs::path working = workDir / name;
    CopyDataFile(fs::exists(working) ? working : workDir / task / name, destination / name, name, Flush::None);
  }
}

bool ReadFoldTable(const fs::path& file, FoldTable& table, std::string& error) {
  table = {};
  std::string bytes;
  try {
    bytes = Cp1251ToUtf8(ReadFileBytes(file, file.string()));
  } catch (const VexaError& e) {
    error = e.what();
    return false;
  }
  const auto lines = TextLines(bytes);
  auto bad = [&](const std::string& what) {
    error = file.string() + ": " + what;
    return false;
  };
  // The header, the curve's title "... точек N", its heading, N rows, then
  // "Точки сборки: K", a heading when K > 0, K rows, then "Остановы: a b".
  if (lines.size() < 4) return bad("not a fold curve's table");
  const int n = TrailingCount(lines[1]);
  if (n < 0) return bad("no number of points in '" + lines[1] + "'");
  // Builds the column names without their padding: "_I_" becomes "I" and is dropped as the row
  // label, and "(I9,J9)" is dropped as it holds no single number.
  for (const std::string& cell : Words(lines[2])) {
    std::string name = cell;
    while (!name.empty() && name.front() == '_') name.erase(0, 1);
    while (!name.empty() && name.back() == '_') name.pop_back();
    if (name != "I" && cell != "(I9,J9)") table.columns.push_back(name);
  }
  if (table.columns.size() < 2) return bad("the heading '" + lines[2] + "' names no columns");
  std::size_t at = 3;
  // Reads count rows from at on and leaves at on the line after them, or on the row that failed.
  auto rows = [&](int count, std::vector<std::vector<double>>& into) {
    for (int k = 0; k < count; ++k, ++at) {
      std::vector<double> row;
      if (at >= lines.size() || !Row(lines[at], table.columns.size(), row)) return false;
      into.push_back(row);
    }
    return true;
  };
  // The rows begin at index 3, so a failure there is reported as row 1.
  if (!rows(n, table.points)) return bad("the curve's row " + std::to_string(at - 2) + " does not read");
  const int cusps = at < lines.size() ? TrailingCount(lines[at]) : -1;
  if (cusps < 0) return bad("no count of cusps after the curve");
  // Passes the title, and the heading too, which is there only when cusps follow.
  at += cusps > 0 ? 2 : 1;
  if (!rows(cusps, table.cusps)) return bad("a cusp's row does not read");
  // "Точки поворота при NAME = X: K", its heading and K rows, before the
  // stop codes "Остановы: a b".
  const int crossings = at < lines.size() && Words(lines[at]).size() > 3 ? TrailingCount(lines[at]) : -1;
  // The stop codes' line has just three words and so gives -1 above; otherwise its second code
  // would be taken for a count of rows. at then stays on it for the search below.
  if (crossings > 0) {
    at += 2;
    if (!rows(crossings, table.crossings)) return bad("a row of the turning points at the value does not read");
  }
  // Looks for a line of three words ending in two integers. If there is none, both codes stay 0
  // and the table still counts as read.
  for (; at < lines.size(); ++at) {
    const auto tokens = Words(lines[at]);
    int32_t a = 0, b = 0;
    if (tokens.size() == 3 && ParseInteger(tokens[1], a) && ParseInteger(tokens[2], b)) {
      table.ISTOP[0] = a, table.ISTOP[1] = b;
      break;
    }
  }
  return true;
}
