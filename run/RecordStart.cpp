/*
 * Turns one entry of a JSON run record into a SavedPoint from which a run can start.
 * ParseRunRecordPoint first has Record check the document as a whole, then picks the k-th entry of
 * the chosen list and copies its parameter, mesh, node values and continuation unknown, checking
 * sizes before it indexes. The small readers Number, Array and Integer take an Entry, whose Fail
 * puts the file and the entry in front of the message and throws VexaError. IsRunRecordText is a
 * cheap look at the text that parses nothing.
 */
#include "run/RecordStart.h"

#include <nlohmann/json.hpp>

#include "platform/Error.h"

namespace {

using Json = nlohmann::json;

// The file and the entry the messages name ("run.json, point 3: ...").
struct Entry {
  // Held by reference, so an Entry must not outlive the path it was built from.
  const std::filesystem::path& file;
  std::string name;  // "point 3", "event 1"; empty for the whole record

  [[noreturn]] void Fail(const std::string& what) const {
    throw VexaError(file.string() + (name.empty() ? "" : ", " + name) + ": " + what,
                    file.filename().string());
  }
};

// The finite number value[key]; fails naming key.
double Number(const Entry& e, const Json& value, const char* key, const char* expected) {
  const auto it = value.find(key);
  if (it == value.end()) e.Fail(std::string("no \"") + key + "\"; expected " + expected);
  if (!it->is_number())
    e.Fail(std::string("\"") + key + "\" is " + (it->is_null() ? "null" : it->dump()) +
           "; expected " + expected);
  return it->get<double>();
}

// The array value[key]; fails naming key.
const Json& Array(const Entry& e, const Json& value, const char* key, const char* expected) {
  // find gives end() for a value that is not an object too, so that case reads as a missing key.
  // The result refers into value: the parsed document has to stay alive while it is used.
  const auto it = value.find(key);
  if (it == value.end() || !it->is_array())
    e.Fail(std::string(it == value.end() ? "no \"" : "\"") + key +
           (it == value.end() ? "\"" : "\" is not an array") + "; expected " + expected);
  return *it;
}

int Integer(const Entry& e, const Json& value, const char* key) {
  const auto it = value.find(key);
  // A number written as 3.0 is stored as floating point and is refused here. The bounds keep the
  // cast to int below exact.
  if (it == value.end() || !it->is_number_integer() || it->get<long long>() < -1000000000 ||
      it->get<long long>() > 1000000000)
    e.Fail(std::string("no integer \"") + key + "\"; expected the continuation unknown (I9, J9)");
  return static_cast<int>(it->get<long long>());
}

// The document's top: a JSON object of "format": "vexa-run" whose
// "components", when given, are NDIM.
Json Record(const Entry& e, const std::string& text, int NDIM) {
  // With exceptions off, a syntax error comes back as a discarded value, so it is reported through
  // Fail with the file's name.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    e.Fail("not a JSON object; expected the run record of vexa-batch --json");
  const auto format = doc.find("format");
  if (format == doc.end() || *format != "vexa-run")
    e.Fail("no \"format\": \"vexa-run\"; expected the run record of vexa-batch --json");
  const auto components = doc.find("components");
  // A record without a "components" array passes; the width of each solution row is still checked
  // against NDIM later.
  if (components != doc.end() && components->is_array() &&
      static_cast<int>(components->size()) != NDIM)
    e.Fail("a record of a task of " + std::to_string(components->size()) +
           " components; expected NDIM = " + std::to_string(NDIM));
  return doc;
}

}  // namespace

// Blank or empty text gives false. A true result promises only the opening brace; broken JSON
// behind it is reported by Record.
bool IsRunRecordText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] == '{';
}

