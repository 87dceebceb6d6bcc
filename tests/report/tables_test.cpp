// The records of Step_/Solv_/Bif1_/Sdop_/Sold_.rsl and the Graf_.rsl
// snapshot, compared byte for byte with hand-written files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/PluginModel.h"
#include "report/ReportFixture.h"
#include "report/Tables.h"
#include "support/TestSupport.h"

namespace {

// ------------------------------------------------ solution tables by size

struct TableCase {
  int ndim;
  int mode;  // 0: values from V, 1: from Y
  std::string expected;
};

// Node i, component j: i + j/10 in V, -(i + j/10) in Y; two nodes.
void FillValues(ProblemState& s) {
  // Slot 0 is a filler because components count from 1. ZZZZZ checks that a five-letter name
  // widens its heading instead of being cut.
  const char* names[] = {"", "U", "W", "T", "ZZZZZ", "P"};
  for (int j = 1; j <= s.NDIM; ++j) {
    s.oboz[j] = names[j];
    for (int i = 1; i <= s.N5; ++i) {
      s.V[i][j] = i + j / 10.0;
      // The sign tells the two sources apart: node 2, component 3 is 2.3 in V and -2.3 in Y, so a
      // table taken from the wrong array cannot match.
      s.Y[i][j] = -(i + j / 10.0);
    }
  }
}

// A block holds at most four value columns. With five components the fifth goes to a second block,
// which repeats the heading, the node numbers and the X column; with exactly four no empty block
// follows.
TEST(SolutionTable, BlocksOfFourColumns) {
  const std::vector<TableCase> cases = {
      {1, 0,
       Cp1251Lines({"_I_   _____X_____   ____U__",
                    "001   0.00000E+00   1.10000E+00",
                    "002   5.00000E-01   2.10000E+00"})},
      {4, 1,
       Cp1251Lines({"_I_   _____X_____   ____U__   ____W__   ____T__   ____ZZZZZ__",
                    "001   0.00000E+00  -1.10000E+00  -1.20000E+00  -1.30000E+00  -1.40000E+00",
                    "002   5.00000E-01  -2.10000E+00  -2.20000E+00  -2.30000E+00  -2.40000E+00"})},
      {5, 0,
       Cp1251Lines({"_I_   _____X_____   ____U__   ____W__   ____T__   ____ZZZZZ__",
                    "001   0.00000E+00   1.10000E+00   1.20000E+00   1.30000E+00   1.40000E+00",
                    "002   5.00000E-01   2.10000E+00   2.20000E+00   2.30000E+00   2.40000E+00",
                    "_I_   _____X_____   ____P__",
                    "001   0.00000E+00   1.50000E+00",
                    "002   5.00000E-01   2.50000E+00"})},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE("NDIM = " + std::to_string(c.ndim));
    TempDir dir;
    ProblemState s;
    // Must come before FillValues, which relies on the sizes and the node count set here.
    SizeState(s, c.ndim, 2);
    FillValues(s);
    TextWriter file;
    file.Open(dir / "t.rsl", "t.rsl");
    WriteSolutionTable(s, c.mode, file);
    // Closed before the comparison, so this test does not depend on when lines reach the disk; the
    // Records tests read their files while open.
    file.Close();
    EXPECT_EQ(ReadBytes(dir / "t.rsl"), c.expected);
  }
}

// ------------------------------------------------------------ the records

// A plug-in VYCHVD that records its arguments: Sdop[i][k] = 10k + q + Y[i][1].
struct VychvdCall {
  int n5;
  double q;
  double y11;
};
// Global because a plain entry-point function has no object to keep state in. SetUp empties it, so
// calls do not leak from one test into the next.
std::vector<VychvdCall> vychvdCalls;

// The values depend on the function number, the parameter and the solution, so a wrong argument
// shows in the table. At node 1 with q = -1.5 and Y = 0.25, function 1 gives 10 - 1.5 + 0.25 =
// 8.75 and function 2 gives 18.75.
void RecordingVYCHVD(int32_t N5, VexaTV Y, VexaTD, double q, VexaTV* Sdop) {
  vychvdCalls.push_back({N5, q, Y.at[1][1]});
  for (int i = 1; i <= N5; ++i)
    for (int k = 1; k < Sdop->cols; ++k) Sdop->at[i][k] = 10.0 * k + q + Y.at[i][1];
}

void FailingVYCHVD(int32_t, VexaTV, VexaTD, double, VexaTV*) {
  ADD_FAILURE() << "VYCHVD called with NDop = 0";
}

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    // One component, nodes at 0, 0.5 and 1, and two additional functions.
    SizeState(s, 1, 3, 2);
    s.ImyaQ = "Alpha";
    s.oboz[1] = "U";
    s.obozd[1] = "F1";
    s.obozd[2] = "F2";
    // I9 and J9 are the pair in brackets that ends each title line, here (2,1).
    s.I9 = 2;
    s.J9 = 1;
    // QMOD and V differ from QOld and Y on purpose: the expected bytes then show which point a
    // record was written from.
    s.QMOD = -1.5;
    s.QOld = 0.0;
    s.ISTEP = 12;
    s.ISOLV = 3;
    s.IBIF = 1;
    s.V[1][1] = 0.25;
    s.V[2][1] = -0.00234568;
    s.V[3][1] = 0.0;
    s.Y[1][1] = 1.0;
    s.Y[2][1] = 2.0;
    s.Y[3][1] = 3.0;
    s.LoadedModel = MakeEntryPointModel({.VYCHVD = RecordingVYCHVD});
    vychvdCalls.clear();
    // No header line is written after opening, so the expected bytes are the records alone.
    for (auto [file, name] : {std::pair{&s.StepFile, "Step_.rsl"}, {&s.SolvFile, "Solv_.rsl"},
                              {&s.Bif1File, "Bif1_.rsl"}, {&s.SdopFile, "Sdop_.rsl"},
                              {&s.SoldFile, "Sold_.rsl"}})
      file->Open(dir / name, name);
  }
  // Read while the file is still open: a record is on disk once written.
  std::string Bytes(const char* name) { return ReadBytes(dir / name); }

  TempDir dir;
  ProblemState s;
};

