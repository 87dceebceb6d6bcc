// Bad data files never crash, hang or corrupt a run: each case on a copy of
// LUSS either ends the run with a message naming the file (and the line where
// there is one), or reads values the rules allow and runs to its end.
#include <gtest/gtest.h>

#include <regex>

#include "platform/Cp1251.h"
#include "support/TaskRun.h"

namespace {

const char* const kInputFiles[] = {"Global.dat", "Graph.dat", "Dimns.dat", "Methd.dat",
                                   "Model.dat",  "Stand.dat", "Comp.dat"};

struct Outcome {
  RunResult result;
  std::string check;  // Check.rsl after the run
};

// Runs LUSS in a fresh copy after edit(dir) changed its working files.
template <typename Edit>
Outcome RunLuss(Edit edit) {
  TaskRun run;
  edit(run.dir.path());
  Outcome o{run.Run(), ReadBytes(run.dir / "Check.rsl")};
  run.ExpectClosedAndUnloaded();
  return o;
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadBytes(file);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  WriteBytes(file, text);
}

// A failed run's message names a data file; a file position is "file, line N".
void ExpectNamesAFile(const Outcome& o) {
  if (o.result.outcome == RunOutcome::Finished) return;
  static const std::regex names(R"((Global|Graph|Dimns|Methd|Model|Stand|Comp)\.dat|InpNst)");
  EXPECT_TRUE(std::regex_search(o.result.error, names)) << o.result.error;
}

TEST(BadInput, MissingFiles) {
  for (const char* name : kInputFiles) {
    SCOPED_TRACE(name);
    const Outcome o = RunLuss([&](const fs::path& d) { fs::remove(d / name); });
    EXPECT_EQ(o.result.outcome, RunOutcome::Failed);
    EXPECT_EQ(o.result.error, std::string("File not found: ") + name);
  }
}

TEST(BadInput, EmptyFilesAndFilesCutAfterEachLine) {
  for (const char* name : kInputFiles) {
    TempDir probe;
    CopyExampleTask("LUSS", probe.path());
    const std::string full = ReadBytes(probe / name);
    for (std::size_t cut = 0; cut < full.size(); cut = full.find('\n', cut) + 1) {
      SCOPED_TRACE(std::string(name) + " cut at byte " + std::to_string(cut));
      const Outcome o = RunLuss([&](const fs::path& d) { WriteBytes(d / name, full.substr(0, cut)); });
      ExpectNamesAFile(o);
      if (full.find('\n', cut) == std::string::npos) break;
    }
  }
}

TEST(BadInput, MalformedValuesNameFileLineAndExpectation) {
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    const char* message;
  } cases[] = {
      {"letters in a real", "Methd.dat", "0.1       HMOD", "0.1e      HMOD", "Invalid numeric input in Methd.dat, line 10: '0.1e' is not a real number"},
      {"real for an integer", "Dimns.dat", "2       NDIM", "2.0     NDIM", "Invalid numeric input in Dimns.dat, line 5: '2.0' is not an integer"},
      {"letters in an integer", "Methd.dat", "6         N8", "six       N8", "Invalid numeric input in Methd.dat, line 16: 'six' is not an integer"},
      {"NDIM 10", "Dimns.dat", "2       NDIM", "10      NDIM", "Dimns.dat, line 5: NDIM = 10 is out of range: it must be at most 9"},
      {"EStep -1", "Dimns.dat", "500     EStep", "-1      EStep", "Dimns.dat, line 8: EStep = -1 is out of range: it must be at least 0"},
      {"MGrB 3", "Graph.dat", "1             diagram", "3             diagram", "Graph.dat, line 13: MGrB = 3 is out of range: it must be at most 2"},
      {"absurd Nmax", "Dimns.dat", "40      Nmax", "1000000000 Nmax", "Dimns.dat, line 6: Nmax = 1000000000 is out of range"},
      {"colour 0", "Global.dat", "15        background", "0         background", "Global.dat, line 3: FlCol = 0"},
      {"colour 21", "Global.dat", "13        panel", "21        panel", "Global.dat, line 4: BcCol = 21"},
      {"axis bound not a number", "Graph.dat", "6.0         ", "abc         ", "'abc         ' is not a valid floating point value"},
      // a NUL in the text is shown, not the end of the message
      {"axis bound with a NUL", "Graph.dat", "6.0         ", std::string("6.\0x        ", 12), "'6.\\0x        ' is not a valid floating point value"},
      {"Qmax = Qmin", "Methd.dat", "4.0       Qmax", "0.0       Qmax", "Methd.dat: Qmin = Qmax"},
      {"Ndel 0", "Methd.dat", "10        Ndel", "0         Ndel", "Methd.dat, line 3: Ndel = 0 is out of range: it must be at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = RunLuss([&](const fs::path& d) { Replace(d / c.file, c.from, c.to); });
    EXPECT_EQ(o.result.outcome, RunOutcome::Failed);
    EXPECT_NE(o.result.error.find(c.message), std::string::npos) << o.result.error;
  }
}

// Method values under which the step rules could never end (a tolerance no
// correction meets, a smallest step halving never reaches, a step that is not
// a number, an iteration budget the pass counter cannot count to) are
// refused when read, with the file, the line, the value and what is allowed.
TEST(BadInput, MethodValuesUnderWhichTheStepRulesCannotEndAreRefused) {
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    const char* message;
  } cases[] = {
      {"E0 = 0", "Methd.dat", "1E-8      E0", "0         E0", "Methd.dat, line 15: E0 = 0 is out of range: it must be a finite number greater than 0"},
      {"E0 < 0", "Methd.dat", "1E-8      E0", "-1E-8     E0", "Methd.dat, line 15: E0 = -1e-08 is out of range"},
      {"E1 = 0", "Methd.dat", "0.001     E1", "0.0       E1", "Methd.dat, line 11: E1 = 0 is out of range: it must be a finite number greater than 0"},
      {"E1 < 0", "Methd.dat", "0.001     E1", "-0.001    E1", "Methd.dat, line 11: E1 = -0.001 is out of range"},
      {"H9 < 0", "Methd.dat", "0.05      H9", "-0.05     H9", "Methd.dat, line 8: H9 = -0.05 is out of range: it must be a finite number of at least 0"},
      {"HMOD < 0", "Methd.dat", "0.1       HMOD", "-0.1      HMOD", "Methd.dat, line 10: HMOD = -0.1 is out of range"},
      {"E3 * HMOD overflows", "Methd.dat", "0.1       HMOD", "1E10      HMOD", "Methd.dat, line 13: E3 * HMOD = 1e+300 * 1e+10 is not a finite number"},
      {"E3 * H[2] overflows", "Stand.dat", "0.05\r\n0.05\r\nScales", "0.05\r\n1E10\r\nScales", "Stand.dat, line 8: E3 * H[2] = 1e+300 * 1e+10 is not a finite number"},
      {"H[1] < 0", "Stand.dat", "Standard steps\r\n0.05", "Standard steps\r\n-0.05", "Stand.dat, line 7: H[1] = -0.05 is out of range: it must be a finite number of at least 0"},
      {"N8 beyond the pass counter", "Methd.dat", "6         N8", "2147483647 N8", "Methd.dat, line 16: N8 = 2147483647 is out of range: it must be at most 10000"},
      {"N9 beyond the pass counter", "Methd.dat", "30        N9", "100000    N9", "Methd.dat, line 17: N9 = 100000 is out of range: it must be at most 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = RunLuss([&](const fs::path& d) {
      Replace(d / c.file, c.from, c.to);
      // The overflow cases pair their large step with a large factor.
      if (std::string(c.what).find("overflows") != std::string::npos)
        Replace(d / "Methd.dat", "8.0       E3", "1E300     E3");
    });
    EXPECT_EQ(o.result.outcome, RunOutcome::Failed);
    EXPECT_NE(o.result.error.find(c.message), std::string::npos) << o.result.error;
  }
}