SavedPoint ParseRunRecordPoint(const std::string& text, const std::filesystem::path& file,
                               RecordList list, int k, int NDIM, int Nmax) {
  const Entry whole{file, ""};
  // Must live to the end of the function: entries, entry, mesh and rows are references into it.
  const Json doc = Record(whole, text, NDIM);
  const bool points = list == RecordList::Points;
  const char* key = points ? "points" : "events";
  const Json& entries = Array(whole, doc, key, points ? "the accepted points" : "the events");
  const int count = static_cast<int>(entries.size());
  // k counts from 1, so an empty list refuses every k.
  if (k < 1 || k > count)
    whole.Fail("the record holds " + std::to_string(count) + (points ? " accepted points" : " events") +
               ", not number " + std::to_string(k));
  const Entry e{file, (points ? "point " : "event ") + std::to_string(k)};
  const Json& entry = entries[static_cast<std::size_t>(k - 1)];
  if (!entry.is_object()) e.Fail("not an object; expected a point of the run");

  SavedPoint p;
  p.QMOD = Number(e, entry, "q", "the parameter's value");
  const Json& mesh = Array(e, entry, "mesh", "the point's mesh D[1..N5]");
  const int nodes = static_cast<int>(mesh.size());
  if (nodes < 2 || nodes - 1 > Nmax)
    e.Fail("its mesh has " + std::to_string(nodes) + " nodes; expected 2..Nmax+1 = " +
           std::to_string(Nmax + 1));
  // Ndel counts intervals, and the arrays are indexed from 1 with slot 0 spare: 5 nodes give Ndel
  // = 4 and D of size 6.
  p.Ndel = nodes - 1;
  Resize(p.D, nodes + 1);
  p.Y.Resize(nodes + 1, NDIM + 1);
  for (int i = 1; i <= nodes; ++i) {
    const Json& x = mesh[static_cast<std::size_t>(i - 1)];
    if (!x.is_number()) e.Fail("mesh node " + std::to_string(i) + " is not a number");
    p.D[i] = x.get<double>();
    // Equal neighbours fail as well, so each interval has a positive length: 0, 0.5, 0.5 stops at
    // node 3.
    if (i > 1 && !(p.D[i] > p.D[i - 1]))
      e.Fail("its mesh does not increase at node " + std::to_string(i) + "; expected D[1] < D[2] < ...");
  }
  const Json& rows = Array(e, entry, "solution", "the node values, one row per mesh node");
  // Checked before the loop because operator[] on a const array does not check its index.
  if (static_cast<int>(rows.size()) != nodes)
    e.Fail("\"solution\" has " + std::to_string(rows.size()) + " rows; expected one per mesh node (" +
           std::to_string(nodes) + ")");
  for (int i = 1; i <= nodes; ++i) {
    const Json& row = rows[static_cast<std::size_t>(i - 1)];
    if (!row.is_array() || static_cast<int>(row.size()) != NDIM)
      e.Fail("solution row " + std::to_string(i) + " is not " + std::to_string(NDIM) +
             " numbers; expected NDIM values per node");
    for (int j = 1; j <= NDIM; ++j) {
      const Json& y = row[static_cast<std::size_t>(j - 1)];
      if (!y.is_number())
        e.Fail("solution row " + std::to_string(i) + ", component " + std::to_string(j) +
               " is " + (y.is_null() ? "null" : y.dump()) + "; expected a number");
      p.Y[i][j] = y.get<double>();
    }
  }
  p.I9 = Integer(e, entry, "I9");
  p.J9 = Integer(e, entry, "J9");
  // J9 = 0 means the parameter is the unknown. I9 must still be present in the entry, but its
  // value is replaced by Ndel + 2, one past the last node: 6 for 5 nodes.
  if (p.J9 == 0) {
    p.I9 = p.Ndel + 2;
  } else if (p.J9 < 0 || p.J9 > NDIM || p.I9 < 1 || p.I9 > nodes) {
    e.Fail("(I9,J9) = (" + std::to_string(p.I9) + "," + std::to_string(p.J9) +
           ") is neither a node value (I9 1.." + std::to_string(nodes) + ", J9 1.." +
           std::to_string(NDIM) + ") nor the parameter (J9 = 0)");
  }
  return p;
}
