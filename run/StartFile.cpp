/*
 * Turns the text of an earlier result file into a SavedPoint. The option's text gives the file, K
 * and the list. The file's text is decoded once and then goes to one of three readers, chosen by
 * its content: a run record, continuation data or a table of the solution. The last two fill the
 * same 1-based arrays here, with slot 0 unused, and mark the parameter as the held quantity by J9
 * = 0 with I9 = Ndel + 2.
 */
#include "run/StartFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/FileIo.h"
#include "platform/TextFile.h"
#include "report/Func.h"
#include "report/SolutionRecord.h"

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, int line, const std::string& what) {
  FailInFile(file, line, what);
}

// Cont_.rsl's form: " QSOLV = Q", " NDEL  = n", a heading, the n+1 nodes,
// a heading, then per node " I = i" and its NDIM values. Its one record
// holds QMOD (J9 = 0).
SavedPoint ReadContinuationData(const std::filesystem::path& file, const std::string& text, int k,
                                int NDIM, int Nmax) {
  if (k != 1) Fail(file, 0, "it holds 1 record, not number " + std::to_string(k));
  const std::vector<std::string> lines = TextLines(text);
  // at counts from 0 but messages count lines from 1: before a read the line's number is at + 1,
  // and after value() has moved on it is at itself.
  std::size_t at = 1;  // after the header line
  auto value = [&](const char* what) {
    if (at >= lines.size()) Fail(file, static_cast<int>(at) + 1, std::string("missing ") + what);
    // Only the text after '=' counts, or the whole line without one, and it must be a single word:
    // " NDEL  = 20" gives 20.
    const auto eq = lines[at].find('=');
    const auto t = Words(eq == std::string::npos ? lines[at] : lines[at].substr(eq + 1));
    double x = 0;
    if (t.size() != 1 || !ParseReal(t[0], x))
      Fail(file, static_cast<int>(at) + 1, std::string("'") + lines[at] + "' is not " + what);
    ++at;
    return x;
  };
  SavedPoint p;
  p.QMOD = value("the value of QSOLV");
  const double n = value("NDEL");
  // Negated as a whole so that a NaN fails too, and tested before the conversion to int, which is
  // undefined for a value out of range.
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
    // The label is passed over unread; the order of the lines alone decides which node the values
    // belong to.
    ++at;  // " I = i"
    for (int j = 1; j <= NDIM; ++j) p.Y[i][j] = value("a value");
  }
  p.I9 = p.Ndel + 2;
  p.J9 = 0;
  return p;
}

}  // namespace

bool ParseStartOption(const std::string& text, std::filesystem::path& file, int& k,
                      RecordList& list, std::string& why) {
  k = 1;
  list = RecordList::Points;
  std::string name = text;
  const auto colon = text.rfind(':');
  // A colon followed by anything but digits stays in the name, so "C:\a.rsl" is all file, while
  // "a.rsl:3" is record 3 of a.rsl.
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
  // K is already cut off here, so "run.json:events:2" arrives as "run.json:events" and leaves
  // "run.json" with list Events.
  for (const auto& [suffix, which] : {std::pair{":points", RecordList::Points},
                                       std::pair{":events", RecordList::Events}})
    if (name.size() > std::strlen(suffix) &&
        name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0) {
      name.erase(name.size() - std::strlen(suffix));
      list = which;
      break;
    }
  if (name.empty()) {
    why = "no file in '" + text + "'";
    return false;
  }
  file = name;
  return true;
}

std::string ReadStartFile(const std::filesystem::path& file) {
  std::string bytes = ReadFileBytes(file, file.string());
  // The test is made on the raw bytes, since decoding a UTF-8 record as Cp1251 would garble its
  // text.
  return IsRunRecordText(bytes) ? bytes : Cp1251ToUtf8(bytes);
}

SavedPoint ReadSavedPoint(const std::filesystem::path& file, int k, int NDIM, int Nmax) {
  return ParseSavedPoint(ReadStartFile(file), file, k, NDIM, Nmax);
}

SavedPoint ParseSavedPoint(const std::string& text, const std::filesystem::path& file, int k,
                           int NDIM, int Nmax, RecordList list) {
  if (IsRunRecordText(text)) return ParseRunRecordPoint(text, file, list, k, NDIM, Nmax);
  if (list == RecordList::Events)
    Fail(file, 0, "it is a result table, not a run record of vexa-batch --json: it has no events list");
  // The leading line break means that QSOLV has to begin a line after the header.
  if (text.find("\n QSOLV = ") != std::string::npos)
    return ReadContinuationData(file, text, k, NDIM, Nmax);
  const SolutionRecord r = ParseSolutionRecord(text, file, k, NDIM, "", "record");
  const int nodes = static_cast<int>(r.x.size());
  if (nodes - 1 > Nmax)
    Fail(file, r.valueLine, "its mesh of " + std::to_string(nodes - 1) +
                                " intervals exceeds Nmax = " + std::to_string(Nmax));
  SavedPoint p;
  p.QMOD = r.q;
  p.I9 = r.I9;
  p.J9 = r.J9;
  p.Ndel = nodes - 1;
  // With 21 nodes there are 20 intervals, and D gets 22 slots for indices 0 to 21.
  Resize(p.D, nodes + 1);
  p.Y.Resize(nodes + 1, NDIM + 1);
  for (int i = 1; i <= nodes; ++i) {
    p.D[i] = r.x[i - 1];
    for (int j = 1; j <= NDIM; ++j) p.Y[i][j] = r.y[i - 1][j - 1];
  }
  // For the parameter the record's own I9 is replaced by the marker for this mesh, 22 for 20
  // intervals.
  if (p.J9 == 0) p.I9 = p.Ndel + 2;
  return p;
}
