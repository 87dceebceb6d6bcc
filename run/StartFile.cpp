#include "run/StartFile.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"
#include "report/Func.h"

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& what) {
  throw VexaError(file.string() + (line > 0 ? ", line " + std::to_string(line) : std::string()) +
                      ": " + what,
                  file.filename().string(), line);
}

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

// The value line "Решение при NAME = Q    (I9,J9)" into p.
void ReadValueLine(const std::filesystem::path& file, int lineNo, const std::string& line,
                   SavedPoint& p) {
  const auto eq = line.find(" = "), open = line.rfind('('), comma = line.rfind(',');
  const auto value = eq == std::string::npos || open == std::string::npos || open < eq
                         ? std::vector<std::string>()
                         : Tokens(line.substr(eq + 3, open - eq - 3));
  int32_t i9 = 0, j9 = 0;
  if (comma == std::string::npos || comma < open || value.empty() || !ParseReal(value[0], p.QMOD) ||
      !ParseInteger(line.substr(open + 1, comma - open - 1), i9) ||
      !ParseInteger(line.substr(comma + 1, line.find(')', comma) - comma - 1), j9))
    Fail(file, lineNo, "the value line '" + line + "' is not 'Решение при NAME = Q    (I9,J9)'");
  p.I9 = i9;
  p.J9 = j9;
}

// Cont_.rsl's form: " QSOLV = Q", " NDEL  = n", a heading, the n+1 nodes,
// a heading, then per node " I = i" and its NDIM values. Its one record
// holds QMOD (J9 = 0).
SavedPoint ReadContinuationData(const std::filesystem::path& file, const std::string& text, int k,
                                int NDIM, int Nmax) {
  if (k != 1) Fail(file, 0, "it holds 1 record, not number " + std::to_string(k));
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::size_t at = 1;  // after the header line
  auto value = [&](const char* what) {
    if (at >= lines.size()) Fail(file, static_cast<int>(at) + 1, std::string("missing ") + what);
    const auto eq = lines[at].find('=');
    const auto t = Tokens(eq == std::string::npos ? lines[at] : lines[at].substr(eq + 1));
    double x = 0;
    if (t.size() != 1 || !ParseReal(t[0], x))
      Fail(file, static_cast<int>(at) + 1, std::string("'") + lines[at] + "' is not " + what);
    ++at;
    return x;
  };
  SavedPoint p;
  p.QMOD = value("the value of QSOLV");
  const double n = value("NDEL");
  if (!(n >= 1 && n <= Nmax && n == std::floor(n)))
    Fail(file, static_cast<int>(at), "NDEL is not 1..Nmax = " + std::to_string(Nmax));
  p.Ndel = static_cast<int>(n);
  Resize(p.D, p.Ndel + 2);
  p.Y.Resize(p.Ndel + 2, NDIM + 1);
  ++at;  // " D(I), I = 1,NDEL+1"
  for (int i = 1; i <= p.Ndel + 1; ++i) {
    p.D[i] = value("a node");
    if (i > 1 && !(p.D[i] > p.D[i - 1])) Fail(file, static_cast<int>(at), "the mesh does not increase");
  }
  ++at;  // " Y(I,J), ..."
  for (int i = 1; i <= p.Ndel + 1; ++i) {
    ++at;  // " I = i"
    for (int j = 1; j <= NDIM; ++j) p.Y[i][j] = value("a value");
  }
  p.I9 = p.Ndel + 2;
  p.J9 = 0;
  return p;
}

}  // namespace

bool ParseStartOption(const std::string& text, std::filesystem::path& file, int& k,
                      std::string& why) {
  k = 1;
  std::string name = text;
  const auto colon = text.rfind(':');
  if (colon != std::string::npos && colon + 1 < text.size() &&
      text.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    int32_t v = 0;
    if (!ParseInteger(text.substr(colon + 1), v) || v < 1) {
      why = "K in '" + text + "' is not a positive integer";
      return false;
    }
    k = v;
    name = text.substr(0, colon);
  }
  if (name.empty()) {
    why = "no file in '" + text + "'";
    return false;
  }
  file = name;
  return true;
}