// Line ends of another system and a byte-order mark read the same values.
TEST(BadInput, ForeignLineEndsAndByteOrderMarkReadTheSameValues) {
  const Outcome normal = RunLuss([](const fs::path&) {});
  ASSERT_EQ(normal.result.outcome, RunOutcome::Finished) << normal.result.error;
  struct Variant {
    const char* what;
    std::string (*change)(std::string);
  } variants[] = {
      {"CR only", [](std::string t) { return std::regex_replace(t, std::regex("\r\n"), "\r"); }},
      {"LF only", [](std::string t) { return std::regex_replace(t, std::regex("\r\n"), "\n"); }},
      {"UTF-8 BOM", [](std::string t) { return "\xEF\xBB\xBF" + t; }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    const Outcome o = RunLuss([&](const fs::path& d) {
      for (const char* name : kInputFiles) WriteBytes(d / name, v.change(ReadBytes(d / name)));
    });
    EXPECT_EQ(o.result.outcome, RunOutcome::Finished) << o.result.error;
    EXPECT_EQ(o.check, normal.check);
  }
}

TEST(BadInput, OverlongTextsAreCut) {
  const Outcome o = RunLuss([](const fs::path& d) {
    Replace(d / "Graph.dat", "u(x)        ", "u(x) of the slab, far too long");
    Replace(d / "Comp.dat", "rate", "reaction rate");
  });
  EXPECT_EQ(o.result.outcome, RunOutcome::Finished) << o.result.error;
  const std::string check = Cp1251ToUtf8(o.check);
  EXPECT_NE(check.find("Name1[1] = u(x) of the \r\n"), std::string::npos);
  EXPECT_NE(check.find("obozd[1] = react\r\n"), std::string::npos);
}

}  // namespace
