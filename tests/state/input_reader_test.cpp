// The input reader against the worked example task TEST: echo files byte for
// byte, derived dimensions, the start mesh, and the refusal of values beyond
// the data model's capacities.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "state/InputReader.h"
#include "support/TestSupport.h"

namespace {

// The seven files of the worked example (a task with two unknowns, the
// parameter lam, one diagram function and two profile curves).
struct WorkedExample {
  std::string global = "Colours\n-------\n15        background\n17        panel fill\n20        frame and grid\n";
  // Names and bounds are filled with blanks to twelve characters. The blanks are part of the data:
  // the echo and Ymin1 are expected to give them back.
  std::string graph =
      "What is drawn\n-------------\nlam\n2             profile curves\n1             component of curve 1\n"
      "u(x)        \n0.0         \n5.0         \n2             component of curve 2\nu'(x)       \n"
      "-10.0       \n10.0        \n1             diagram functions\nmax u       \n0.0         \n6.0         \n"
      "0             additional-function profiles\n";
  std::string dimns = "Dimensions\n----------\n1       NPAR\n0       NCOM\n2       NDIM\n40      Nmax\n0       NDop\n500     EStep\n";
  std::string methd =
      "Method\n------\n10\n12\n0\n0\n0.0\n0.05\n1.0\n0.1\n0.001\n1.5\n4.0\n0.5\n1E-8\n6\n30\n1\n5\n200\n0\n0.2\n"
      "1E-4\n1E-6\n1E-12\n1.0\n0.0\n4.0\n1.0\n0\n1\n";
  std::string model = "Model constants\n---------------\n1.0       SPar[0]\n";
  std::string stand =
      "Standard data\n-------------\nInitial approximation\n0.0\n0.0\nStandard steps\n0.05\n0.05\nScales\n1.0\n1.0\n"
      "Lower bounds\n-100.0\n-100.0\nUpper bounds\n100.0\n100.0\n";
  std::string comp = "Names\n-----\nu\ndu\n";