std::string ReadStartFile(const std::filesystem::path& file) {
  return Cp1251ToUtf8(ReadFileBytes(file, file.string()));
}

SavedPoint ReadSavedPoint(const std::filesystem::path& file, int k, int NDIM, int Nmax) {
  return ParseSavedPoint(ReadStartFile(file), file, k, NDIM, Nmax);
}

SavedPoint ParseSavedPoint(const std::string& text, const std::filesystem::path& file, int k,
                           int NDIM, int Nmax) {
  if (text.find("\n QSOLV = ") != std::string::npos)
    return ReadContinuationData(file, text, k, NDIM, Nmax);
  std::istringstream in(text);
  const std::string title = "Решение при ";
  SavedPoint p;
  std::vector<double> x;
  std::vector<std::vector<double>> y;
  std::vector<int> blockRows;
  int seen = 0, block = -1, lineNo = 0, valueLine = 0;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(title, 0) == 0) {
      if (inside) break;  // the next record
      if (++seen != k) continue;
      inside = true;
      valueLine = lineNo;
      ReadValueLine(file, lineNo, line, p);
      continue;
    }
    if (!inside) continue;
    if (line.rfind("_I_", 0) == 0) {
      ++block;
      blockRows.push_back(0);
      continue;
    }
    const auto t = Tokens(line);
    int32_t label = 0;
    if (block < 0 || t.size() < 2 || !ParseInteger(t[0], label)) continue;
    const int first = 4 * block, expected = std::min(4, NDIM - first);
    if (first >= NDIM || static_cast<int>(t.size()) - 2 != expected)
      Fail(file, lineNo, "the row '" + line + "' does not fit a task of " + std::to_string(NDIM) +
                             " components");
    const int rows = block == 0 ? static_cast<int>(x.size()) : blockRows[block];
    if (label != rows + 1 || (block > 0 && label > static_cast<int>(x.size())))
      Fail(file, lineNo, "the row '" + line + "' is out of order: node " +
                             std::to_string(rows + 1) + " expected");
    double node = 0;
    if (!ParseReal(t[1], node)) Fail(file, lineNo, "'" + t[1] + "' is not a number");
    if (block == 0) {
      if (!x.empty() && !(node > x.back()))
        Fail(file, lineNo, "the mesh does not increase at node " + std::to_string(label));
      x.push_back(node);
      y.emplace_back(NDIM, 0.0);
    }
    for (std::size_t c = 2; c < t.size(); ++c)
      if (!ParseReal(t[c], y[label - 1][first + c - 2]))
        Fail(file, lineNo, "'" + t[c] + "' is not a number");
    ++blockRows[block];
  }
  if (seen < k)
    Fail(file, 0, "it holds " + std::to_string(seen) + " record(s), not number " + std::to_string(k));
  const int nodes = static_cast<int>(x.size());
  if (nodes < 2 || (block + 1) * 4 < NDIM ||
      std::any_of(blockRows.begin(), blockRows.end(), [&](int r) { return r != nodes; }))
    Fail(file, valueLine, "record " + std::to_string(k) + " has no complete table of " +
                              std::to_string(NDIM) + " components");
  if (nodes - 1 > Nmax)
    Fail(file, valueLine, "its mesh of " + std::to_string(nodes - 1) +
                              " intervals exceeds Nmax = " + std::to_string(Nmax));
  if (p.J9 < 0 || p.J9 > NDIM || (p.J9 > 0 && (p.I9 < 1 || p.I9 > nodes)))
    Fail(file, valueLine, "the continuation unknown (" + std::to_string(p.I9) + "," +
                              std::to_string(p.J9) + ") is not a node value of the table");
  p.Ndel = nodes - 1;
  Resize(p.D, nodes + 1);
  p.Y.Resize(nodes + 1, NDIM + 1);
  for (int i = 1; i <= nodes; ++i) {
    p.D[i] = x[i - 1];
    for (int j = 1; j <= NDIM; ++j) p.Y[i][j] = y[i - 1][j - 1];
  }
  if (p.J9 == 0) p.I9 = p.Ndel + 2;
  return p;
}