// The step record takes V, QMOD and ISTEP; the other two take Y and QOld, each with its own
// counter.
TEST_F(Records, SolutionRecordsOfTheAcceptedPointAndTheEventSlot) {
  WriteStepRecord(s);
  EXPECT_EQ(Bytes("Step_.rsl"),
            Cp1251Lines({"ISTEP = 12",
                         "Решение при Alpha = -1.50000E+00    (2,1)",
                         "_I_   _____X_____   ____U__",
                         "001   0.00000E+00   2.50000E-01",
                         "002   5.00000E-01  -2.34568E-03",
                         "003   1.00000E+00   0.00000E+00"}));
  WriteSolvRecord(s);
  EXPECT_EQ(Bytes("Solv_.rsl"),
            Cp1251Lines({"ISOLV = 3",
                         "Решение при Alpha =  0.00000E+00    (2,1)",
                         "_I_   _____X_____   ____U__",
                         "001   0.00000E+00   1.00000E+00",
                         "002   5.00000E-01   2.00000E+00",
                         "003   1.00000E+00   3.00000E+00"}));
  // A counter of four digits is written in full, and the new QOld must appear in the title in
  // place of the 0 used above.
  s.IBIF = 1234;
  s.QOld = 2.0;
  WriteBifRecord(s);
  WriteBifRecord(s);  // records follow one another without a gap
  const std::string bif = Cp1251Lines({"IBIF = 1234",
                                       "Решение при Alpha =  2.00000E+00    (2,1)",
                                       "_I_   _____X_____   ____U__",
                                       "001   0.00000E+00   1.00000E+00",
                                       "002   5.00000E-01   2.00000E+00",
                                       "003   1.00000E+00   3.00000E+00"});
  EXPECT_EQ(Bytes("Bif1_.rsl"), bif + bif);
  // Solution records must not evaluate the additional functions.
  EXPECT_TRUE(vychvdCalls.empty());
}