  // Writes into the working folder itself, not into a task folder. A test that needs a damaged
  // task changes the strings before this call.
  void WriteTo(const fs::path& dir) const {
    WriteBytes(dir / "Global.dat", global);
    WriteBytes(dir / "Graph.dat", graph);
    WriteBytes(dir / "Dimns.dat", dimns);
    WriteBytes(dir / "Methd.dat", methd);
    WriteBytes(dir / "Model.dat", model);
    WriteBytes(dir / "Stand.dat", stand);
    WriteBytes(dir / "Comp.dat", comp);
  }
};

// Opens Check.rsl as the run driver does, then reads the task.
void Read(ProblemState& s, const fs::path& dir) {
  s.WorkDir = dir;
  s.TaskName = "TEST";
  // The echo goes to CheckFile, so it must be open before ReadInput. The title is written here,
  // which is why the expected echo begins with it.
  s.CheckFile.Open(dir / "Check.rsl", "Check.rsl");
  s.CheckFile.WriteLine(" --- TEST --- ");
  ReadInput(s);
  // Not reached when ReadInput throws, so the tests of refused input look at the error and the
  // state, not at Check.rsl. Callers declare the TempDir before the ProblemState, so that the
  // state is destroyed before the folder is removed.
  s.CheckFile.Close();
}

// Lets the expected texts be written in UTF-8 with plain line feeds. The input must not hold a
// carriage return before a line feed already, or it would come out doubled.
std::string Crlf(const std::string& utf8Lines) {
  std::string out;
  for (char c : utf8Lines) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return Utf8ToCp1251(out);
}

TEST(InputReader, WorkedExampleEchoesByteForByte) {
  TempDir dir;
  WorkedExample{}.WriteTo(dir.path());
  ProblemState s;
  Read(s, dir.path());

  const std::string check = ReadBytes(dir / "Check.rsl");
  const std::string expectedCheck = Crlf(
      " --- TEST --- \n"
      "Контроль ввода исходных данных\n"
      "------------------------------\n"
      "Общие:\n"
      "------\n"
      "TEST\n"
      "FlCol    = 15\n"
      "BcCol    = 17\n"
      "SNCol    = 20\n"
      "Графика:\n"
      "--------\n"
      "ImyaQ    = lam\n"
      "MGr1     = 2\n"
      "Ncr1[1]  = 1\n"
      "Name1[1] = u(x)        \n");
  // Only the beginning is compared, cut to the length of the expected text; the next test looks at
  // later parts of the echo.
  EXPECT_EQ(check.substr(0, expectedCheck.size()), expectedCheck);

  const std::string param = ReadBytes(dir / "Param.rsl");
  // Real numbers have a four-digit exponent and a blank where a minus sign would stand, so 0.05
  // ends in E-0002. Whole numbers are written plainly.
  const std::string expectedParam = Crlf(
      " --- TEST --- \n"
      "\n"
      " Параметры метода: \n"
      "-------------------\n"
      "Ndel  = 10\n"
      "I9    = 12\n"
      "J9    = 0\n"
      "I2    = 0\n"
      "QMOD  =  0.00000000000000E+0000\n"
      "H9    =  5.00000000000000E-0002\n");
  EXPECT_EQ(param.substr(0, expectedParam.size()), expectedParam);
  // 4 heading lines and the 29 values of Methd.dat.
  EXPECT_EQ(std::count(param.begin(), param.end(), '\n'), 33);
}

TEST(InputReader, WorkedExampleEchoSectionsAndTail) {
  TempDir dir;
  WorkedExample{}.WriteTo(dir.path());
  ProblemState s;
  Read(s, dir.path());
  const std::string check = Utf8FromCp1251File(dir / "Check.rsl");
  // Each text is searched for on its own, so the order of the sections is not tested. Texts that
  // run across a heading do fix which line follows which.
  for (const char* line :
       {"\r\nMGrB     = 1\r\nNameB[1] = max u       \r\nYminB[1] = 0.0         \r\nYmaxB[1] = 6.0         \r\n"
        "MGrD     = 0\r\n Zagol  =      ISTEP        lam            max u             \r\n",
        "\r\nРазмерности:\r\n------------\r\nNPAR  = 1\r\nNCOM  = 0\r\nNDIM  = 2\r\nNmax  = 40\r\nNDop  = 0\r\n"
        "EStep = 500\r\nN1    = 3\r\nN2    = 4\r\n",
        "\r\nМодель:\r\n-------\r\nSPar[0] =  1.00000000000000E+0000\r\nN5    = 11\r\nN6    = 22\r\n"
        "NM5   = 41\r\nNM6   = 82\r\nNMF   = 123\r\nИсходная сетка:\r\n---------------\r\n"
        "D[I]  =  0.00000000000000E+0000\r\nD[I]  =  1.00000000000000E-0001\r\n",
        "D[I]  =  1.00000000000000E+0000\r\nСтандарт:\r\n--------- \r\nНачальное приближение:\r\n"
        "----------------------\r\nV[1,1] =  0.00000000000000E+0000\r\nV[1,2] =  0.00000000000000E+0000\r\n"
        "Стандартные шаги:\r\n-----------------\r\nH[1] =  5.00000000000000E-0002\r\n",
        "Левые границы:\r\n--------------\r\nQl[1] = -1.00000000000000E+0002\r\n",
        "\r\nОбозначения:\r\n------------\r\noboz[1] = u\r\noboz[2] = du\r\n"}) {
    EXPECT_NE(check.find(line), std::string::npos) << line;
  }
  // Fourteen is the length of the last line, twelve characters and the line end, so nothing may
  // follow the second name.
  EXPECT_TRUE(check.size() >= 2 && check.substr(check.size() - 14) == "oboz[2] = du\r\n");
}

TEST(InputReader, WorkedExampleDerivedValuesAndMesh) {
  TempDir dir;
  WorkedExample{}.WriteTo(dir.path());
  ProblemState s;
  Read(s, dir.path());
  // The numbers fit the input NDIM = 2, Ndel = 10 and Nmax = 40: 2 + 1 = 3, 10 + 1 = 11, 11 * 2 =
  // 22, 40 + 1 = 41, 41 * 2 = 82 and 41 * 3 = 123.
  EXPECT_EQ(s.N1, 3);
  EXPECT_EQ(s.N2, 4);
  EXPECT_EQ(s.N5, 11);
  EXPECT_EQ(s.N6, 22);
  EXPECT_EQ(s.NM5, 41);
  EXPECT_EQ(s.NM6, 82);
  EXPECT_EQ(s.NMF, 123);
  // 83 is NM6 + 1: the mesh is used from index 1, and element 0 is spare. The size must be
  // asserted before the loop indexes the array.
  ASSERT_EQ(s.D.size(), 83u);
  // The comparison is exact, so each node must equal a single division. Adding up steps of 0.1
  // would already fail at i = 4, where the sum is 0.30000000000000004 and not 0.3.
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(s.D[i], (i - 1) / 10.0) << i;
  EXPECT_EQ(s.V.Rows(), 83);
  EXPECT_EQ(s.V.Cols(), 3);
  // EStep + 2 elements for EStep = 500. SPar below is used from 0 and so has just NPAR = 1
  // element.
  EXPECT_EQ(s.BifQ.size(), 502u);
  EXPECT_EQ(s.SPar.size(), 1u);
  EXPECT_EQ(s.Zagol.str(), "     ISTEP        lam            max u             ");
  EXPECT_EQ(s.IPAUS, 1);
  EXPECT_EQ(s.Qmax, 4.0);
  EXPECT_EQ(s.E0, 1e-8);
  EXPECT_EQ(s.Ymin1[2].str(), "-10.0       ");
}

// A value beyond a capacity, or an impossible count, is refused when read:
// the message names the file, the line, the value and the limit.
TEST(InputReader, RefusesValuesBeyondCapacities) {
  // One edit of the worked example and the error it must cause. The member pointer selects which
  // file's text is edited; the first occurrence of from is replaced, so from has to be long enough
  // to hit the right value.
  struct Case {
    const char* what;
    std::string WorkedExample::*file;
    std::string from, to;
    const char* fileName;
    int line;
    const char* needle;
  };
  const Case cases[] = {
      {"NDIM 10", &WorkedExample::dimns, "2       NDIM", "10      NDIM", "Dimns.dat", 5, "NDIM = 10"},
      {"NDIM 0", &WorkedExample::dimns, "2       NDIM", "0       NDIM", "Dimns.dat", 5, "NDIM = 0"},
      {"EStep -1", &WorkedExample::dimns, "500     EStep", "-1      EStep", "Dimns.dat", 8, "EStep = -1"},
      {"Nmax 1e9", &WorkedExample::dimns, "40      Nmax", "1000000000 Nmax", "Dimns.dat", 6, "Nmax = 1000000000"},
      {"NDop 10", &WorkedExample::dimns, "0       NDop", "10      NDop", "Dimns.dat", 7, "NDop = 10"},
      {"NPAR -1", &WorkedExample::dimns, "1       NPAR", "-1      NPAR", "Dimns.dat", 3, "NPAR = -1"},
      {"MGrB 3", &WorkedExample::graph, "1             diagram", "3             diagram", "Graph.dat", 13, "MGrB = 3"},
      {"MGr1 7", &WorkedExample::graph, "2             profile", "7             profile", "Graph.dat", 4, "MGr1 = 7"},
      {"colour 0", &WorkedExample::global, "17        panel", "0         panel", "Global.dat", 4, "BcCol = 0"},
      {"colour 21", &WorkedExample::global, "20        frame", "21        frame", "Global.dat", 5, "SNCol = 21"},
      {"Ndel 0", &WorkedExample::methd, "------\n10\n", "------\n0\n", "Methd.dat", 3, "Ndel = 0"},
      {"Ndel > Nmax", &WorkedExample::methd, "------\n10\n", "------\n41\n", "Methd.dat", 3, "Ndel = 41"},
      {"I7 3", &WorkedExample::methd, "\n30\n1\n5\n", "\n30\n3\n5\n", "Methd.dat", 18, "I7 = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one edit cannot reach the next.
    WorkedExample example;
    std::string& text = example.*c.file;
    const auto at = text.find(c.from);
    // Stops with the case's name when the example no longer holds the text; replace would
    // otherwise throw on npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    TempDir dir;
    example.WriteTo(dir.path());
    ProblemState s;
    try {
      Read(s, dir.path());
      // Leaves the whole test, so the cases after an accepted value are not run.
      FAIL() << "accepted";
    } catch (const VexaError& e) {
      EXPECT_EQ(e.file, c.fileName);
      EXPECT_EQ(e.line, c.line);
      EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
    }
  }
}

TEST(InputReader, MissingFileNamesIt) {
  TempDir dir;
  WorkedExample{}.WriteTo(dir.path());
  fs::remove(dir / "Stand.dat");
  ProblemState s;
  try {
    Read(s, dir.path());
    FAIL();
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "File not found: Stand.dat");
  }
  // Values read before the error stay.
  EXPECT_EQ(s.NDIM, 2);
  // The size follows from NPAR, so Dimns.dat has been taken in before the missing Stand.dat is
  // noticed.
  EXPECT_EQ(s.SPar.size(), 1u);
}

TEST(InputReader, FileEndingEarlyGivesZerosAndEmptyTexts) {
  TempDir dir;
  WorkedExample example;
  example.comp = "Names\n-----\nu\n";  // the second name is missing
  // Even the second heading line is missing here: skipping the headings past the end must not fail
  // either.
  example.model = "Model constants\n";
  example.WriteTo(dir.path());
  ProblemState s;
  Read(s, dir.path());
  EXPECT_EQ(s.oboz[1].str(), "u");
  EXPECT_EQ(s.oboz[2].str(), "");
  EXPECT_EQ(s.SPar[0], 0.0);
}

// The state is filled by hand, without any file. With N5 = 11 and NDIM = 2 a node value needs I9
// from 1 to 11 and J9 from 1 to 2; the parameter is I9 = 12 with J9 = 0. So 5,0 fails for want of
// a component, and 12,1 for having one.
TEST(InputReader, ContinuationUnknownMustBeANodeValueOrTheParameter) {
  ProblemState s;
  s.NDIM = 2;
  s.Ndel = 10;
  s.N5 = 11;
  struct {
    int I9, J9;
    bool ok;
  } cases[] = {{12, 0, true}, {1, 1, true}, {11, 2, true}, {0, 1, false},
               {12, 1, false}, {11, 3, false}, {5, 0, false}, {13, 0, false}};
  for (const auto& c : cases) {
    s.I9 = c.I9;
    s.J9 = c.J9;
    SCOPED_TRACE(std::to_string(c.I9) + "," + std::to_string(c.J9));
    if (c.ok)
      EXPECT_NO_THROW(CheckContinuationUnknown(s, "Methd.dat"));
    else
      EXPECT_THROW(CheckContinuationUnknown(s, "Methd.dat"), VexaError);
  }
}

}  // namespace
