// The pieces below the window's Sweep and Fold curve: the values typed, a
// constant written into a copy's Model.dat, the copy a run works in, and
// Fold_.rsl read back.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Error.h"
#include "shell/Sweep.h"
#include "shell/Workspace.h"
#include "support/TestSupport.h"

namespace {

TEST(SweepValues, ListsRangesAndRefusals) {
  struct Case {
    const char* text;
    std::vector<double> values;  // empty: refused
  } cases[] = {
      {"0.3", {0.3}},
      {" 0.2, 0.3 ,0.4 ", {0.2, 0.3, 0.4}},
      {"1 2\t3", {1, 2, 3}},
      {"-1e-2, 5", {-0.01, 5}},
      {"0..1:5", {0, 0.25, 0.5, 0.75, 1}},
      {"0.2 .. 0.6 : 2", {0.2, 0.6}},
      {"1..0:3", {1, 0.5, 0}},
      {"", {}},
      {"0.3,,0.4", {}},
      {"0.3, 0.4,", {}},
      {"0.3, x", {}},
      {"nan, 1", {}},
      {"inf", {}},
      {"0..1", {}},
      {"0..1:1", {}},
      {"0..1:2.5", {}},
      {"0..x:3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<double> values;
    std::string error;
    EXPECT_EQ(ParseSweepValues(c.text, values, error), !c.values.empty()) << error;
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(values[k], c.values[k], 1e-15);
    if (c.values.empty()) {
      EXPECT_FALSE(error.empty());
    }
  }
  // The range's ends are the numbers typed, not sums of steps.
  std::vector<double> v;
  std::string error;
  ASSERT_TRUE(ParseSweepValues("0.1..0.7:7", v, error));
  EXPECT_EQ(v.front(), 0.1);
  EXPECT_EQ(v.back(), 0.7);
}

TEST(SweepValues, ConstantIndexReadsSParOrAnIndex) {
  EXPECT_EQ(ConstantIndex("SPar[3]"), 3);
  EXPECT_EQ(ConstantIndex(" SPar [ 0 ] "), 0);
  EXPECT_EQ(ConstantIndex("2"), 2);
  for (const char* bad : {"beta", "SPar[]", "SPar[-1]", "SPar[1", "-1", ""}) EXPECT_EQ(ConstantIndex(bad), -1) << bad;
}

// Only the value's token changes: comments, blank lines, line ends and the
// other values keep their bytes; a file with too few values is refused by
// name and left as it was.
TEST(SweepValues, SetModelConstantReplacesOnlyTheValue) {
  TempDir dir;
  const std::string before = "Model constants\r\n---------------\r\n20.0      SPar[0]  gamma\r\n\r\n  0.4   SPar[1]  beta\r\n7";
  WriteBytes(dir / "Model.dat", before);
  SetModelConstant(dir / "Model.dat", 1, 0.3);
  EXPECT_EQ(ReadBytes(dir / "Model.dat"),
            "Model constants\r\n---------------\r\n20.0      SPar[0]  gamma\r\n\r\n  0.29999999999999999   SPar[1]  beta\r\n7");
  SetModelConstant(dir / "Model.dat", 2, -1.5);
  EXPECT_TRUE(ReadBytes(dir / "Model.dat").size() > 0 && ReadBytes(dir / "Model.dat").back() == '5');
  const std::string kept = ReadBytes(dir / "Model.dat");
  try {
    SetModelConstant(dir / "Model.dat", 3, 1);
    FAIL() << "a fourth value was set";
  } catch (const VexaError& e) {
    EXPECT_NE(std::string(e.what()).find("Model.dat: SPar[3] cannot be set, the file holds only 3 values"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(dir / "Model.dat"), kept);
}

// The copy a run of the sweep works in: the working data files (edits
// included) beside Global.dat, the task's own files, not its subfolders.
TEST(SweepValues, CopyTaskForRunTakesTheWorkingDataFiles) {
  TempDir work, to;
  CopyExampleTask("ZERNO_P", work.path());
  fs::create_directories(work / "ZERNO_P" / "build");
  WriteBytes(work / "ZERNO_P" / "build" / "big", "x");
  WriteBytes(work / "Model.dat", "Model constants\r\n---\r\n21.0  SPar[0]\r\n0.5  SPar[1]\r\n");
  CopyTaskForRun(work.path(), "ZERNO_P", to.path());
  // by the text-copy rule, as the window copies data files
  EXPECT_EQ(ReadBytes(to / "Model.dat"), CopyText(ReadBytes(work / "Model.dat")));
  EXPECT_EQ(ReadBytes(to / "Global.dat"), ReadBytes(work / "Global.dat"));
  for (const char* name : DataFiles) EXPECT_TRUE(fs::exists(to / name)) << name;
  EXPECT_EQ(ReadBytes(to / "ZERNO_P" / "Model.eqn"), ReadBytes(work / "ZERNO_P" / "Model.eqn"));
  EXPECT_FALSE(fs::exists(to / "ZERNO_P" / "build"));
}

// Fold_.rsl as vexa-batch writes it (names and numbers of a small curve),
// and files cut short or foreign refused with the file named.
TEST(SweepValues, ReadFoldTableReadsTheSectionsAndRefusesOthers) {
  TempDir dir;
  const std::string good =
      " --- T --- \r\n"
      "\xCA\xF0\xE8\xE2\xE0\xFF: beta = SPar[1], \xF2\xEE\xF7\xE5\xEA 2\r\n"
      "_I_   ____beta__________  ____phi___________  ____c(0)__________  (I9,J9)\r\n"
      "001   5.00000000000E-01   2.50000000000E-01   1.00000000000E+00  (22,0)\r\n"
      "002   4.00000000000E-01  -2.00000000000E-01   2.00000000000E+00  (22,0)\r\n"
      "\xD2\xEE\xF7\xEA\xE8 \xF1\xE1\xEE\xF0\xEA\xE8: 1\r\n"
      "_I_   ____beta__________  ____phi___________  ____c(0)__________\r\n"
      "001   3.00000000000E-01   1.00000000000E-01   3.00000000000E+00\r\n"
      "\xD2\xEE\xF7\xEA\xE8 \xEF\xEE\xE2\xEE\xF0\xEE\xF2\xE0 \xEF\xF0\xE8 beta = 4.5E-01: 1\r\n"
      "_I_   ____beta__________  ____phi___________  ____c(0)__________\r\n"
      "001   4.50000000000E-01   1.50000000000E-01   1.50000000000E+00\r\n"
      "\xCE\xF1\xF2\xE0\xED\xEE\xE2\xFB: 7 8\r\n";
  WriteBytes(dir / "Fold_.rsl", good);
  FoldTable t;
  std::string error;
  ASSERT_TRUE(ReadFoldTable(dir / "Fold_.rsl", t, error)) << error;
  EXPECT_EQ(t.columns, (std::vector<std::string>{"beta", "phi", "c(0)"}));
  ASSERT_EQ(t.points.size(), 2u);
  EXPECT_EQ(t.points[1], (std::vector<double>{0.4, -0.2, 2.0}));
  ASSERT_EQ(t.cusps.size(), 1u);
  EXPECT_EQ(t.cusps[0][0], 0.3);
  ASSERT_EQ(t.crossings.size(), 1u);
  EXPECT_EQ(t.crossings[0][2], 1.5);
  EXPECT_EQ(t.ISTOP[0], 7);
  EXPECT_EQ(t.ISTOP[1], 8);

  for (const std::string& bad : {good.substr(0, good.find("002")), std::string("not a table\r\n"),
                                 good.substr(0, good.find("\xD2\xEE\xF7\xEA\xE8 \xF1"))}) {
    WriteBytes(dir / "Fold_.rsl", bad);
    EXPECT_FALSE(ReadFoldTable(dir / "Fold_.rsl", t, error));
    EXPECT_NE(error.find("Fold_.rsl"), std::string::npos) << error;
  }
  EXPECT_FALSE(ReadFoldTable(dir / "missing.rsl", t, error));
}

}  // namespace
