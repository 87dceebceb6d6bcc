// --fold-from: a start file that does not hold a whole, ordered, finite table
// of the task is refused with the file and the line (in the batch program's
// own process, where a read past the table would take it down), and a start
// file that does not exist is named by its full path before the branch is
// computed.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "platform/Cp1251.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"

namespace {

struct Batch {
  std::ostringstream out, err;
  int Run(std::vector<std::string> args) { return RunBatch(args, out, err, nullptr); }
};

// The lines of text (LF-separated, CR kept on each).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// Index of the k-th (1-based) table row of the first record ("001  ...").
std::size_t RowIndex(const std::vector<std::string>& lines, int k) {
  int seen = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (std::regex_search(lines[i], std::regex(R"(^\d{3}  )")) && ++seen == k) return i;
  ADD_FAILURE() << "no row " << k;
  return 0;
}

// Bif1_.rsl of one plain run of ZERNO_P (two turning points, NDIM = 2).
const std::string& ZernoBif1() {
  static const std::string bytes = [] {
    TempDir dir;
    CopyExampleTask("ZERNO_P", dir.path());
    Batch b;
    EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--no-png", "ZERNO_P"}), ExitNormal);
    return ReadBytes(dir / "Bif1_.rsl");
  }();
  return bytes;
}

TEST(FoldStartFile, RefusesATableThatDoesNotFitWithTheFileAndLine) {
  using Edit = std::function<void(std::vector<std::string>&)>;
  struct Case {
    const char* name;
    Edit edit;
    const char* message;  // a regex of the message after the file's name
  };
  auto row = [](int k) { return [k](std::vector<std::string>& l) -> std::string& { return l[RowIndex(l, k)]; }; };
  const std::vector<Case> cases = {
      {"CutAfterEightRows",
       [&](auto& l) { l.resize(RowIndex(l, 8) + 1); },
       R"(, line 3: the continuation unknown \(\d+,\d\) is not a node 1\.\.8 and component 0\.\.2)"},
      {"UnknownOutsideTheTable",
       [](auto& l) { l[2] = std::regex_replace(l[2], std::regex(R"(\(\d+,\d+\))"), "(999999,2)"); },
       R"(, line 3: the continuation unknown \(999999,2\) is not a node)"},
      {"ComponentOutsideTheTask",
       [](auto& l) { l[2] = std::regex_replace(l[2], std::regex(R"(\(\d+,\d+\))"), "(3,7)"); },
       R"(, line 3: the continuation unknown \(3,7\))"},
      {"MeshNotIncreasing",
       [&](auto& l) { row(5)(l).replace(5, 12, " 1.00000E-02"); },
       R"(, line \d+: the mesh does not increase: node 5 x = )"},
      {"RowsOutOfOrder",
       [&](auto& l) { std::swap(row(3)(l), row(4)(l)); },
       R"(, line \d+: the row '004 .*' is out of order: node 3 expected)"},
      {"RowWithoutAValue",
       [&](auto& l) { auto& r = row(6)(l); r = r.substr(0, r.rfind("  ")) + "\r"; },
       R"(, line \d+: the row '006 .*' does not fit a task of 2 components)"},
      {"ValueNotFinite",
       [&](auto& l) { auto& r = row(6)(l); r = r.substr(0, r.rfind("  ")) + "  nan\r"; },
       R"(, line \d+: 'nan' is not a number)"},
      {"NoTable",
       [](auto& l) { l.resize(3); },
       R"(, line 3: turning point 1 has no complete table of 2 components)"},
  };
  const std::vector<std::string> original = Lines(ZernoBif1());
  ASSERT_GT(original.size(), 30u);
  ASSERT_NE(Cp1251ToUtf8(original[2]).find("Решение при"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyExampleTask("ZERNO_P", dir.path());
    std::vector<std::string> lines = original;
    c.edit(lines);
    WriteBytes(dir / "start.rsl", Joined(lines));
    Batch b;
    EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--no-png", "--fold", "beta=0.2..0.6",
                     "--fold-from", "start.rsl", "ZERNO_P"}),
              ExitError);
    const std::string where = (fs::absolute(dir.path()) / "start.rsl").lexically_normal().string();
    const std::string err = b.err.str();
    const auto at = err.find("Fold curve: " + where);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_TRUE(std::regex_search(err.substr(at + 12 + where.size()), std::regex(c.message))) << err;
    EXPECT_FALSE(fs::exists(dir / "Fold_.rsl"));
  }
}

// The table read back unchanged still starts the curve (the checks refuse
// only what does not fit).
TEST(FoldStartFile, AcceptsTheRunsOwnTable) {
  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  WriteBytes(dir / "start.rsl", ZernoBif1());
  Batch b;
  EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--no-png", "--fold", "beta=0.2..0.6",
                   "--fold-from", "start.rsl:2", "ZERNO_P"}),
            ExitNormal)
      << b.err.str();
  EXPECT_NE(b.out.str().find("cusp at beta = 2.594"), std::string::npos) << b.out.str();
}

TEST(FoldStartFile, AMissingFileIsNamedInFullBeforeTheRun) {
  TempDir dir;
  CopyExampleTask("ZERNO_P", dir.path());
  fs::create_directory(dir / "sub");
  for (const std::string& given : {std::string("missing.rsl"), std::string("sub")}) {
    SCOPED_TRACE(given);
    Batch b;
    EXPECT_EQ(b.Run({"-C", dir.path().string(), "--quiet", "--no-png", "--fold", "beta=0.2..0.6",
                     "--fold-from", given, "ZERNO_P"}),
              ExitError);
    const std::string full = (fs::absolute(dir.path()) / given).lexically_normal().string();
    EXPECT_NE(b.err.str().find("Fold curve: the start file " + full), std::string::npos) << b.err.str();
    EXPECT_EQ(b.out.str().find("Run of"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Step_.rsl"));
  }
}

}  // namespace
