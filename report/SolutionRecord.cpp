/*
 * Extracts the k-th record of a result table from text and refuses a malformed one.
 * ParseSolutionRecord walks the lines once: a title line opens the record, a column heading starts
 * a block, and ReadValueLine and ReadRow fill the record as lines arrive. CheckRecord runs last,
 * since the number of blocks and rows is known only then. Failures go through Source::Fail, which
 * does not return, so code after a check can rely on it.
 */
#include "report/SolutionRecord.h"

#include <algorithm>
#include <sstream>

#include "platform/Error.h"
#include "platform/TextFile.h"

namespace {

// The file a record is read from, how its messages begin and what they call
// the record.
struct Source {
  const std::filesystem::path& file;
  const std::string& prefix;
  const std::string& what;

  [[noreturn]] void Fail(int line, const std::string& message) const {
    FailInFile(file, line, message, prefix);
  }
};

// The value line "Решение при NAME = Q    (I9,J9)" into r.
void ReadValueLine(const Source& src, int lineNo, const std::string& line, SolutionRecord& r) {
  // The first " = " and the last '(' bound the number: "Решение при R = 1.50000E+00    (11,2)"
  // gives q = 1.5, I9 = 11, J9 = 2. If either is missing or they are in the wrong order, value
  // stays empty, and the test below refuses the line before reading value[0].
  const auto eq = line.find(" = "), open = line.rfind('('), comma = line.rfind(',');
  const auto value = eq == std::string::npos || open == std::string::npos || open < eq
                         ? std::vector<std::string>()
                         : Words(line.substr(eq + 3, open - eq - 3));
  if (comma == std::string::npos || comma < open || value.empty() || !ParseReal(value[0], r.q))
    src.Fail(lineNo, "the value line '" + line + "' is not 'Решение при NAME = Q    (I9,J9)'");
  int32_t i9 = 0, j9 = 0;
  if (!ParseInteger(line.substr(open + 1, comma - open - 1), i9) ||
      !ParseInteger(line.substr(comma + 1, line.find(')', comma) - comma - 1), j9))
    src.Fail(lineNo, "no (I9,J9) at the end of '" + line + "'");
  r.I9 = i9;
  r.J9 = j9;
  r.valueLine = lineNo;
}

// A table row "label x values" of block b (components 4b+1 ..) into r; rows
// of block b are numbered 1, 2, ... in order, block 0 gives the nodes, and
// the later blocks repeat their x.
void ReadRow(const Source& src, int lineNo, const std::string& line, const std::vector<std::string>& t,
             int block, int label, int NDIM, SolutionRecord& r) {
  // With NDIM = 6, block 0 takes four components and block 1 the remaining two; a block 2 would
  // start at 8 and is refused. The label and x are the two words not counted.
  const int first = 4 * block, expected = std::min(4, NDIM - first);
  const int rows = block == 0 ? static_cast<int>(r.x.size()) : label - 1;
  if (first >= NDIM || static_cast<int>(t.size()) - 2 != expected)
    src.Fail(lineNo, "the row '" + line + "' does not fit a task of " + std::to_string(NDIM) + " components");
  if (label != rows + 1 || (block > 0 && label > static_cast<int>(r.x.size())))
    src.Fail(lineNo, "the row '" + line + "' is out of order: node " + std::to_string(rows + 1) + " expected");
  double x = 0;
  if (!ParseReal(t[1], x)) src.Fail(lineNo, "'" + t[1] + "' is not a number");
  // The first block creates each node with NDIM zeros, and later blocks overwrite their own
  // columns. Their x can be compared exactly because the tables print a node in the same format in
  // each block.
  if (block == 0) {
    r.x.push_back(x);
    r.xLine.push_back(lineNo);
    r.y.emplace_back(NDIM, 0.0);
  } else if (x != r.x[label - 1]) {
    src.Fail(lineNo, "the node x = " + t[1] + " differs from that of the first block's row " +
                         std::to_string(label));
  }
  // In block 1, word 3 lands at index 4 + 3 - 2 = 5, the sixth component.
  for (std::size_t c = 2; c < t.size(); ++c)
    if (!ParseReal(t[c], r.y[label - 1][first + c - 2])) src.Fail(lineNo, "'" + t[c] + "' is not a number");
}

// The record's shape: ceil(NDIM/4) blocks of the same rows, a mesh of at
// least one interval that increases strictly, a continuation unknown that
// names a node and a component of the table (or the parameter, J9 = 0).
void CheckRecord(const Source& src, int k, int NDIM, int blocks, const std::vector<int>& blockRows,
                 const SolutionRecord& r) {
  const int nodes = static_cast<int>(r.x.size());
  const std::string record = src.what + " " + std::to_string(k);
  if (nodes < 2 || blocks * 4 < NDIM)
    src.Fail(r.valueLine, record + " has no complete table of " + std::to_string(NDIM) + " components");
  // Block 0 needs no test, as each of its rows added one node. A later heading without rows counts
  // 0 and fails here.
  for (int b = 1; b < blocks; ++b)
    if (blockRows[b] != nodes)
      src.Fail(r.valueLine, record + ": the block of components " + std::to_string(4 * b + 1) + ".. has " +
                                std::to_string(blockRows[b]) + " rows, the first " + std::to_string(nodes));
  // The negated > makes a NaN fail too. Nodes that differ only beyond the six printed digits, such
  // as 1.000001 and 1.000002, read back equal and are refused.
  for (int i = 1; i < nodes; ++i)
    if (!(r.x[i] > r.x[i - 1]))
      src.Fail(r.xLine[i], "the mesh does not increase: node " + std::to_string(i + 1) + " x = " +
                               FormatReal(r.x[i]) + " after " + FormatReal(r.x[i - 1]));
  if (r.J9 < 0 || r.J9 > NDIM || (r.J9 > 0 && (r.I9 < 1 || r.I9 > nodes)))
    src.Fail(r.valueLine, "the continuation unknown (" + std::to_string(r.I9) + "," + std::to_string(r.J9) +
                              ") is not a node 1.." + std::to_string(nodes) + " and component 0.." +
                              std::to_string(NDIM) + " of the table");
}

}  // namespace

SolutionRecord ParseSolutionRecord(const std::string& text, const std::filesystem::path& file, int k,
                                   int NDIM, const std::string& prefix, const std::string& what) {
  const Source src{file, prefix, what};
  std::istringstream in(text);
  const std::string title = "Решение при ";
  SolutionRecord r;
  std::vector<int> blockRows;
  int seen = 0, block = -1, lineNo = 0;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(title, 0) == 0) {
      if (inside) break;  // the next record
      // With k = 2 the first title only raises seen to 1 and its rows are skipped. A k below 1
      // opens no record, and CheckRecord then refuses the empty result.
      if (++seen != k) continue;
      inside = true;
      ReadValueLine(src, lineNo, line, r);
      continue;
    }
    if (!inside) continue;
    if (line.rfind("_I_", 0) == 0) {
      ++block;
      blockRows.push_back(0);
      continue;
    }
    const auto t = Words(line);
    int32_t label = 0;
    // Passes over lines that are not rows, such as the counter line of the next record, which
    // comes before its title and is met while inside is still true.
    if (block < 0 || t.size() < 2 || !ParseInteger(t[0], label)) continue;
    ReadRow(src, lineNo, line, t, block, label, NDIM, r);
    ++blockRows[block];
  }
  if (seen < k)
    src.Fail(0, "it holds " + std::to_string(seen) + " " + what + "(s), not number " + std::to_string(k));
  CheckRecord(src, k, NDIM, block + 1, blockRows, r);
  return r;
}