TEST_F(Records, AdditionalRecordsCallThePluginWithTheirPoint) {
  WriteSdopRecord(s);  // V and QMOD
  ASSERT_EQ(vychvdCalls.size(), 1u);
  EXPECT_EQ(vychvdCalls[0].n5, 3);
  EXPECT_EQ(vychvdCalls[0].q, -1.5);
  // 0.25 is V[1][1]: the plug-in's Y argument is the array of the point being written, not always
  // the state's Y.
  EXPECT_EQ(vychvdCalls[0].y11, 0.25);
  EXPECT_EQ(Bytes("Sdop_.rsl"),
            Cp1251Lines({"ISTEP = 12",
                         "Дополнение при Alpha = -1.50000E+00    (2,1)",
                         "_I_   _____X_____   ____F1__   ____F2__",
                         "001   0.00000E+00   8.75000E+00   1.87500E+01",
                         "002   5.00000E-01   8.49765E+00   1.84977E+01",
                         "003   1.00000E+00   8.50000E+00   1.85000E+01"}));
  // The same functions at the other point: node 1 gives 10 + 0 + 1 = 11 for F1 and 21 for F2.
  WriteSoldRecord(s);  // Y and QOld
  ASSERT_EQ(vychvdCalls.size(), 2u);
  EXPECT_EQ(vychvdCalls[1].q, 0.0);
  EXPECT_EQ(vychvdCalls[1].y11, 1.0);
  EXPECT_EQ(Bytes("Sold_.rsl"),
            Cp1251Lines({"ISOLV = 3",
                         "Дополнение при Alpha =  0.00000E+00    (2,1)",
                         "_I_   _____X_____   ____F1__   ____F2__",
                         "001   0.00000E+00   1.10000E+01   2.10000E+01",
                         "002   5.00000E-01   1.20000E+01   2.20000E+01",
                         "003   1.00000E+00   1.30000E+01   2.30000E+01"}));
}

TEST_F(Records, NoAdditionalFunctionsWriteNothing) {
  s.NDop = 0;
  // Keeps the array in step with NDop = 0: only the unused column 0 is left.
  s.Sdop.Resize(s.NM5 + 1, 1);
  // Replaces the recording model, so any call to VYCHVD fails the test. The files must stay empty,
  // without even a title line.
  s.LoadedModel = MakeEntryPointModel({.VYCHVD = FailingVYCHVD});
  WriteSdopRecord(s);
  WriteSoldRecord(s);
  EXPECT_EQ(Bytes("Sdop_.rsl"), "");
  EXPECT_EQ(Bytes("Sold_.rsl"), "");
}

// ------------------------------------------------------- profile snapshot

TEST(ProfileSnapshot, BlocksByProfileAndRewrite) {
  TempDir dir;
  ProblemState s;
  SizeState(s, 2, 2, 1);
  // Component 1 is not among the chosen profiles, so a 9 in the output would mean the wrong column
  // was read.
  s.V[1][1] = 9.0;
  s.V[2][1] = 9.0;
  s.V[1][2] = -2.5;
  s.V[2][2] = 0.25;
  s.Sdop[1][1] = 3.0;
  s.Sdop[2][1] = -0.025;
  s.MGr1 = 3;
  // Entries count from 1, and MGr1 says how many are used. Component 2 is listed twice and gets
  // two equal blocks: repeats are kept.
  s.Ncr1 = {0, 2, 3, 2};  // component 3 does not exist: no block
  s.MGrD = 3;
  // The entry 2 still gets a block, filled with zeros, while 0 gets none.
  s.Ndr1 = {0, 1, 0, 2};  // 0 is outside; 2 is a component but no additional function
  s.GrafFile.Open(dir / "Graf_.rsl", "Graf_.rsl");
  // Stands for earlier content: the snapshot must replace it, so the expected bytes begin with
  // MST.
  s.GrafFile.WriteLine(" --- header --- ");

  WriteProfileSnapshot(s);
  EXPECT_EQ(ReadBytes(dir / "Graf_.rsl"),
            Cp1251Lines({"MST", "2", "XS",
                         " 0.00000000000000E+0000",
                         " 5.00000000000000E-0001",
                         "YS,  NCR =2",
                         "-2.50000000000000E+0000",
                         " 2.50000000000000E-0001",
                         "YS,  NCR =2",
                         "-2.50000000000000E+0000",
                         " 2.50000000000000E-0001",
                         "YS,  NDR =1",
                         " 3.00000000000000E+0000",
                         "-2.50000000000000E-0002",
                         "YS,  NDR =2",
                         " 0.00000000000000E+0000",
                         " 0.00000000000000E+0000"}));

  // The lists keep their entries; zero counts alone must suppress the YS blocks.
  s.MGr1 = 0;
  s.MGrD = 0;
  // A changed node shows that the mesh is written afresh. This snapshot is also shorter than the
  // first, so leftover bytes of the old one would break the comparison.
  s.D[2] = 1.0;
  WriteProfileSnapshot(s);
  EXPECT_EQ(ReadBytes(dir / "Graf_.rsl"),
            Cp1251Lines({"MST", "2", "XS",
                         " 0.00000000000000E+0000",
                         " 1.00000000000000E+0000"}));
}

}  // namespace
